// @vitest-environment jsdom
// What a window's boot leaves installed: the theme follows other windows, and the timer reaches the
// current space through its links (checked through the timer's own operations and a recording hub).
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { timerDeps } from "../../sessions/links.ts";
import { setRunning } from "../../sessions/chain.ts";
import { routeToSession, switchSessionTask, type StartInput } from "../../sessions/index.ts";
import { recordingHub, session, type RecordingHub } from "../../sessions/test/recordingHub.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Session, Workspace } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { boot } from "./boot.tsx";

const team = { id: 7, name: "Studio", role: "member" } as Workspace;
const board = (id: string, workspaceId: number | null) =>
  ({ connection_id: "1", id, name: id, shared: workspaceId === null ? null : { workspace_id: workspaceId, mine: false } }) as Board;

let hub: RecordingHub;

beforeAll(async () => {
  await boot(null);
});

beforeEach(() => {
  hub = recordingHub();
  queryClient.clear();
  timerDeps.set({ hub: () => hub, qc: queryClient });
  useUiStore.setState({ ...uiDefaults() });
});

// Only the hub and cache go back: what boot installed stays for every case, as in a window.
afterEach(() => {
  timerDeps.set({ hub: null, qc: null });
  queryClient.clear();
});

describe("the theme after boot", () => {
  it("takes up a theme another window stored", () => {
    const root = document.documentElement;
    expect(root.dataset.theme).toBe("dark");
    localStorage.setItem("vantle.theme", "light");
    window.dispatchEvent(new StorageEvent("storage", { key: "vantle.theme", newValue: "light" }));
    expect(root.dataset.theme).toBe("light");
    localStorage.setItem("vantle.theme", "dark");
    window.dispatchEvent(new StorageEvent("storage", { key: "vantle.theme", newValue: "dark" }));
    expect(root.dataset.theme).toBe("dark");
  });
});

describe("the timer's links after boot", () => {
  it("moves to the space a started board is shared into, with a board of that space", () => {
    queryClient.setQueryData(queryKeys.workspaces, [team]);
    queryClient.setQueryData(queryKeys.boards, [board("b0", null), board("b1", 7), board("b2", 7)]);
    useUiStore.setState({ spaceId: null, boardKey: "1:b0", route: "board" });
    routeToSession(session({ board_id: "b2" }));
    const ui = useUiStore.getState();
    expect(ui).toMatchObject({ spaceId: 7, workspaceId: 7, route: "focus" });
    expect(ui.boardKey).toBe("1:b1");
  });

  // A running session as an older hub answers it, without a privacy member: the switch then takes
  // the start-private setting of the space being worked in.
  const withoutPrivacy = (): Session => {
    const { private: _private, ...rest } = session();
    return rest as Session;
  };
  const task2: StartInput = { connection_id: 1, board_id: "b1", board_name: "Client work", task_id: "t2", task_title: "Call the client" };

  it.each([
    { name: "start private on, in a team space", startPrivate: true, spaceId: 7, private: true },
    { name: "start private on, in the personal space", startPrivate: true, spaceId: null, private: undefined },
    { name: "start private off, in a team space", startPrivate: false, spaceId: 7, private: undefined },
  ])("a task switch with $name sends private $private", async ({ startPrivate, spaceId, private: expected }) => {
    queryClient.setQueryData(queryKeys.workspaces, [team]);
    useUiStore.setState({ startPrivate, spaceId, workspaceId: spaceId });
    setRunning(withoutPrivacy());
    hub.answer("switchTask", (_id: number, body: StartInput) => session({ id: 2, task_id: "t2", private: body.private === true }));
    expect(await switchSessionTask(task2)).toBe(true);
    const body = hub.of("switchTask")[0]!.args[1] as StartInput;
    expect(body.private).toBe(expected);
    expect(body).toMatchObject({ task_id: "t2" });
  });
});
