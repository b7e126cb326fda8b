/// <reference types="vite/client" />
// The page's board operations against the stand-in hub over real HTTP on 127.0.0.1: a task created,
// moved and completed, and a service's failed write retried by the page.
import { QueryClient } from "@tanstack/react-query";
import { boardActions } from "../../ui/boards/actions.ts";
import { listKey } from "../../ui/boards/cache.ts";
import { addTask } from "../../ui/boards/create.ts";
import { boardDeps } from "../../ui/boards/links.ts";
import { retryFailedWrite } from "../../ui/boards/writeBack.ts";
import { HubClient } from "../../ui/core/hub/index.ts";
import type { Board, Task } from "../../ui/core/hub/records.ts";
import { useToastStore } from "../../ui/core/toast/store.ts";
import { timerDeps } from "../../ui/sessions/links.ts";
import { resetAll } from "../../ui/core/links/index.ts";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
afterAll(() => resetAll());

async function signedIn() {
  const { token, user } = await hub.register();
  const client = new HubClient({ baseUrl: hub.url, getToken: () => token });
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  resetAll();
  boardDeps.set({ hub: () => client, qc, now: () => Date.now() });
  timerDeps.set({ qc });
  return { client, qc, user };
}

it("creates, moves and completes a task on a native board", async () => {
  const { client, qc } = await signedIn();
  const connection = (await client.connections())[0]!.id;
  const board = await client.createBoard(connection, "Client work");
  const load = () => qc.fetchQuery({ queryKey: listKey(board), queryFn: () => client.tasks(connection, board.id), staleTime: 0 });
  await load();

  const first = await addTask(board, "Draft the plan", "todo");
  const second = await addTask(board, "Call the client", "todo");
  expect(first.id).not.toMatch(/^tmp-/);
  expect((await load()).map((t) => t.title)).toEqual(["Call the client", "Draft the plan"]);

  const actions = boardActions(() => board);
  expect(await actions.move(second, "doing")).toBe(true);
  expect(await actions.place(first, "doing", null)).toBe(true);
  const afterMoves = await load();
  expect(afterMoves.map((t) => [t.title, t.column_id])).toEqual([
    ["Draft the plan", "doing"],
    ["Call the client", "doing"],
  ]);

  expect(await actions.complete(afterMoves[0]!)).toBe(true);
  const done = await client.task(connection, board.id, first.id);
  expect(done.column_id).toBe("done");
  expect(useToastStore.getState().toasts.map((t) => t.message)).toContain("Completed “Draft the plan”.");
});

it("retries a service's failed write through the page", async () => {
  const { client, qc, user } = await signedIn();
  const seeded = await hub.call("POST", "/__test/boards", {
    body: { user_id: user.id, provider: "github", boards: [{ id: "org/repo", name: "Repo", tasks: [{ id: "issue/7", title: "Fix it" }] }] },
  });
  const connection = seeded.body.data.connection_id as string;
  const board = seeded.body.data.boards[0] as Board;
  await hub.call("POST", "/__test/write-faults", { body: { connection_id: Number(connection), message: "GitHub said no.", times: 1 } });
  await client.updateTask(connection, board.id, "issue/7", { labels: ["bug"] });
  await client.tasks(connection, board.id);
  const failed = (await client.tasks(connection, board.id))[0]!;
  expect(failed).toMatchObject({ sync_state: "failed", sync_error: "GitHub said no." });
  qc.setQueryData<Task[]>(listKey(board), [failed]);

  expect(await retryFailedWrite({ ...failed, sync_write_id: null })).toBe(true);
  expect(qc.getQueryData<Task[]>(listKey(board))![0]!.sync_state).toBe("pending");
  await client.tasks(connection, board.id);
  expect(await client.task(connection, board.id, "issue/7")).toMatchObject({ labels: ["bug"] });
  expect((await client.task(connection, board.id, "issue/7")).sync_state).toBeUndefined();
});
