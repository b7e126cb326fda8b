// Nobody writes to a card out of their reach, over real HTTP: an outsider, a member removed from the
// space and a member without the board (it is kept to a team they are not in) each get 404 for every
// write that names a card on the owner's quoted, linked, shared job board, and nothing is stored or
// sent: no session, queue, sprint, request, shared queue item, dashboard, token or preset appears, the
// card and the job's figures stay as they were, and the board's webhooks hear nothing. A member who
// has the board is taken on the same writes; a session stored while it could be started goes on
// working for its owner after they leave.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();

// A loopback receiver for the board's webhooks.
let received: string[] = [];
const receiver: Server = createServer((req, res) => {
  let body = "";
  req.on("data", (c) => (body += c));
  req.on("end", () => {
    received.push(JSON.parse(body).event);
    res.writeHead(200).end();
  });
});
await new Promise<void>((r) => receiver.listen(0, "127.0.0.1", () => r()));
afterAll(
  () =>
    new Promise<void>((r) => {
      receiver.closeAllConnections();
      receiver.close(() => r());
    }),
);

type Person = { id: number; token: string };
type Who = "outsider" | "removed" | "without";
let ada: Person;
let bo: Person;
const people: Record<Who, Person> = {} as Record<Who, Person>;
let space: number;
let native: string;
let queueId: number;
const boardId = "kitchen";
const B = () => `/api/connections/${native}/boards/${boardId}`;
const card = (task = "s1") => ({ connection_id: native, board_id: boardId, board_name: "Kitchen job", task_id: task, task_title: "Strip" });
const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);

const as = (p: Person) => (method: string, path: string, body?: unknown) => hub.call(method, path, { token: p.token, body });

beforeEach(async () => {
  received = [];
  const seeded = await hub.call("POST", "/__test/seed", {
    body: { users: ["Ada", "Bo", "Cy", "Rex", "Out"].map((name) => ({ email: `${name.toLowerCase()}@x.io`, password: "pw-123456", name })) },
  });
  const [a, b, c, r, o] = seeded.body.users as Person[];
  ada = a;
  bo = b;
  Object.assign(people, { without: c, removed: r, outsider: o });
  const owner = as(ada);

  const made = (await owner("POST", "/api/workspaces", { name: "Studio" })).body.data;
  space = made.id;
  for (const p of [bo, c, r]) expect((await as(p)("POST", "/api/workspaces/join", { code: made.join_code })).status).toBe(200);
  await owner("PATCH", `/api/workspaces/${space}`, { member_requests: true });

  native = await boardWithCards(hub, ada.id, boardId, ["s1", "s2", "s3"], "Kitchen job");
  const billing = (await owner("POST", "/__test/billing/connections", { provider: "stripe" })).body.data;
  await owner("PUT", `${B()}/link`, {
    billing_connection_id: billing.id,
    client_id: billing.clients[0].id,
    client_name: billing.clients[0].name,
    hourly_rate: 80,
    currency: "GBP",
  });
  expect((await owner("POST", `${B()}/job`, { quote: 500 })).status).toBe(201);
  expect((await owner("PUT", `${B()}/share`, { workspace_id: space })).status).toBe(200);
  // The board is for the crew only: Cy, a plain member outside it, does not have it.
  const crew = (await owner("POST", `/api/workspaces/${space}/teams`, { name: "Crew", member_ids: [ada.id, bo.id, r.id] })).body.data;
  expect((await owner("PUT", `/api/workspaces/${space}/board-teams`, { provider: "native", board_id: boardId, team_ids: [crew.id] })).status).toBe(200);
  expect((await owner("DELETE", `/api/workspaces/${space}/members/${r.id}`)).status).toBe(204);

  const token = (await owner("POST", "/api/api-tokens", { name: "Shop", board_id: boardId, scopes: ["time"] })).body.data;
  const port = (receiver.address() as AddressInfo).port;
  expect(
    (await owner("POST", `/api/api-tokens/${token.id}/webhooks`, { url: `http://127.0.0.1:${port}/hook`, events: ["task.completed", "time.logged"] })).status,
  ).toBe(201);
  queueId = (await owner("POST", `/api/workspaces/${space}/queues`, { name: "Support", open: true })).body.data.id;
});

/** What each write could change, read back: the owner's board, job, space and tokens, and the writer's own records. */
async function world(p: Person) {
  const owner = as(ada);
  const own = as(p);
  const reads = await Promise.all([
    owner("GET", `${B()}/job`),
    owner("GET", `${B()}/tasks`),
    owner("GET", `/api/workspaces/${space}/queues`),
    owner("GET", `/api/workspaces/${space}/requests?box=inbox`),
    owner("GET", "/api/api-tokens"),
    owner("GET", "/api/presets"),
    own("GET", "/api/sessions"),
    own("GET", "/api/sessions/active"),
    own("GET", "/api/me/queue"),
    own("GET", "/api/me/sprint"),
    own("GET", "/api/dashboards"),
    own("GET", "/api/api-tokens"),
    own("GET", "/api/presets"),
  ]);
  await hub.call("POST", "/__test/webhooks/settle");
  return { reads: reads.map((r) => [r.status, r.body]), webhooks: [...received] };
}

