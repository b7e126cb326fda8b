// Shared queues over real HTTP: rights and audiences, each viewer's connection, an atomic take
// under fifty takers at once, put-back first in line, holds, and follows read through a member.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { hubForFile } from "./helpers.ts";

const hub = await hubForFile();

type Person = { id: number; token: string };
let ada: Person; // owner of the space and of the boards
let bo: Person; // member
let cy: Person; // member
let out: Person; // in another space
let space: number;
let otherSpace: number;
let native: string;
let trello: string;

const call = (method: string, path: string, who: Person, body?: unknown) => hub.call(method, path, { token: who.token, body });
const tasks = Array.from({ length: 20 }, (_, i) => ({ id: `t${i + 1}`, title: `Task ${i + 1}` }));
const item = (task: string, board = "site", conn = native) => ({ connection_id: conn, board_id: board, task_id: task });

beforeEach(async () => {
  const seeded = await hub.call("POST", "/__test/seed", {
    body: {
      users: ["Ada Lovelace", "Bo Brown", "Cy Young", "Out Sider"].map((name, i) => ({ email: `u${i}@x.io`, password: "pw-123456", name })),
    },
  });
  [ada, bo, cy, out] = seeded.body.users.map((u: Person) => ({ id: u.id, token: u.token }));
  const made = await call("POST", "/api/workspaces", ada, { name: "Studio" });
  space = made.body.data.id;
  for (const p of [bo, cy]) await call("POST", "/api/workspaces/join", p, { code: made.body.data.join_code });
  otherSpace = (await call("POST", "/api/workspaces", out, { name: "Elsewhere" })).body.data.id;
  const boards = await hub.call("POST", "/__test/boards", {
    body: {
      user_id: ada.id,
      provider: "native",
      boards: [
        { id: "site", name: "Website", tasks },
        { id: "mine", name: "Mine", tasks: [{ id: "m1", title: "Mine" }] },
      ],
    },
  });
  native = String(boards.body.data.connection_id);
  const service = await hub.call("POST", "/__test/boards", {
    body: { user_id: ada.id, provider: "trello", boards: [{ id: "tb", name: "Trello board", tasks: [{ id: "c1", title: "Card 1" }] }] },
  });
  trello = String(service.body.data.connection_id);
  for (const [conn, board] of [
    [native, "site"],
    [trello, "tb"],
  ]) {
    expect((await call("PUT", `/api/connections/${conn}/boards/${board}/share`, ada, { workspace_id: space })).status).toBe(200);
  }
});

const makeQueue = async (body: Record<string, unknown> = {}, who = ada) => {
  const made = await call("POST", `/api/workspaces/${space}/queues`, who, { name: "Support", open: true, items: tasks.map((t) => item(t.id)), ...body });
  expect(made.status).toBe(201);
  return made.body.data;
};
const list = async (who: Person) => (await call("GET", `/api/workspaces/${space}/queues`, who)).body.data;

