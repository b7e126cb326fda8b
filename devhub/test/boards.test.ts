// Boards and tasks on the stand-in hub over HTTP: native boards for real, and the write-back of a
// service's board with a refused write retried and dismissed.
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let userId: number;
beforeEach(async () => {
  const made = await hub.register();
  token = made.token;
  userId = made.user.id;
});

const api = (method: string, path: string, body?: unknown) => hub.call(method, `/api${path}`, { token, body });

async function nativeBoard() {
  const connection = (await api("GET", "/connections")).body.data[0].id as string;
  const board = (await api("POST", `/connections/${connection}/boards`, { name: "Client work" })).body.data;
  return { connection, board, B: `/connections/${connection}/boards/${encodeURIComponent(board.id)}` };
}

const titles = (list: { title: string }[]) => list.map((t) => t.title);

describe("native boards", () => {
  it("gives a new account its own first board, empty, on its Vantle connection", async () => {
    const [first, ...rest] = (await api("GET", "/boards")).body.data;
    const connection = (await api("GET", "/connections")).body.data[0];
    expect(rest).toEqual([]);
    expect(first).toMatchObject({ name: "My tasks", provider: "native", connection_id: String(connection.id), creatable: true, shared: null });
    expect(first.columns.map((c: { kind: string }) => c.kind)).toEqual(["todo", "doing", "done"]);
    expect((await api("GET", `/connections/${connection.id}/boards/${first.id}/tasks`)).body.data).toEqual([]);
  });

  it("makes a board with to-do, doing and done columns and lists it after the first one", async () => {
    const { board } = await nativeBoard();
    expect(board.columns.map((c: { kind: string }) => c.kind)).toEqual(["todo", "doing", "done"]);
    expect(board).toMatchObject({ provider: "native", statuses_editable: true, creatable: true });
    const boards = (await api("GET", "/boards")).body.data;
    expect(boards.map((b: { name: string }) => b.name)).toEqual(["My tasks", "Client work"]);
  });

  it("creates tasks at the top, orders them by after_task_id, moves and completes them", async () => {
    const { B } = await nativeBoard();
    const a = (await api("POST", `${B}/tasks`, { title: "A", column_id: "todo", labels: ["ops"] })).body.data;
    const b = (await api("POST", `${B}/tasks`, { title: "B", column_id: "todo" })).body.data;
    const sub = (await api("POST", `${B}/tasks`, { title: "A.1", column_id: "todo", parent_id: a.id })).body.data;
    expect(a).toMatchObject({ title: "A", labels: ["ops"], public_id: `V-${a.id}` });
    expect(titles((await api("GET", `${B}/tasks`)).body.data)).toEqual(["B", "A", "A.1"]);

    expect((await api("PATCH", `${B}/tasks/${a.id}`, { after_task_id: sub.id })).status).toBe(200);
    expect(titles((await api("GET", `${B}/tasks`)).body.data)).toEqual(["B", "A.1", "A"]);
    await api("PATCH", `${B}/tasks/${b.id}`, { column_id: "doing", after_task_id: null });
    expect((await api("GET", "/tasks/doing")).body.data.map((t: { id: string }) => t.id)).toEqual([b.id]);
    expect((await api("GET", "/tasks/search?q=a.")).body.data).toMatchObject([{ id: sub.id, board_name: "Client work" }]);

    const done = (await api("POST", `${B}/tasks/${a.id}/complete`)).body.data;
    expect(done.column_id).toBe("done");
    expect(done.sync_state).toBeUndefined();
  });

  it.each([
    ["an unknown column", { column_id: "nope" }, 422],
    ["too many labels", { labels: Array.from({ length: 11 }, (_, i) => `l${i}`) }, 422],
    ["a label too long", { labels: ["x".repeat(25)] }, 422],
    ["a card to go after that is not there", { after_task_id: "404" }, 422],
    ["an allotment past a day", { allotted_minutes: 1441 }, 422],
    ["a start date the board does not keep", { start_at: "2026-03-01T09:00:00Z" }, 422],
    ["a due time the board does not keep", { due_at: "2026-03-01T09:00:00Z", due_has_time: true }, 422],
  ])("refuses %s", async (_name, patch, status) => {
    const { B } = await nativeBoard();
    const a = (await api("POST", `${B}/tasks`, { title: "A" })).body.data;
    expect((await api("PATCH", `${B}/tasks/${a.id}`, patch)).status).toBe(status);
  });

  it("refuses to put a task under its own subtask", async () => {
    const { B } = await nativeBoard();
    const a = (await api("POST", `${B}/tasks`, { title: "A" })).body.data;
    const b = (await api("POST", `${B}/tasks`, { title: "B", parent_id: a.id })).body.data;
    expect((await api("PATCH", `${B}/tasks/${a.id}`, { parent_id: b.id })).status).toBe(422);
    expect((await api("PATCH", `${B}/tasks/${a.id}`, { parent_id: a.id })).status).toBe(422);
  });

  it("lists a board hidden by its user only when asked, and names the space it is shared into", async () => {
    const { board, B } = await nativeBoard();
    await api("PUT", `${B}/visibility`, { hidden: true });
    const listed = async (query = "") => (await api("GET", `/boards${query}`)).body.data as { id: string; name: string }[];
    expect((await listed()).map((b) => b.name)).toEqual(["My tasks"]);
    expect((await listed("?include_hidden=1")).find((b) => b.id === board.id)).toMatchObject({ hidden: true });
    const space = (await api("POST", "/workspaces", { name: "Studio" })).body.data;
    expect((await api("PUT", `${B}/share`, { workspace_id: space.id })).status).toBe(200);
    expect((await listed("?include_hidden=1")).find((b) => b.id === board.id)).toMatchObject({
      shared: { workspace_id: space.id, workspace_name: "Studio", mine: true },
    });
  });

  it("keeps boards to their owner", async () => {
    const { B } = await nativeBoard();
    const other = (await hub.register("bo@example.com")).token;
    expect((await hub.call("GET", `/api${B}/tasks`, { token: other })).status).toBe(404);
  });

  it("edits statuses, moving the cards of a removed status", async () => {
    const { B } = await nativeBoard();
    const a = (await api("POST", `${B}/tasks`, { title: "A", column_id: "doing" })).body.data;
    const answer = await api("PUT", `${B}/statuses`, {
      statuses: [
        { id: "todo", name: "Backlog", kind: "todo" },
        { name: "Working", kind: "doing" },
        { name: "Shipped", kind: "done", color: "#22AA66" },
      ],
      moves: { doing: "todo" },
    });
    expect(answer.body.data).toEqual([
      { id: "todo", name: "Backlog", kind: "todo", color: null },
      { id: "s1", name: "Working", kind: "doing", color: null },
      { id: "s2", name: "Shipped", kind: "done", color: "#22AA66" },
    ]);
    expect((await api("GET", `${B}/tasks/${a.id}`)).body.data.column_id).toBe("todo");
  });
});