type Write = {
  name: string;
  /** What the member who has the board gets for the same write. */
  member: number;
  /** Made by the writer before the write, when it needs something of their own to act on. */
  prep?: (p: Person) => Promise<Record<string, unknown>>;
  write: (p: Person, prepared: Record<string, unknown>) => Promise<{ status: number; body: { message?: string } }>;
};

const writes: Write[] = [
  { name: "start a timer on the card", member: 201, write: (p) => as(p)("POST", "/api/sessions", { ...card(), mode: "open", at: T0 }) },
  {
    name: "switch a running timer onto the card",
    member: 200,
    prep: async (p) => ({ id: (await as(p)("POST", "/api/sessions", { task_title: "Email", at: T0 })).body.data.id }),
    write: (p, { id }) => as(p)("POST", `/api/sessions/${id}/switch`, { ...card(), at: T0 + 60_000 }),
  },
  {
    name: "move a stopped entry onto the card",
    member: 200,
    prep: async (p) => ({ id: (await as(p)("POST", "/__test/sessions", { sessions: [{ started_at: T0, ended_at: T0 + 1_800_000 }] })).body.data.ids[0] }),
    write: (p, { id }) => as(p)("PATCH", `/api/sessions/${id}`, { task: card() }),
  },
  { name: "queue the card", member: 200, write: (p) => as(p)("PUT", "/api/me/queue", { items: [card()] }) },
  {
    name: "put the card in the queue's run",
    member: 200,
    write: (p) => as(p)("PUT", "/api/me/queue/run", { run: { started_at: "2026-03-02T09:00:00Z", taken: [card()], skipped: [] } }),
  },
  {
    name: "put the card in a sprint",
    member: 200,
    write: (p) =>
      as(p)("PUT", "/api/me/sprint", {
        sprint: { started_at: T0, budget_minutes: null, cards: [{ ...card(), allotted_minutes: null, state: "on" }], held: { queue: [], shared: [] } },
      }),
  },
  {
    name: "ask a teammate to pick up the card",
    member: 201,
    write: (p) => as(p)("POST", `/api/workspaces/${space}/requests`, { to_user_id: ada.id, board_id: boardId, task_id: "s1" }),
  },
  {
    name: "line the card up in a queue of requests",
    member: 201,
    write: (p) => as(p)("POST", `/api/workspaces/${space}/requests`, { to_user_id: ada.id, tasks: [{ board_id: boardId, task_id: "s2" }] }),
  },
  { name: "add the card to a shared queue", member: 200, write: (p) => as(p)("POST", `/api/queues/${queueId}/items`, { items: [card()] }) },
  {
    name: "make a shared queue holding the card",
    member: 201,
    write: (p) => as(p)("POST", `/api/workspaces/${space}/queues`, { name: "Mine", open: true, items: [card()] }),
  },
  {
    name: "make a shared queue following the board's column",
    member: 201,
    write: (p) =>
      as(p)("POST", `/api/workspaces/${space}/queues`, {
        name: "Mine",
        open: true,
        follow: { connection_id: native, board_id: boardId, column_ids: ["todo"], column_name: "To do" },
      }),
  },
  {
    name: "save a dashboard over the board",
    member: 201,
    write: (p) => as(p)("POST", "/api/dashboards", { name: "Kitchen", filter: { boards: [{ connection_id: native, board_id: boardId }] } }),
  },
  { name: "change the card", member: 200, write: (p) => as(p)("PATCH", `${B()}/tasks/s1`, { title: "Mine now" }) },
  { name: "complete the card", member: 200, write: (p) => as(p)("POST", `${B()}/tasks/s1/complete`) },
  { name: "add a card to the board", member: 201, write: (p) => as(p)("POST", `${B()}/tasks`, { title: "Extra" }) },
  { name: "comment on the card", member: 201, write: (p) => as(p)("POST", `${B()}/tasks/s1/comments`, { body: "Hello" }) },
  { name: "price the card on the job", member: 403, write: (p) => as(p)("PATCH", `${B()}/job/tasks/s1`, { kind: "fixed", amount: 50 }) },
  { name: "change the job", member: 403, write: (p) => as(p)("PATCH", `${B()}/job`, { chained: true }) },
  { name: "invoice the job", member: 403, write: (p) => as(p)("POST", `${B()}/job/invoice`) },
  {
    name: "make a preset of the board",
    member: 201,
    write: (p) => as(p)("POST", "/api/presets/from-board", { connection_id: native, board_id: boardId, name: "Kitchens" }),
  },
  { name: "make a token for the board", member: 201, write: (p) => as(p)("POST", "/api/api-tokens", { name: "Mine", board_id: boardId, scopes: ["time"] }) },
];

