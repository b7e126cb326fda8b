// What the frame reads at boot, the queue and sprint, and the update feed, over real HTTP.
import { beforeEach, describe, expect, it } from "vitest";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let userId: number;
let native: string;
beforeEach(async () => {
  const made = await hub.register();
  token = made.token;
  userId = made.user.id;
  native = await boardWithCards(hub, userId, "b:1", ["a", "b", "k", "q"], "Inbox");
});

const item = (task: string) => ({ connection_id: native, board_id: "b:1", board_name: "Inbox", task_id: task, task_title: `Task ${task}` });

describe("boot reads", () => {
  it.each([
    ["/api/workspaces", { data: [] }],
    ["/api/me/notifications", { data: [], unread: 0 }],
    ["/api/me/queue", { data: [], run: null }],
    ["/api/me/sprint", { sprint: null }],
  ])("GET %s starts empty", async (path, expected) => {
    const answer = await hub.call("GET", path, { token });
    expect(answer.status).toBe(200);
    expect(answer.body).toEqual(expected);
  });

  it("lists one native connection for a new user", async () => {
    const { data } = (await hub.call("GET", "/api/connections", { token })).body;
    expect(data).toHaveLength(1);
    expect(data[0]).toMatchObject({ provider: "native", kinds: ["tasks"], status: "ok", last_error: null });
    expect(typeof data[0].id).toBe("string");
  });

  it("lists the providers it can connect, each with its fields", async () => {
    const { data } = (await hub.call("GET", "/api/providers", { token })).body;
    expect(data.map((p: { key: string; kinds: string[] }) => [p.key, p.kinds])).toEqual([
      ["clickup", ["tasks"]],
      ["trello", ["tasks"]],
      ["github", ["tasks"]],
      ["missive", ["tasks"]],
      ["stripe", ["billing"]],
      ["invoiceninja", ["billing"]],
      ["paymenter", ["billing"]],
    ]);
    for (const provider of data) {
      expect(provider.fields.length).toBeGreaterThan(0);
      expect(typeof provider.oauth).toBe("boolean");
    }
  });

  it("lists the spaces the user belongs to with their role", async () => {
    const userId = (await hub.call("GET", "/api/me", { token })).body.user.id;
    const ws = hub.hub.db.prepare("INSERT INTO workspaces (name, created_at) VALUES (?, ?)").run("Studio", "2026-01-01");
    hub.hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, 'owner')").run(ws.lastInsertRowid, userId);
    const { data } = (await hub.call("GET", "/api/workspaces", { token })).body;
    expect(data).toEqual([expect.objectContaining({ name: "Studio", role: "owner", member_count: 1, can_make_boards: true })]);
    expect(data[0].members).toBeUndefined();
  });

  it("marks listed notifications read, or all of them without ids", async () => {
    const userId = (await hub.call("GET", "/api/me", { token })).body.user.id;
    const add = hub.hub.db.prepare("INSERT INTO notifications (user_id, kind, title, created_at) VALUES (?, 'test', ?, '2026-01-01')");
    const first = Number(add.run(userId, "One").lastInsertRowid);
    add.run(userId, "Two");
    await hub.call("POST", "/api/me/notifications/read", { token, body: { ids: [first] } });
    expect((await hub.call("GET", "/api/me/notifications", { token })).body.unread).toBe(1);
    await hub.call("POST", "/api/me/notifications/read", { token, body: {} });
    expect((await hub.call("GET", "/api/me/notifications", { token })).body.unread).toBe(0);
  });
});