describe("write-back to a service", () => {
  async function trello() {
    const seeded = await hub.call("POST", "/__test/boards", {
      body: {
        user_id: userId,
        provider: "trello",
        boards: [{ id: "brd/1", name: "Launch", tasks: [{ id: "card:1", title: "Ship it" }] }],
      },
    });
    const connection = seeded.body.data.connection_id as string;
    return { connection, B: `/connections/${connection}/boards/${encodeURIComponent("brd/1")}`, task: encodeURIComponent("card:1") };
  }

  it("shows a change pending, fails it when the service refuses, retries and dismisses it", async () => {
    const { connection, B, task } = await trello();
    await hub.call("POST", "/__test/write-faults", { body: { connection_id: Number(connection), message: "Trello is down.", times: 2 } });
    expect((await api("PATCH", `${B}/tasks/${task}`, { title: "Renamed" })).status).toBe(422);
    const moved = (await api("PATCH", `${B}/tasks/${task}`, { column_id: "doing", after_task_id: null })).body.data;
    expect(moved).toMatchObject({ column_id: "doing", sync_state: "pending" });

    expect((await api("GET", `${B}/tasks`)).body.data[0].sync_state).toBe("pending");
    const failed = (await api("GET", `${B}/tasks`)).body.data[0];
    expect(failed).toMatchObject({ sync_state: "failed", sync_error: "Trello is down." });
    const writes = (await api("GET", "/writes?state=failed")).body.data;
    expect(writes).toEqual([
      { id: failed.sync_write_id, connection_id: connection, board_id: "brd/1", task_id: "card:1", state: "failed", error: "Trello is down." },
    ]);

    expect((await api("POST", `/writes/${encodeURIComponent(failed.sync_write_id)}/retry`)).status).toBe(200);
    expect((await api("POST", `/writes/${failed.sync_write_id}/retry`)).status).toBe(409);
    await hub.call("POST", "/__test/writes/run");
    expect((await api("GET", `${B}/tasks/${task}`)).body.data).toMatchObject({ sync_state: "failed", column_id: "doing" });

    expect((await api("DELETE", `/writes/${failed.sync_write_id}`)).status).toBe(204);
    const back = (await api("GET", `${B}/tasks/${task}`)).body.data;
    expect(back.column_id).toBe("todo");
    expect(back.sync_state).toBeUndefined();
    expect((await api("GET", "/writes?state=failed")).body.data).toEqual([]);
  });

  it("drops a task the service never took when its failed creation is dismissed", async () => {
    const { connection, B } = await trello();
    await hub.call("POST", "/__test/write-faults", { body: { connection_id: Number(connection), message: "No room.", times: 1 } });
    const made = (await api("POST", `${B}/tasks`, { title: "New card", column_id: "todo" })).body.data;
    expect(made.sync_state).toBe("pending");
    await hub.call("POST", "/__test/writes/run");
    const failed = (await api("GET", `${B}/tasks/${encodeURIComponent(made.id)}`)).body.data;
    expect(failed).toMatchObject({ sync_state: "failed", sync_error: "No room." });
    expect((await api("DELETE", `/writes/${failed.sync_write_id}`)).status).toBe(204);
    expect(titles((await api("GET", `${B}/tasks`)).body.data)).toEqual(["Ship it"]);
  });

  it("archives a card on completion when the board has no done column", async () => {
    const seeded = await hub.call("POST", "/__test/boards", {
      body: {
        user_id: userId,
        provider: "trello",
        boards: [
          { id: "b2", name: "Ideas", columns: [{ id: "l1", name: "Ideas", kind: "todo", color: null }], tasks: [{ id: "c1", title: "Idea", column_id: "l1" }] },
        ],
      },
    });
    const B = `/connections/${seeded.body.data.connection_id}/boards/b2`;
    expect((await api("POST", `${B}/tasks/c1/complete`)).status).toBe(200);
    expect((await api("GET", `${B}/tasks`)).body.data).toEqual([]);
    expect((await api("GET", `${B}/tasks/c1`)).status).toBe(404);
  });
});