describe("making and reading", () => {
  it("stores a queue with its items in order, each viewer seeing whether they can take", async () => {
    const queue = await makeQueue({ items: [item("t2"), item("t1"), item("t2")] });
    expect(queue).toMatchObject({ name: "Support", open: true, created_by: ada.id, can_take: true, auto: false, follows: [] });
    expect(queue.items.map((i: { task_id: string }) => i.task_id)).toEqual(["t2", "t1"]);
    expect(queue.items[0]).toMatchObject({ board_name: "Website", task_title: "Task 2", provider: "native", taken_by: null, in_sprint: false });
    expect((await list(bo))[0].items).toHaveLength(2);
  });

  it.each([
    ["an empty name", { name: "  " }, 422, "Give the queue a name."],
    ["a name over 120 characters", { name: "x".repeat(121) }, 422, "Queue names are at most 120 characters."],
    ["chosen people with nobody ticked", { open: false, member_ids: [] }, 422, "Choose at least one person it is for."],
    ["someone outside the space", { open: false, member_ids: [999] }, 422, "Everyone a queue is for needs to be in this space."],
    ["a team not of the space", { open: false, team_id: 999 }, 422, "Choose the team it is for."],
    ["a board of no space of theirs", () => ({ items: [item("m1", "mine")] }), 422, "That board isn’t shared with this space."],
    ["a task not on the board", () => ({ items: [item("nope")] }), 422, "That task isn’t on the board."],
    [
      "a column the board lacks",
      () => ({ follow: { connection_id: native, board_id: "site", column_ids: ["nope"], column_name: "Nope" } }),
      422,
      "Choose a column of that board.",
    ],
  ])("refuses %s", async (_what, body, status, message) => {
    const answer = await call("POST", `/api/workspaces/${space}/queues`, ada, { name: "Q", open: true, ...(typeof body === "function" ? body() : body) });
    expect(answer.status).toBe(status);
    expect(answer.body.message).toBe(message);
    expect(await list(ada)).toEqual([]);
  });

  it("keeps other spaces out: 404 on the list and the queue, another space's queue not reachable by id", async () => {
    const queue = await makeQueue();
    expect((await call("GET", `/api/workspaces/${space}/queues`, out)).status).toBe(404);
    expect((await call("POST", `/api/queues/${queue.id}/take`, out)).status).toBe(404);
    expect((await call("DELETE", `/api/queues/${queue.id}`, out)).status).toBe(404);
    // A card on a board the maker does not reach: 404, as if there were none, and no queue is made.
    const foreign = await call("POST", `/api/workspaces/${otherSpace}/queues`, out, { name: "Q", open: true, items: [item("t1")] });
    expect(foreign.status).toBe(404);
    expect(foreign.body.message).toBe("That board doesn't exist.");
    expect((await call("GET", `/api/workspaces/${otherSpace}/queues`, out)).body.data).toEqual([]);
  });

  it("lets only board makers and the creator manage; members make none when only managers add boards", async () => {
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "managers" });
    expect((await call("POST", `/api/workspaces/${space}/queues`, bo, { name: "Q", open: true })).status).toBe(403);
    const queue = await makeQueue();
    for (const [method, path, body] of [
      ["PATCH", `/api/queues/${queue.id}`, { auto: true }],
      ["DELETE", `/api/queues/${queue.id}`, undefined],
    ] as const) {
      expect((await call(method, path, bo, body)).status).toBe(403);
    }
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "members" });
    const bos = await makeQueue({ name: "Bo's" }, bo);
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "managers" });
    expect((await call("PATCH", `/api/queues/${bos.id}`, bo, { auto: true })).body.data.auto).toBe(true);
    expect((await call("DELETE", `/api/queues/${bos.id}`, bo)).status).toBe(204);
  });
});

describe("who can take", () => {
  it.each([
    ["open to everyone", () => ({ open: true }), [true, true, true]],
    ["chosen people", () => ({ open: false, member_ids: [bo.id] }), [false, true, false]],
  ])("%s", async (_what, audience, expected) => {
    const queue = await makeQueue(audience());
    for (const [who, can] of [
      [ada, expected[0]],
      [bo, expected[1]],
      [cy, expected[2]],
    ] as const) {
      expect((await list(who))[0].can_take).toBe(can);
      expect((await call("POST", `/api/queues/${queue.id}/take`, who)).status).toBe(can ? 200 : 403);
    }
  });

  it("follows a team's members as people join or leave it", async () => {
    const team = (await call("POST", `/api/workspaces/${space}/teams`, ada, { name: "Help", member_ids: [cy.id] })).body.data;
    const queue = await makeQueue({ open: false, team_id: team.id });
    expect((await list(bo))[0].can_take).toBe(false);
    expect((await call("POST", `/api/queues/${queue.id}/take`, bo)).status).toBe(403);
    await call("PATCH", `/api/workspaces/${space}/teams/${team.id}`, ada, { member_ids: [cy.id, bo.id] });
    expect((await call("POST", `/api/queues/${queue.id}/take`, bo)).status).toBe(200);
  });

  it("answers each viewer's own connection: a native board's, else theirs for that provider, else null", async () => {
    await makeQueue({ items: [item("t1"), item("c1", "tb", trello)] });
    const [mine, service] = (await list(ada))[0].items;
    expect(mine.connection_id).toBe(native);
    expect(service.connection_id).toBe(trello);
    const bos = (await list(bo))[0].items;
    expect(bos[0].connection_id).toBe(native);
    expect(bos[1].connection_id).toBeNull();
    const own = await hub.call("POST", "/__test/boards", { body: { user_id: bo.id, provider: "trello", boards: [] } });
    expect((await list(bo))[0].items[1].connection_id).toBe(String(own.body.data.connection_id));
  });
});

