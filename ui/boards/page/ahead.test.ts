import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Workspace } from "../../core/hub/records.ts";
import { configureHub, resetHub } from "../../core/hub/session.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { askTasksAheadOfBoard } from "./ahead.ts";

const board = (connection: number, id: string, shared: Board["shared"] = null) => ({ connection_id: String(connection), id, name: id, shared }) as Board;
const teamShare = { workspace_id: 4, mine: false } as Board["shared"];
const boards = [board(1, "home"), board(1, "big"), board(2, "team/x", teamShare)];
const team = { id: 4, name: "Studio" } as Workspace;

let asked: string[];
let stop: () => void;

beforeEach(() => {
  asked = [];
  queryClient.clear();
  useUiStore.setState({ ...uiDefaults(), route: "focus" });
  configureHub({
    getAuth: () => ({ hubUrl: "http://hub.test", token: "t" }),
    fetch: async (url: RequestInfo | URL) => {
      asked.push(decodeURIComponent(new URL(String(url)).pathname));
      return new Response(JSON.stringify({ data: [] }), { status: 200, headers: { "content-type": "application/json" } });
    },
  });
  stop = askTasksAheadOfBoard();
});

afterEach(() => {
  stop();
  resetHub();
  queryClient.clear();
});

describe("the shown board's tasks asked for as the Board route is chosen", () => {
  it.each([
    { case: "the open board", boardKey: "1:big", spaceId: null, expected: ["/api/connections/1/boards/big/tasks"] },
    { case: "no open board: the space's first", boardKey: null, spaceId: null, expected: ["/api/connections/1/boards/home/tasks"] },
    { case: "an open board of another space: this space's first", boardKey: "2:team/x", spaceId: null, expected: ["/api/connections/1/boards/home/tasks"] },
    { case: "a team space: its shared board", boardKey: null, spaceId: 4, expected: ["/api/connections/2/boards/team/x/tasks"] },
  ])("$case", async ({ boardKey, spaceId, expected }) => {
    queryClient.setQueryData(queryKeys.boards, boards);
    queryClient.setQueryData(queryKeys.workspaces, [team]);
    useUiStore.setState({ boardKey, spaceId });
    useUiStore.getState().go("board");
    await vi.waitFor(() => expect(asked).toEqual(expected));
  });

  it("asks nothing while the tasks are fresh, before the boards are known, or when the route stays", async () => {
    queryClient.setQueryData(queryKeys.boards, boards);
    queryClient.setQueryData(queryKeys.tasks("1", "home"), []);
    useUiStore.getState().go("board");
    useUiStore.getState().go("focus");
    queryClient.removeQueries({ queryKey: queryKeys.boards });
    queryClient.removeQueries({ queryKey: queryKeys.tasks("1", "home") });
    useUiStore.getState().go("board");
    useUiStore.setState({ boardKey: "1:big" });
    await new Promise((r) => setTimeout(r, 20));
    expect(asked).toEqual([]);
    // Once the boards are known, a later entry asks.
    queryClient.setQueryData(queryKeys.boards, boards);
    useUiStore.getState().go("focus");
    useUiStore.getState().go("board");
    await vi.waitFor(() => expect(asked).toEqual(["/api/connections/1/boards/big/tasks"]));
  });

  it("asks once when the route is chosen again while the answer is on its way, and keeps the answer", async () => {
    queryClient.setQueryData(queryKeys.boards, boards);
    useUiStore.getState().go("board");
    useUiStore.getState().go("focus");
    useUiStore.getState().go("board");
    await vi.waitFor(() => expect(queryClient.getQueryState(queryKeys.tasks("1", "home"))?.status).toBe("success"));
    expect(asked).toEqual(["/api/connections/1/boards/home/tasks"]);
  });
});
