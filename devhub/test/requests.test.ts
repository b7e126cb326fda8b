// Task requests over real HTTP: two teammates in a space with a shared board; sending (one task or
// a queue), one open request per pair, appending, the sender's edits, every answer against every
// status, accept and next starting real sessions, rights, expiry and the live events to both.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { requestExpiryMs } from "../src/teams/requests.ts";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();

type Person = { id: number; token: string };
let ada: Person; // sender, owner of the space and of the board
let bo: Person; // recipient
let cy: Person; // a third member
let outsider: Person;
let space: number;
let connection: string;

const tasks = ["t1", "t2", "t3", "t4"];

async function seedPeople() {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: {
      users: [
        { email: "ada@x.io", password: "pw-123456", name: "Ada Lovelace" },
        { email: "bo@x.io", password: "pw-123456", name: "Bo Brown" },
        { email: "cy@x.io", password: "pw-123456", name: "Cy Young" },
        { email: "out@x.io", password: "pw-123456", name: "Out Sider" },
      ],
    },
  });
  [ada, bo, cy, outsider] = seeded.body.users.map((u: { id: number; token: string }) => ({ id: u.id, token: u.token }));
  const made = await hub.call("POST", "/api/workspaces", { token: ada.token, body: { name: "Studio" } });
  space = made.body.data.id;
  for (const p of [bo, cy]) await hub.call("POST", "/api/workspaces/join", { token: p.token, body: { code: made.body.data.join_code } });
  const boards = await hub.call("POST", "/__test/boards", {
    body: {
      user_id: ada.id,
      provider: "native",
      boards: [
        { id: "site", name: "Website", tasks: tasks.map((id) => ({ id, title: `Task ${id}` })) },
        { id: "private", name: "Mine only", tasks: [{ id: "p1", title: "Private" }] },
      ],
    },
  });
  connection = String(boards.body.data.connection_id);
  const shared = await hub.call("PUT", `/api/connections/${connection}/boards/site/share`, { token: ada.token, body: { workspace_id: space } });
  expect(shared.status).toBe(200);
}

beforeEach(seedPeople);

const send = (body: Record<string, unknown>, token = ada.token) =>
  hub.call("POST", `/api/workspaces/${space}/requests`, { token, body: { to_user_id: bo.id, kind: "next", ...body } });
const sendOne = (task = "t1", extra: Record<string, unknown> = {}) => send({ board_id: "site", task_id: task, ...extra });
const sendQueue = (ids: string[], extra: Record<string, unknown> = {}) => send({ tasks: ids.map((task_id) => ({ board_id: "site", task_id })), ...extra });
const answer = (id: number, a: string, token = bo.token, note?: string) =>
  hub.call("POST", `/api/requests/${id}/answer`, { token, body: { answer: a, ...(note ? { note } : {}) } });
const next = (id: number, body: Record<string, unknown> = {}, token = bo.token) => hub.call("POST", `/api/requests/${id}/next`, { token, body });
const list = async (token: string, box: string) => (await hub.call("GET", `/api/workspaces/${space}/requests?box=${box}`, { token })).body.data;
const active = async (token: string) => (await hub.call("GET", "/api/sessions/active", { token })).body.data;