describe("taking", () => {
  it("gives each of 20 items to exactly one of 50 takers at once", async () => {
    const queue = await makeQueue();
    const takers = Array.from({ length: 50 }, (_, i) => [ada, bo, cy][i % 3]!);
    const answers = await Promise.all(takers.map((who) => call("POST", `/api/queues/${queue.id}/take`, who)));
    const won = answers.filter((a) => a.status === 200);
    expect(won).toHaveLength(20);
    expect(answers.filter((a) => a.status === 409)).toHaveLength(30);
    expect(new Set(won.map((a) => a.body.data.id)).size).toBe(20);
    const after = (await list(ada))[0].items;
    expect(after.every((i: { taken_by: unknown }) => i.taken_by !== null)).toBe(true);
  });

  it("two takers of the same item: one wins, the other hears 409", async () => {
    const queue = await makeQueue();
    const first = queue.items[0].id;
    const [a, b] = await Promise.all([bo, cy].map((who) => call("POST", `/api/queues/${queue.id}/take`, who, { item_id: first })));
    expect([a.status, b.status].sort()).toEqual([200, 409]);
    expect([a, b].find((x) => x.status === 409)!.body.message).toBe("That one is no longer waiting.");
  });

  it("marks a sprint take, and puts back first in line, in the order put back", async () => {
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "managers" });
    const queue = await makeQueue({ items: [item("t1"), item("t2"), item("t3")] });
    const one = (await call("POST", `/api/queues/${queue.id}/take`, bo, { sprint: true })).body.data;
    expect(one).toMatchObject({ task_id: "t1", in_sprint: true, taken_by: { id: bo.id, name: "Bo Brown" } });
    const two = (await call("POST", `/api/queues/${queue.id}/take`, cy)).body.data;
    expect(two.task_id).toBe("t2");
    expect((await call("POST", `/api/queues/${queue.id}/items/${two.id}/put-back`, bo)).status).toBe(403);
    await call("POST", `/api/queues/${queue.id}/items/${two.id}/put-back`, cy);
    const back = (await call("POST", `/api/queues/${queue.id}/items/${one.id}/put-back`, bo)).body.data;
    expect(back.items.map((i: { task_id: string; taken_by: unknown; in_sprint: boolean }) => [i.task_id, i.taken_by, i.in_sprint])).toEqual([
      ["t1", null, false],
      ["t2", null, false],
      ["t3", null, false],
    ]);
    expect((await call("POST", `/api/queues/${queue.id}/take`, cy)).body.data.task_id).toBe("t1");
  });

  it("answers 409 when nothing waits", async () => {
    const queue = await makeQueue({ items: [item("t1")] });
    await call("POST", `/api/queues/${queue.id}/take`, bo);
    const again = await call("POST", `/api/queues/${queue.id}/take`, cy);
    expect(again.status).toBe(409);
    expect(again.body.message).toBe("Nothing is waiting in this queue.");
  });

  it("keeps a held item for its person until its time, passing over it for others", async () => {
    await hub.call("PUT", "/__test/clock", { body: { now: Date.parse("2026-03-02T10:00:00Z") } });
    const queue = await makeQueue({ items: [item("t1"), item("t2")] });
    const held = queue.items[0].id;
    await hub.call("POST", `/__test/shared-items/${held}/hold`, { body: { user_id: cy.id, until: "2026-03-02T10:30:00Z" } });
    expect((await list(bo))[0].items[0]).toMatchObject({ held_for: { id: cy.id, name: "Cy Young" }, held_until: "2026-03-02T10:30:00Z" });
    expect((await call("POST", `/api/queues/${queue.id}/take`, bo, { item_id: held })).status).toBe(409);
    expect((await call("POST", `/api/queues/${queue.id}/take`, bo)).body.data.task_id).toBe("t2");
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 31 * 60_000 } });
    expect((await call("POST", `/api/queues/${queue.id}/take`, bo, { item_id: held })).status).toBe(200);
  });

  it("takes items off: one's own taken or any untaken by takers, anything by managers", async () => {
    const queue = await makeQueue({ items: [item("t1"), item("t2"), item("t3")] });
    const cys = (await call("POST", `/api/queues/${queue.id}/take`, cy)).body.data;
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "managers" });
    expect((await call("DELETE", `/api/queues/${queue.id}/items/${cys.id}`, bo)).status).toBe(403);
    expect((await call("DELETE", `/api/queues/${queue.id}/items/${queue.items[1].id}`, bo)).status).toBe(200);
    expect((await call("DELETE", `/api/queues/${queue.id}/items/${cys.id}`, cy)).status).toBe(200);
    expect((await list(ada))[0].items.map((i: { task_id: string }) => i.task_id)).toEqual(["t3"]);
  });
});