const cases = (["outsider", "removed", "without"] as Who[]).flatMap((who) => writes.map((w) => [w.name, who, w] as const));

describe("a write naming a card out of reach", () => {
  it.each(cases)("%s, by %s: 404, and nothing is stored or sent", async (_name, who, w) => {
    const p = people[who];
    const prepared = w.prep ? await w.prep(p) : {};
    const before = await world(p);
    const answer = await w.write(p, prepared);
    expect(answer.status).toBe(404);
    expect(await world(p)).toEqual(before);
    expect(received).toEqual([]);
  });
});

describe("the same writes by a member who has the board", () => {
  it.each(writes.map((w) => [w.name, w] as const))("%s is taken as the space allows", async (_name, w) => {
    const prepared = w.prep ? await w.prep(bo) : {};
    expect((await w.write(bo, prepared)).status).toBe(w.member);
  });

  it("moves the job's figures and tells the board's webhooks when they log time on it", async () => {
    const figures = async () => (await as(ada)("GET", `${B()}/job`)).body.data.totals.actual_seconds;
    expect(await figures()).toBe(0);
    const started = (await as(bo)("POST", "/api/sessions", { ...card(), mode: "open", at: T0 })).body.data;
    expect((await as(bo)("POST", `/api/sessions/${started.id}/events`, { type: "stop", at: T0 + 20 * 60_000 })).status).toBe(200);
    await hub.call("POST", "/__test/webhooks/settle");
    expect(received).toEqual(["time.logged"]);
    expect(await figures()).toBe(20 * 60);
  });
});

/** Rex, removed in the setup, joins the space and the crew again (until a case removes him once more). */
async function backInTheCrew(): Promise<Person> {
  const rex = people.removed;
  const code = (await as(ada)("GET", `/api/workspaces/${space}`)).body.data.join_code;
  expect((await as(rex)("POST", "/api/workspaces/join", { code })).status).toBe(200);
  const crew = (await as(ada)("GET", `/api/workspaces/${space}/teams`)).body.data[0];
  await as(ada)("PATCH", `/api/workspaces/${space}/teams/${crew.id}`, { member_ids: [ada.id, bo.id, rex.id] });
  return rex;
}

describe("a session stored while its card could be reached", () => {
  async function startedThenRemoved() {
    // Back in the space and the crew, Rex starts on the card; then the owner removes him.
    const rex = await backInTheCrew();
    const started = await as(rex)("POST", "/api/sessions", { ...card(), mode: "open", at: T0 });
    expect(started.status).toBe(201);
    expect((await as(ada)("DELETE", `/api/workspaces/${space}/members/${rex.id}`)).status).toBe(204);
    return { rex, id: started.body.data.id as number };
  }

  it("goes on working for its owner: a note, a pause and a stop", async () => {
    const { rex, id } = await startedThenRemoved();
    expect((await as(rex)("PATCH", `/api/sessions/${id}`, { description: "Stripping" })).status).toBe(200);
    expect((await as(rex)("POST", `/api/sessions/${id}/events`, { type: "pause", at: T0 + 5 * 60_000 })).status).toBe(200);
    expect((await as(rex)("POST", `/api/sessions/${id}/events`, { type: "resume", at: T0 + 6 * 60_000 })).status).toBe(200);
    const stopped = await as(rex)("POST", `/api/sessions/${id}/events`, { type: "stop", at: T0 + 30 * 60_000 });
    expect(stopped.status).toBe(200);
    expect(stopped.body.data).toMatchObject({ description: "Stripping", ended_at: T0 + 30 * 60_000 });
    expect((await as(rex)("GET", `/api/sessions/${id}`)).body.data.status).not.toBe("running");
    // But no new one starts on the card.
    expect((await as(rex)("POST", "/api/sessions", { ...card("s2"), mode: "open", at: T0 + 40 * 60_000 })).status).toBe(404);
  });

  it('ends with "next" as a plain stop: the card stays where it is and nothing starts on the board', async () => {
    const { rex, id } = await startedThenRemoved();
    const tasksBefore = (await as(ada)("GET", `${B()}/tasks`)).body.data;
    const next = await as(rex)("POST", `/api/sessions/${id}/next`, { at: T0 + 30 * 60_000 });
    expect(next.status).toBe(200);
    expect(next.body).toMatchObject({ data: null, job_done: false });
    expect(next.body.finished.map((s: { id: number }) => s.id)).toEqual([id]);
    expect((await as(ada)("GET", `${B()}/tasks`)).body.data).toEqual(tasksBefore);
    expect((await as(rex)("GET", "/api/sessions/active")).body.data).toBeNull();
  });
});