describe("sending", () => {
  it("files a single-task request in the sender's sent list and the recipient's inbox", async () => {
    const sent = await sendOne("t2", { note: "  before Friday  ", kind: "now" });
    expect(sent.status).toBe(201);
    expect(sent.body.data).toMatchObject({
      status: "open",
      kind: "now",
      note: "before Friday",
      from: { user_id: ada.id, name: "Ada Lovelace" },
      to: { user_id: bo.id, name: "Bo Brown" },
      board_id: "site",
      board_name: "Website",
      task_id: "t2",
      task_title: "Task t2",
      items: [],
      expected_at: null,
      answer_note: null,
    });
    expect((await list(ada.token, "sent")).map((r: { id: number }) => r.id)).toEqual([sent.body.data.id]);
    expect((await list(bo.token, "inbox")).map((r: { id: number }) => r.id)).toEqual([sent.body.data.id]);
    expect(await list(bo.token, "sent")).toEqual([]);
  });

  it("sends a queue with its items pending in order, each task once", async () => {
    const sent = await sendQueue(["t3", "t1", "t3"]);
    expect(sent.status).toBe(201);
    expect(sent.body.data.items.map((i: { task_id: string; status: string; position: number }) => [i.task_id, i.status, i.position])).toEqual([
      ["t3", "pending", 0],
      ["t1", "pending", 1],
    ]);
    expect(sent.body.data.task_title).toBe("Task t3");
  });

  it.each([
    ["no recipient", { to_user_id: null, board_id: "site", task_id: "t1" }, "to_user_id"],
    ["oneself", { to_user_id: -1, board_id: "site", task_id: "t1" }, "to_user_id"],
    ["someone outside the space", { to_user_id: -2, board_id: "site", task_id: "t1" }, "to_user_id"],
    ["a board not shared into the space", { board_id: "private", task_id: "p1" }, "board_id"],
    ["a task that does not exist", { board_id: "site", task_id: "nope" }, "task_id"],
    ["a note over 280 characters", { board_id: "site", task_id: "t1", note: "x".repeat(281) }, "note"],
    ["an unknown kind", { board_id: "site", task_id: "t1", kind: "later" }, "kind"],
    ["a queue of 21", { tasks: Array.from({ length: 21 }, () => ({ board_id: "site", task_id: "t1" })) }, "tasks"],
    ["an empty queue", { tasks: [] }, "tasks"],
  ])("refuses %s with a message on its field", async (_name, body, field) => {
    const b: Record<string, unknown> = { ...body };
    if (b.to_user_id === -1) b.to_user_id = ada.id;
    if (b.to_user_id === -2) b.to_user_id = outsider.id;
    const refused = await send(b);
    expect(refused.status).toBe(422);
    expect(Object.keys(refused.body.errors)).toEqual([field]);
    expect(await list(ada.token, "sent")).toEqual([]);
  });

  it("keeps a note of exactly 280 characters", async () => {
    expect((await sendOne("t1", { note: "é".repeat(280) })).status).toBe(201);
  });

  it("lets a member send only when the space allows members to ask", async () => {
    const asMember = () =>
      hub.call("POST", `/api/workspaces/${space}/requests`, { token: cy.token, body: { to_user_id: bo.id, board_id: "site", task_id: "t1" } });
    const refused = await asMember();
    expect(refused.status).toBe(403);
    await hub.call("PATCH", `/api/workspaces/${space}`, { token: ada.token, body: { member_requests: true } });
    expect((await asMember()).status).toBe(201);
  });

  it("hides the space's requests from someone outside it", async () => {
    expect((await hub.call("GET", `/api/workspaces/${space}/requests?box=inbox`, { token: outsider.token })).status).toBe(404);
  });
});

describe("one open request per sender and recipient", () => {
  it.each(["open", "deferred", "active"])("answers 409 with the %s request", async (status) => {
    const first = (await (status === "active" ? sendQueue(["t1", "t2"]) : sendOne("t1"))).body.data;
    if (status === "deferred") await answer(first.id, "defer");
    if (status === "active") await answer(first.id, "accept");
    const second = await sendOne("t3");
    expect(second.status).toBe(409);
    expect(second.body.data).toMatchObject({ id: first.id, status });
  });

  it.each(["declined", "withdrawn", "accepted"])("takes a new request once the last is %s", async (status) => {
    const first = (await sendOne("t1")).body.data;
    if (status === "declined") await answer(first.id, "decline");
    if (status === "withdrawn") await hub.call("DELETE", `/api/requests/${first.id}`, { token: ada.token });
    if (status === "accepted") await answer(first.id, "accept");
    expect((await sendOne("t2")).status).toBe(201);
  });

  it("keeps pairs apart: another sender or another recipient is not held up", async () => {
    await sendOne("t1");
    expect((await send({ board_id: "site", task_id: "t1", to_user_id: cy.id })).status).toBe(201);
  });

  it("appends to the open request: a single task becomes a queue, each task once, 20 at most", async () => {
    const first = (await sendOne("t1")).body.data;
    const appended = await sendQueue(["t1", "t2", "t3"], { append: true });
    expect(appended.status).toBe(200);
    expect(appended.body.data.id).toBe(first.id);
    expect(appended.body.data.items.map((i: { task_id: string }) => i.task_id)).toEqual(["t1", "t2", "t3"]);
    const again = await sendQueue(["t2", "t3"], { append: true });
    expect(again.body.data.items).toHaveLength(3);
    // Seventeen more would make 20 (allowed by count); over 20 is refused and nothing is added.
    const many = Array.from({ length: 18 }, (_, i) => `m${i}`);
    await hub.call("POST", "/__test/boards", {
      body: { user_id: ada.id, provider: "native", boards: [{ id: "more", name: "More", tasks: many.map((id) => ({ id, title: id })) }] },
    });
    await hub.call("PUT", `/api/connections/${connection}/boards/more/share`, { token: ada.token, body: { workspace_id: space } });
    const over = await send({ tasks: many.map((task_id) => ({ board_id: "more", task_id })), append: true });
    expect(over.status).toBe(422);
    expect((await list(ada.token, "sent"))[0].items).toHaveLength(3);
  });
});