describe("following a column", () => {
  const followBody = () => ({ connection_id: native, board_id: "site", column_ids: ["todo"], column_name: "To do" });
  const move = (task: string, column: string) => call("PATCH", `/api/connections/${native}/boards/site/tasks/${task}`, ada, { column_id: column });

  it("adds what arrives at the end and drops untaken tasks that left, on Check now", async () => {
    const queue = await makeQueue({ items: [item("t1"), item("t2")], follow: followBody() });
    expect(queue.follows[0]).toMatchObject({ by: { id: ada.id, name: "Ada Lovelace" }, column_name: "To do", following: true, error: null, inbox: false });
    await call("POST", `/api/queues/${queue.id}/take`, bo);
    await move("t1", "done");
    await move("t2", "done");
    const checked = (await call("POST", `/api/queues/${queue.id}/check`, cy)).body.data;
    const ids = checked.items.map((i: { task_id: string }) => i.task_id);
    expect(ids[0]).toBe("t1"); // taken: stays with its taker
    expect(ids).not.toContain("t2");
    expect(ids.slice(1)).toEqual(tasks.slice(2).map((t) => t.id));
    expect(checked.follows[0].checked_at).not.toBeNull();
  });

  it("reads through another member when the owner's link fails, and says so when nobody can", async () => {
    const queue = await makeQueue({ items: [], follow: { connection_id: trello, board_id: "tb", column_ids: ["todo"], column_name: "To do" } });
    await hub.call("PUT", `/__test/connections/${trello}/service`, { body: { down: "Token revoked" } });
    const failed = (await call("POST", `/api/queues/${queue.id}/check`, ada)).body.data.follows[0];
    expect(failed.error).toBe("Nobody in the space can read To do on Trello board right now.");
    await hub.call("POST", "/__test/boards", { body: { user_id: cy.id, provider: "trello", boards: [] } });
    const through = (await call("POST", `/api/queues/${queue.id}/check`, ada)).body.data;
    expect(through.follows[0]).toMatchObject({ error: null, read_through: { name: "Cy Young" } });
    expect(through.items.map((i: { task_id: string }) => i.task_id)).toEqual(["c1"]);
  });

  it("checks a following queue again on a read once a minute has passed, and not while off", async () => {
    await hub.call("PUT", "/__test/clock", { body: { now: Date.parse("2026-03-02T10:00:00Z") } });
    const queue = await makeQueue({ items: [item("t1")], follow: followBody() });
    await call("POST", `/api/connections/${native}/boards/site/tasks`, ada, { title: "Fresh", column_id: "todo" });
    expect((await list(bo))[0].items).toHaveLength(1);
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 61_000 } });
    expect((await list(bo))[0].items.map((i: { task_title: string }) => i.task_title)).toContain("Fresh");
    const off = (await call("PATCH", `/api/queues/${queue.id}`, ada, { following: false, follow_id: queue.follows[0].id })).body.data;
    expect(off.follows[0].following).toBe(false);
    await call("POST", `/api/connections/${native}/boards/site/tasks`, ada, { title: "Later", column_id: "todo" });
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 61_000 } });
    expect((await list(bo))[0].items.some((i: { task_title: string }) => i.task_title === "Later")).toBe(false);
  });

  it("lets only managers and the follow's reader switch a follow; unfollow takes it off", async () => {
    await call("PATCH", `/api/workspaces/${space}`, ada, { board_makers: "managers" });
    const queue = await makeQueue({ items: [], follow: followBody() });
    const id = queue.follows[0].id;
    expect((await call("PATCH", `/api/queues/${queue.id}`, bo, { following: false, follow_id: id })).status).toBe(403);
    expect((await call("PATCH", `/api/queues/${queue.id}`, ada, { unfollow: id })).body.data.follows).toEqual([]);
  });
});