describe("a removed member's old time on the board", () => {
  // Bo (who reaches the board) and Rex each log half an hour on an hourly extra of the owner's job,
  // waiting to bill; then Rex is removed from the space. His entry stays his, but its time and money
  // count on the board only while he reaches it.
  const extra = "s2";
  async function loggedThenRemoved() {
    const rex = await backInTheCrew();
    expect((await as(ada)("PATCH", `${B()}/job/tasks/${extra}`, { kind: "hourly", needs_ok: false })).status).toBe(200);
    const logged: Record<string, number> = {};
    for (const [name, p, at] of [
      ["rex", rex, T0],
      ["bo", bo, T0 + 3_600_000],
    ] as const) {
      const started = (await as(p)("POST", "/api/sessions", { ...card(extra), mode: "open", at })).body.data;
      const stopped = await as(p)("POST", `/api/sessions/${started.id}/events`, { type: "stop", at: at + 30 * 60_000 });
      expect(stopped.body.data.status).toBe("unbilled");
      logged[name] = started.id;
    }
    expect((await as(ada)("GET", `${B()}/job`)).body.data.totals.actual_seconds).toBe(60 * 60);
    expect((await as(ada)("DELETE", `/api/workspaces/${space}/members/${rex.id}`)).status).toBe(204);
    return { rex, rexEntry: logged.rex!, boEntry: logged.bo! };
  }

  const ownerView = async () => {
    const job = (await as(ada)("GET", `${B()}/job`)).body.data;
    return { totals: job.totals, invoice: job.invoice, steps: job.steps };
  };

  const edits: [string, () => Record<string, unknown>][] = [
    ["keeps it as time only", () => ({ status: "tracked" })],
    ["starts it 200 hours earlier", () => ({ started_at: T0 - 200 * 3_600_000 })],
    ["ends it 200 hours later", () => ({ ended_at: T0 + 200 * 3_600_000 })],
    ["gives it 600 billable minutes", () => ({ billable_minutes: 600 })],
    ["decides its idle time", () => ({ idle_decision: "kept" })],
    ["moves it to another card of the board", () => ({ task: card("s3") })],
  ];

  it.each(edits)("an edit that %s: 404 for him, nothing of his entry or the owner's job changes", async (_name, patch) => {
    const { rex, rexEntry } = await loggedThenRemoved();
    const before = { entry: (await as(rex)("GET", `/api/sessions/${rexEntry}`)).body.data, job: await ownerView() };
    const answer = await as(rex)("PATCH", `/api/sessions/${rexEntry}`, patch());
    expect(answer.status).toBe(404);
    expect({ entry: (await as(rex)("GET", `/api/sessions/${rexEntry}`)).body.data, job: await ownerView() }).toEqual(before);
  });

  it.each(edits)("the same edit by a member who reaches the board (%s) is taken", async (_name, patch) => {
    const { boEntry } = await loggedThenRemoved();
    const answer = await as(bo)("PATCH", `/api/sessions/${boEntry}`, patch());
    expect(answer.status).toBe(200);
  });

  it("his note and its privacy stay his to change", async () => {
    const { rex, rexEntry } = await loggedThenRemoved();
    expect((await as(rex)("PATCH", `/api/sessions/${rexEntry}`, { description: "Stripped the walls", private: true })).status).toBe(200);
  });

  it("counts only the time of those who may log on the board: the job, the card's time and the invoice leave his out", async () => {
    const { rex, rexEntry, boEntry } = await loggedThenRemoved();
    const job = await ownerView();
    expect(job.totals.actual_seconds).toBe(30 * 60);
    expect(job.steps.find((s: { task_id: string }) => s.task_id === extra).actual_seconds).toBe(30 * 60);
    // 30 min at the board's £80 an hour: Bo's half hour only.
    expect(job.invoice.pending.hourly).toBe(40);
    const time = (await as(ada)("GET", `${B()}/tasks/${extra}/time`)).body.data;
    expect(time.sessions.map((s: { id: number }) => s.id)).toEqual([boEntry]);
    const invoiced = await as(ada)("POST", `${B()}/job/invoice`);
    expect(invoiced.status).toBe(200);
    expect(invoiced.body.data.sessions.map((s: { session_id: number; ok: boolean }) => [s.session_id, s.ok])).toEqual([[boEntry, true]]);
    // His entry is still his, waiting in his own Ledger.
    expect((await as(rex)("GET", `/api/sessions/${rexEntry}`)).body.data.status).toBe("unbilled");
  });
});