describe("answers against statuses", () => {
  type Setup = "open" | "deferred" | "accepted" | "active" | "done" | "declined" | "withdrawn";
  async function requestIn(status: Setup): Promise<number> {
    const queue = status === "active" || status === "done";
    const made = (await (queue ? sendQueue(["t1"]) : sendOne("t1"))).body.data;
    if (status === "deferred") await answer(made.id, "defer");
    if (status === "accepted" || status === "active" || status === "done") await answer(made.id, "accept");
    if (status === "done") await next(made.id);
    if (status === "declined") await answer(made.id, "decline");
    if (status === "withdrawn") await hub.call("DELETE", `/api/requests/${made.id}`, { token: ada.token });
    const now = (await list(ada.token, "sent")).find((r: { id: number }) => r.id === made.id);
    expect(now.status).toBe(status);
    return made.id;
  }

  // [status, action, expected http status, status after]
  const table: Array<[Setup, string, number, string]> = [
    ["open", "accept", 200, "accepted"],
    ["open", "defer", 200, "deferred"],
    ["open", "decline", 200, "declined"],
    ["open", "withdraw", 204, "withdrawn"],
    ["open", "next", 409, "open"],
    ["deferred", "accept", 200, "accepted"],
    ["deferred", "defer", 409, "deferred"],
    ["deferred", "decline", 200, "declined"],
    ["deferred", "withdraw", 204, "withdrawn"],
    ["accepted", "accept", 409, "accepted"],
    ["accepted", "decline", 409, "accepted"],
    ["accepted", "withdraw", 409, "accepted"],
    ["accepted", "next", 200, "done"],
    ["active", "accept", 409, "active"],
    ["active", "withdraw", 204, "withdrawn"],
    ["active", "next", 200, "done"],
    ["done", "accept", 409, "done"],
    ["done", "next", 409, "done"],
    ["declined", "accept", 409, "declined"],
    ["withdrawn", "accept", 409, "withdrawn"],
    ["withdrawn", "decline", 409, "withdrawn"],
  ];

  it.each(table)("%s request, %s: %i, then %s", async (status, action, http, after) => {
    const id = await requestIn(status);
    const result =
      action === "withdraw"
        ? await hub.call("DELETE", `/api/requests/${id}`, { token: ada.token })
        : action === "next"
          ? await next(id)
          : await answer(id, action);
    expect(result.status).toBe(http);
    const now = (await list(bo.token, "inbox")).find((r: { id: number }) => r.id === id);
    expect(now.status).toBe(after);
  });
});