describe("auto", () => {
  const startOn = (who: Person, task: string) =>
    call("POST", "/api/sessions", who, {
      connection_id: native,
      board_id: "site",
      board_name: "Website",
      task_id: task,
      task_title: `Task ${task}`,
      mode: "open",
    });
  const active = async (who: Person) => (await call("GET", "/api/sessions/active", who)).body.data;

  it.each([
    ["completed", (task: string) => call("POST", `/api/connections/${native}/boards/site/tasks/${task}/complete`, ada)],
    ["moved out of its column", (task: string) => call("PATCH", `/api/connections/${native}/boards/site/tasks/${task}`, ada, { column_id: "doing" })],
  ])("moves the taker's clock to the next item when the card on is %s", async (_what, change) => {
    const queue = await makeQueue({ items: [item("t1"), item("t2"), item("t3")] });
    await call("PATCH", `/api/queues/${queue.id}`, ada, { auto: true });
    await call("POST", `/api/queues/${queue.id}/take`, bo);
    expect((await startOn(bo, "t1")).status).toBeLessThan(300);
    expect((await change("t1")).status).toBe(200);
    expect((await active(bo))?.task_id).toBe("t2");
    const items = (await list(ada))[0].items.map((i: { task_id: string; taken_by: { id: number } | null }) => [i.task_id, i.taken_by?.id ?? null]);
    expect(items).toEqual([
      ["t2", bo.id],
      ["t3", null],
    ]);
  });

  it("leaves the clock alone when the queue is not auto, or the taker works on something else", async () => {
    const queue = await makeQueue({ items: [item("t1"), item("t2")] });
    await call("POST", `/api/queues/${queue.id}/take`, bo);
    await startOn(bo, "t1");
    await call("POST", `/api/connections/${native}/boards/site/tasks/t1/complete`, ada);
    expect((await active(bo))?.task_id).toBe("t1");
    const auto = await makeQueue({ name: "Auto", items: [item("t3"), item("t4")] });
    await call("PATCH", `/api/queues/${auto.id}`, ada, { auto: true });
    await call("POST", `/api/queues/${auto.id}/take`, cy);
    await call("POST", `/api/connections/${native}/boards/site/tasks/t3/complete`, ada);
    expect(await active(cy)).toBeNull();
    expect((await list(ada))[1].items.map((i: { task_id: string; taken_by: unknown }) => [i.task_id, i.taken_by])).toEqual([["t4", null]]);
  });
});