describe("queue and sprint", () => {
  it("stores the queue in order, keeping the first of a repeated card, and keeps it per user", async () => {
    const saved = await hub.call("PUT", "/api/me/queue", { token, body: { items: [item("a"), item("b"), item("a")] } });
    expect(saved.body.data.map((i: { task_id: string }) => i.task_id)).toEqual(["a", "b"]);
    expect((await hub.call("GET", "/api/me/queue", { token })).body.data).toHaveLength(2);
    const other = (await hub.register("bob@example.com")).token;
    expect((await hub.call("GET", "/api/me/queue", { token: other })).body.data).toEqual([]);
  });

  it("refuses a queue over 500 cards or of malformed items", async () => {
    const many = Array.from({ length: 501 }, (_, i) => item(String(i)));
    expect((await hub.call("PUT", "/api/me/queue", { token, body: { items: many } })).status).toBe(422);
    expect((await hub.call("PUT", "/api/me/queue", { token, body: { items: [{ title: "x" }] } })).status).toBe(422);
  });

  it("saves a queue already above 500 that does not grow, and refuses one that does", async () => {
    const stored = Array.from({ length: 510 }, (_, i) => item(String(i)));
    hub.hub.db
      .prepare("INSERT INTO queues (user_id, items) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET items = excluded.items")
      .run(userId, JSON.stringify(stored));
    const shorter = await hub.call("PUT", "/api/me/queue", { token, body: { items: stored.slice(0, 499) } });
    expect(shorter.status).toBe(200);
    expect(shorter.body.data).toHaveLength(499);
    const grown = await hub.call("PUT", "/api/me/queue", { token, body: { items: Array.from({ length: 501 }, (_, i) => item(`n${i}`)) } });
    expect(grown.status).toBe(422);
    expect((await hub.call("GET", "/api/me/queue", { token })).body.data).toHaveLength(499);
  });

  it("keeps the run next to the queue", async () => {
    const run = { started_at: "2026-01-01T09:00:00Z", taken: [item("a")], skipped: [] };
    expect((await hub.call("PUT", "/api/me/queue/run", { token, body: { run } })).body).toEqual({ run });
    await hub.call("PUT", "/api/me/queue", { token, body: { items: [item("b")] } });
    expect((await hub.call("GET", "/api/me/queue", { token })).body.run).toEqual(run);
    expect((await hub.call("PUT", "/api/me/queue/run", { token, body: { run: null } })).body).toEqual({ run: null });
  });

  it("starts and ends a sprint", async () => {
    const sprint = { started_at: 1, budget_minutes: 90, cards: [{ ...item("a"), allotted_minutes: null, state: "on" }], held: { queue: [], shared: [] } };
    expect((await hub.call("PUT", "/api/me/sprint", { token, body: { sprint } })).body).toEqual({ sprint });
    expect((await hub.call("GET", "/api/me/sprint", { token })).body).toEqual({ sprint });
    await hub.call("PUT", "/api/me/sprint", { token, body: { sprint: null } });
    expect((await hub.call("GET", "/api/me/sprint", { token })).body).toEqual({ sprint: null });
  });

  it.each([
    ["a card with an unknown state", { cards: [{ ...item("a"), allotted_minutes: null, state: "paused" }] }],
    [
      "two cards on",
      {
        cards: [
          { ...item("a"), allotted_minutes: null, state: "on" },
          { ...item("b"), allotted_minutes: null, state: "on" },
        ],
      },
    ],
    ["a card without its task", { cards: [{ connection_id: "1", board_id: "b", allotted_minutes: null, state: "on" }] }],
    ["a budget in part minutes", { budget_minutes: 1.5 }],
    ["no start", { started_at: "soon" }],
    ["a held card without its place", { held: { queue: [{ item: item("q") }], shared: [] } }],
    ["held lists missing", { held: { queue: [] } }],
  ])("refuses a sprint with %s and keeps the one it had", async (_name, change) => {
    const kept = {
      started_at: 1,
      budget_minutes: null,
      cards: [{ ...item("k"), allotted_minutes: 25, state: "on" }],
      held: { queue: [{ item: item("q"), index: 2 }], shared: [] },
    };
    await hub.call("PUT", "/api/me/sprint", { token, body: { sprint: kept } });
    const refused = await hub.call("PUT", "/api/me/sprint", { token, body: { sprint: { ...kept, ...change } } });
    expect(refused.status).toBe(422);
    expect(typeof refused.body.errors.sprint[0]).toBe("string");
    expect((await hub.call("GET", "/api/me/sprint", { token })).body).toEqual({ sprint: kept });
  });
});

describe("update feed", () => {
  it("answers no update, without a token", async () => {
    const answer = await hub.call("GET", "/api/releases/desktop/linux/x86_64/0.18.3");
    expect(answer.status).toBe(204);
  });
});