describe("accepting and working through", () => {
  it("starts the recipient's session on accept, stopping and filing the one that ran", async () => {
    const own = await hub.call("POST", "/api/sessions", { token: bo.token, body: { mode: "open", task_title: "Email" } });
    expect(own.status).toBe(201);
    const made = (await sendOne("t2")).body.data;
    const accepted = await answer(made.id, "accept");
    expect(accepted.status).toBe(200);
    expect(accepted.body.data.status).toBe("accepted");
    expect(accepted.body.session).toMatchObject({ status: "running", board_id: "site", task_id: "t2", task_title: "Task t2", connection_id: connection });
    expect((await active(bo.token)).id).toBe(accepted.body.session.id);
    const filed = (await hub.call("GET", `/api/sessions/${own.body.data.id}`, { token: bo.token })).body.data;
    expect(filed.status).toBe("tracked");
  });

  it("works a queue of two through to done: current item, next completes the task and starts the next", async () => {
    const made = (await sendQueue(["t1", "t2"])).body.data;
    const accepted = await answer(made.id, "accept");
    expect(accepted.body.data.status).toBe("active");
    expect(accepted.body.data.items.map((i: { status: string }) => i.status)).toEqual(["current", "pending"]);
    expect(accepted.body.session.task_id).toBe("t1");

    const second = await next(made.id);
    expect(second.status).toBe(200);
    expect(second.body.data.items.map((i: { status: string }) => i.status)).toEqual(["done", "current"]);
    expect(second.body.session.task_id).toBe("t2");
    expect(second.body.finished.map((s: { task_id: string }) => s.task_id)).toEqual(["t1"]);
    const t1 = (await hub.call("GET", `/api/connections/${connection}/boards/site/tasks/t1`, { token: ada.token })).body.data;
    expect(t1.column_id).toBe("done");

    const last = await next(made.id, { skip: true });
    expect(last.body.data.status).toBe("done");
    expect(last.body.data.items.map((i: { status: string }) => i.status)).toEqual(["done", "skipped"]);
    expect(last.body.session).toBeNull();
    const t2 = (await hub.call("GET", `/api/connections/${connection}/boards/site/tasks/t2`, { token: ada.token })).body.data;
    expect(t2.column_id).toBe("todo");
    expect(await active(bo.token)).toBeNull();
    expect((await list(ada.token, "sent"))[0].status).toBe("done");
  });

  it("skips a waiting item with its reason; the last one left gives the request its end", async () => {
    const made = (await sendQueue(["t1", "t2"])).body.data;
    const [, second] = made.items;
    const skipped = await hub.call("POST", `/api/requests/${made.id}/items/${second.id}/skip`, { token: bo.token, body: { note: " not mine " } });
    expect(skipped.body.data.items[1]).toMatchObject({ status: "skipped", note: "not mine" });
    expect(skipped.body.data.status).toBe("open");
    const foreign = await hub.call("POST", `/api/requests/${made.id}/items/999/skip`, { token: bo.token, body: {} });
    expect(foreign.status).toBe(404);
  });

  it("sets expected_at on defer from the end of the running block", async () => {
    const now = Date.UTC(2026, 0, 5, 9, 0);
    await hub.call("PUT", "/__test/clock", { body: { now } });
    await hub.call("POST", "/api/sessions", { token: bo.token, body: { mode: "allotted", work_minutes: 30, task_title: "Call", at: now } });
    const made = (await sendOne("t1")).body.data;
    const deferred = await hub.call("POST", `/api/requests/${made.id}/answer`, { token: bo.token, body: { answer: "defer", at: now + 10 * 60_000 } });
    expect(deferred.body.data.status).toBe("deferred");
    expect(deferred.body.data.expected_at).toBe(new Date(now + 30 * 60_000).toISOString());
  });

  it("keeps the decline reason as the answer note", async () => {
    const made = (await sendOne("t1")).body.data;
    const declined = await answer(made.id, "decline", bo.token, "  on leave ");
    expect(declined.body.data).toMatchObject({ status: "declined", answer_note: "on leave" });
  });
});