describe("inbox items read from their conversations", () => {
  const customer = (id: string, at: string) => ({
    id,
    at,
    ours: false,
    author: null,
    from: { name: "Sam Smith", address: "sam@smiths.example" },
    text: `Customer ${id}`,
  });
  const ours = (id: string, at: string) => ({
    id,
    at,
    ours: true,
    author: "Ada Lovelace",
    from: { name: "Ada", address: "ada@studio.example" },
    text: `Ours ${id}`,
  });
  const reply = { to: [{ name: "Sam Smith", address: "sam@smiths.example" }], from: { address: "ada@studio.example" }, subject: "Quote" };

  // The cards themselves last changed before any message, so their conversations say when they were last active.
  const early = "2026-03-01T00:00:00.000Z";
  async function inboxQueue(taskIds: string[], taskFields: Record<string, Record<string, unknown>> = {}, queued = taskIds) {
    const made = await hub.call("POST", "/__test/boards", {
      body: {
        user_id: ada.id,
        provider: "missive",
        boards: [
          {
            id: "inbox",
            name: "Support inbox",
            settings: { creatable: false },
            tasks: taskIds.map((id) => ({ id, title: `Mail ${id}`, created_at: early, updated_at: early, ...taskFields[id] })),
          },
        ],
      },
    });
    const conn = String(made.body.data.connection_id);
    expect((await call("PUT", `/api/connections/${conn}/boards/inbox/share`, ada, { workspace_id: space })).status).toBe(200);
    const queue = await makeQueue({ name: "Inbox", items: queued.map((id) => item(id, "inbox", conn)) });
    const seed = async (task: string, body: Record<string, unknown>) =>
      expect((await hub.call("PUT", `/__test/threads/${conn}/inbox/${task}`, { token: ada.token, body: { reply, ...body } })).status).toBe(204);
    const marks = async (who: Person) =>
      Object.fromEntries(
        (await list(who))
          .find((q: { id: number }) => q.id === queue.id)
          .items.map((i: { task_id: string; unopened?: boolean; wrote_back_at: string | null; task_at: string | null }) => [
            i.task_id,
            { unopened: i.unopened, wrote_back_at: i.wrote_back_at, task_at: i.task_at },
          ]),
      );
    return { conn, queue, seed, marks };
  }

  const T = (h: number) => `2026-03-01T${String(h).padStart(2, "0")}:00:00.000Z`;
  it.each([
    ["a customer's mail nobody opened", [customer("a", T(9))], null, { unopened: true, wrote_back_at: null, task_at: T(9) }],
    ["a mail opened after it came", [customer("a", T(9))], T(10), { unopened: false, wrote_back_at: null, task_at: T(9) }],
    ["a mail that came after the last opening", [customer("a", T(9)), customer("b", T(11))], T(10), { unopened: true, wrote_back_at: null, task_at: T(11) }],
    ["an answer of ours", [customer("a", T(9)), ours("b", T(10))], null, { unopened: false, wrote_back_at: null, task_at: T(10) }],
    [
      "the customer writing back after our answer",
      [customer("a", T(9)), ours("b", T(10)), customer("c", T(12))],
      null,
      { unopened: true, wrote_back_at: T(12), task_at: T(12) },
    ],
    ["a write-back opened since", [ours("b", T(10)), customer("c", T(12))], T(13), { unopened: false, wrote_back_at: T(12), task_at: T(12) }],
    ["a conversation we started, not answered", [ours("b", T(10))], null, { unopened: false, wrote_back_at: null, task_at: T(10) }],
  ])("marks %s for every viewer", async (_what, messages, openedAt, expected) => {
    const { seed, marks } = await inboxQueue(["c1"]);
    await seed("c1", { messages, opened_at: openedAt });
    expect((await marks(ada)).c1).toEqual(expected);
    expect((await marks(bo)).c1).toEqual(expected);
  });

  it("follows the conversation as it goes on: a reply or a draft opens it, a new mail from the customer is unopened again", async () => {
    const { conn, seed, marks } = await inboxQueue(["c1", "c2"]);
    await seed("c1", { messages: [customer("a", T(9))] });
    await seed("c2", { messages: [customer("a", T(9))] });
    const task = (id: string) => `/api/connections/${conn}/boards/inbox/tasks/${id}`;
    expect((await call("POST", `${task("c1")}/reply`, ada, { text: "On it.", send: true })).status).toBe(200);
    expect((await call("POST", `${task("c2")}/reply`, ada, { text: "Draft", send: false })).status).toBe(200);
    const after = await marks(bo);
    expect(after.c1).toMatchObject({ unopened: false, wrote_back_at: null });
    expect(after.c2).toMatchObject({ unopened: false, wrote_back_at: null, task_at: T(9) });
    const thread = (await call("GET", `${task("c1")}/thread`, ada)).body.data;
    const later = new Date(Date.parse(thread.messages[0].at) + 60_000).toISOString();
    await seed("c1", { messages: [...thread.messages, customer("z", later)], opened_at: thread.messages[0].at });
    expect((await marks(bo)).c1).toEqual({ unopened: true, wrote_back_at: later, task_at: later });
  });

  it("tells the space holding a conversation when it is answered or the customer writes, and no space that does not hold it", async () => {
    const { conn, seed } = await inboxQueue(["c1", "c2"], {}, ["c1"]);
    const publish = vi.spyOn(hub.hub.realtime, "publish");
    try {
      await seed("c1", { messages: [customer("a", T(9))] });
      expect((await call("POST", `/api/connections/${conn}/boards/inbox/tasks/c1/reply`, ada, { text: "Draft", send: false })).status).toBe(200);
      const told = publish.mock.calls.filter(([, event]) => event === "team.changed");
      expect(told).toHaveLength(2);
      for (const [users, , data] of told) {
        expect([...users].sort()).toEqual([ada.id, bo.id, cy.id].sort());
        expect(data).toEqual({ workspace_id: space });
      }
      publish.mockClear();
      await seed("c2", { messages: [customer("a", T(9))] });
      expect(publish.mock.calls.filter(([, event]) => event === "team.changed")).toEqual([]);
    } finally {
      publish.mockRestore();
    }
  });

  it("keeps the card's own mark for a conversation not held, and refuses an unreadable opening time", async () => {
    const { conn, marks } = await inboxQueue(["read", "unread"], { read: { unread: false }, unread: { unread: true } });
    expect(await marks(ada)).toMatchObject({ read: { unopened: false, wrote_back_at: null }, unread: { unopened: true, wrote_back_at: null } });
    const bad = await hub.call("PUT", `/__test/threads/${conn}/inbox/read`, { token: ada.token, body: { messages: [], reply, opened_at: "yesterday" } });
    expect(bad.status).toBe(422);
  });
});