describe("rights", () => {
  it.each([
    ["the sender answering their own request", () => ada.token, "answer", 403],
    ["a third member answering", () => cy.token, "answer", 404],
    ["the recipient withdrawing", () => bo.token, "withdraw", 403],
    ["the recipient reordering", () => bo.token, "edit", 403],
    ["someone outside moving it on", () => outsider.token, "next", 404],
  ])("refuses %s", async (_name, token, action, status) => {
    const made = (await sendQueue(["t1", "t2"])).body.data;
    const t = token();
    const result =
      action === "answer"
        ? await answer(made.id, "accept", t)
        : action === "withdraw"
          ? await hub.call("DELETE", `/api/requests/${made.id}`, { token: t })
          : action === "edit"
            ? await hub.call("PATCH", `/api/requests/${made.id}`, { token: t, body: { remove: [made.items[1].id] } })
            : await next(made.id, {}, t);
    expect(result.status).toBe(status);
    expect((await list(ada.token, "sent"))[0]).toMatchObject({ status: "open", items: made.items });
    expect(await active(bo.token)).toBeNull();
  });

  it.each(["abc", "0", "99999"])("answers 404 for the foreign request id %s", async (id) => {
    expect((await hub.call("POST", `/api/requests/${id}/answer`, { token: bo.token, body: { answer: "accept" } })).status).toBe(404);
  });
});

describe("the sender's edits", () => {
  it("reorders the waiting items and removes one; a bad order is refused", async () => {
    const made = (await sendQueue(["t1", "t2", "t3"])).body.data;
    const ids = made.items.map((i: { id: number }) => i.id);
    const reordered = await hub.call("PATCH", `/api/requests/${made.id}`, { token: ada.token, body: { order: [ids[2], ids[0], ids[1]] } });
    expect(reordered.body.data.items.map((i: { task_id: string }) => i.task_id)).toEqual(["t3", "t1", "t2"]);
    expect(reordered.body.data.task_id).toBe("t3");
    const removed = await hub.call("PATCH", `/api/requests/${made.id}`, { token: ada.token, body: { remove: [ids[0]] } });
    expect(removed.body.data.items.map((i: { task_id: string }) => i.task_id)).toEqual(["t3", "t2"]);
    for (const order of [[ids[1]], [ids[1], ids[1]], [ids[1], 999], "x"]) {
      expect((await hub.call("PATCH", `/api/requests/${made.id}`, { token: ada.token, body: { order } })).status).toBe(422);
    }
  });
});

describe("expiry", () => {
  it("expires an open request a week after it was made and tells both", async () => {
    const start = Date.UTC(2026, 0, 5, 9, 0);
    await hub.call("PUT", "/__test/clock", { body: { now: start } });
    const made = (await sendOne("t1")).body.data;
    await hub.call("PUT", "/__test/clock", { body: { now: start + requestExpiryMs - 1 } });
    expect((await list(bo.token, "inbox"))[0].status).toBe("open");
    const publish = vi.spyOn(hub.hub.realtime, "publish");
    await hub.call("PUT", "/__test/clock", { body: { now: start + requestExpiryMs } });
    expect((await list(bo.token, "inbox"))[0].status).toBe("expired");
    expect(publish).toHaveBeenCalledWith([ada.id, bo.id], "team.request", { request: expect.objectContaining({ id: made.id, status: "expired" }) });
    publish.mockRestore();
    expect((await answer(made.id, "accept")).status).toBe(409);
    expect((await sendOne("t2")).status).toBe(201);
  });
});

describe("live events", () => {
  it.each(["send", "accept", "defer", "decline", "withdraw", "next", "edit", "skip"])("tells sender and recipient of a %s", async (action) => {
    const made = (await sendQueue(["t1", "t2"])).body.data;
    if (action === "next") await answer(made.id, "accept");
    const publish = vi.spyOn(hub.hub.realtime, "publish");
    if (action === "send") await sendOne("t1", { append: true });
    if (["accept", "defer", "decline"].includes(action)) await answer(made.id, action);
    if (action === "withdraw") await hub.call("DELETE", `/api/requests/${made.id}`, { token: ada.token });
    if (action === "next") await next(made.id);
    if (action === "edit") await hub.call("PATCH", `/api/requests/${made.id}`, { token: ada.token, body: { remove: [made.items[1].id] } });
    if (action === "skip") await hub.call("POST", `/api/requests/${made.id}/items/${made.items[1].id}/skip`, { token: bo.token, body: {} });
    const told = publish.mock.calls.filter(([, event]) => event === "team.request");
    publish.mockRestore();
    expect(told).toHaveLength(1);
    expect([...(told[0][0] as Iterable<number>)]).toEqual([ada.id, bo.id]);
    expect((told[0][2] as { request: { id: number } }).request.id).toBe(made.id);
  });
});
