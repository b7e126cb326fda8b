// API tokens and webhooks over real HTTP: what a personal key and a board token may reach, revoking,
// and webhooks delivered to a loopback receiver, signed, retried and switched off.
import { createHmac } from "node:crypto";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeEach, describe, expect, it } from "vitest";
import { answerHeadBytes, settleDeliveries, setWebhookTiming } from "../src/integrations/apiTokens.ts";
import { setNameResolver, targetTexts } from "../src/integrations/webhookTargets.ts";
import { hubForFile, testHub } from "./helpers.ts";

const hub = await hubForFile();

type Received = { headers: Record<string, string | string[] | undefined>; body: string };
let received: Received[] = [];
/** What the receiver answers next, one per delivery; then 200. "endless": that status, then a body that never ends. */
let answers: Array<number | "reset" | "stall" | { endless: number }> = [];
/** For each endless answer: how many bytes it wrote before the hub closed the connection. */
let endlessWritten: Promise<number>[] = [];
const receiver: Server = createServer((req, res) => {
  let body = "";
  req.on("data", (c) => (body += c));
  req.on("end", () => {
    received.push({ headers: req.headers, body });
    const next = answers.shift() ?? 200;
    if (next === "reset") req.socket.destroy();
    else if (next === "stall") return;
    else if (typeof next === "object") endlessWritten.push(streamForever(res, next.endless));
    else res.writeHead(next).end();
  });
});

/** Writes a body of 64 KB pieces for as long as the other side reads; answers what was written once it hangs up. */
function streamForever(res: import("node:http").ServerResponse, status: number): Promise<number> {
  return new Promise((resolve) => {
    const piece = Buffer.alloc(64 * 1024, 120);
    let written = 0;
    let open = true;
    res.on("close", () => {
      open = false;
      resolve(written);
    });
    res.writeHead(status, { "content-type": "text/plain" });
    const pump = () => {
      while (open && res.write(piece)) written += piece.length;
      if (open) {
        written += piece.length;
        res.once("drain", pump);
      }
    };
    pump();
  });
}
await new Promise<void>((r) => receiver.listen(0, "127.0.0.1", () => r()));
const receiverUrl = `http://127.0.0.1:${(receiver.address() as AddressInfo).port}/hook`;
afterAll(
  () =>
    new Promise<void>((r) => {
      receiver.closeAllConnections();
      receiver.close(() => r());
    }),
);

/**
 * The limit of a try meant to be answered. The hub, the receiver and these tests share one event loop: on
 * a busy machine it can stand still for longer than a short limit between sending a try and reading its
 * answer, and the hub then takes the answer it has not read yet for none and tries again. A try that does
 * come back ends the wait at once, so this costs nothing; only a receiver meant to stall gets a short one.
 */
const answeredLimit = 10_000;
const stalledLimit = 300;
const timing = (body: { backoff_ms?: number[]; timeout_ms?: number; off_after?: number }) => hub.call("PUT", "/__test/webhooks/timing", { body });

beforeEach(async () => {
  received = [];
  answers = [];
  endlessWritten = [];
  await timing({ backoff_ms: [10, 20], timeout_ms: answeredLimit, off_after: 5 });
});

async function setup() {
  const { token } = await hub.register();
  const native = (await hub.call("GET", "/api/connections", { token })).body.data.find((c: { provider: string }) => c.provider === "native");
  const board = (await hub.call("POST", `/api/connections/${native.id}/boards`, { token, body: { name: "Shop orders" } })).body.data;
  const other = (await hub.call("POST", `/api/connections/${native.id}/boards`, { token, body: { name: "Private" } })).body.data;
  const tasks = `/api/connections/${native.id}/boards/${board.id}/tasks`;
  return { token, native, board, other, tasks, otherTasks: `/api/connections/${native.id}/boards/${other.id}/tasks` };
}
const make = (token: string, body: unknown) => hub.call("POST", "/api/api-tokens", { token, body });
const settle = () => hub.call("POST", "/__test/webhooks/settle");

describe("tokens", () => {
  it("keeps only the token's SHA-256, answers the token once, and marks it used", async () => {
    const { token } = await setup();
    const made = await make(token, { name: "Claude Code", kind: "personal", access: "read" });
    expect(made.status).toBe(201);
    expect(made.body.token).toMatch(/^vt_/);
    expect(made.body.data).toMatchObject({ name: "Claude Code", kind: "personal", scopes: ["read"], prefix: made.body.token.slice(0, 8), last_used_at: null });
    const stored = JSON.stringify(hub.hub.db.prepare("SELECT * FROM api_tokens").all());
    expect(stored).not.toContain(made.body.token);
    const list = await hub.call("GET", "/api/api-tokens", { token });
    expect(JSON.stringify(list.body)).not.toContain(made.body.token);
    await hub.call("GET", "/api/boards", { token: made.body.token });
    expect((await hub.call("GET", "/api/api-tokens", { token })).body.data[0].last_used_at).not.toBeNull();
  });

  it("a revoked token is refused with 401", async () => {
    const { token } = await setup();
    const made = await make(token, { name: "Script", kind: "personal", access: "read" });
    expect((await hub.call("GET", "/api/boards", { token: made.body.token })).status).toBe(200);
    expect((await hub.call("DELETE", `/api/api-tokens/${made.body.data.id}`, { token })).status).toBe(204);
    expect((await hub.call("GET", "/api/boards", { token: made.body.token })).status).toBe(401);
  });

  it.each([
    ["reads boards and cards", "read", "GET", "tasks", 200],
    ["is refused sessions", "write", "GET", "/api/sessions", 403],
    ["is refused starting a timer", "write", "POST", "/api/sessions", 403],
    ["is refused the time report", "write", "GET", "/api/me/time", 403],
    ["is refused billing", "write", "POST", "/api/billing/send", 403],
    ["is refused making more tokens", "write", "POST", "/api/api-tokens", 403],
    ["without write access is refused adding a card", "read", "POST", "tasks", 403],
    ["with write access adds a card", "write", "POST", "tasks", 201],
  ])("a personal key %s", async (_name, access, method, path, status) => {
    const { token, tasks } = await setup();
    const key = (await make(token, { name: "Key", kind: "personal", access })).body.token;
    const answer = await hub.call(method, path === "tasks" ? tasks : path, {
      token: key,
      body: method === "POST" ? { title: "From a key", session_ids: [] } : undefined,
    });
    expect(answer.status).toBe(status);
  });

  it("a board token reaches its own board's cards, marked as its own, and nothing else without its scopes", async () => {
    const { token, board, tasks, otherTasks } = await setup();
    const made = await make(token, { name: "Shopify", board_id: board.id, scopes: [] });
    expect(made.body.data).toMatchObject({ kind: "board", board: { name: "Shop orders" }, scopes: [] });
    const key = made.body.token;
    const card = await hub.call("POST", tasks, { token: key, body: { title: "Order #1001" } });
    expect(card.status).toBe(201);
    const listed = (await hub.call("GET", tasks, { token })).body.data.find((t: { title: string }) => t.title === "Order #1001");
    expect(listed.source).toBe("Shopify");
    expect((await hub.call("GET", otherTasks, { token: key })).status).toBe(403);
    expect((await hub.call("GET", "/api/boards", { token: key })).status).toBe(403);
    expect((await hub.call("GET", "/api/me/time", { token: key })).status).toBe(403);
    const timed = (await make(token, { name: "Quote", board_id: board.id, scopes: ["time", "presets"] })).body;
    expect(timed.data.scopes).toEqual(["time", "presets"]);
    expect((await hub.call("GET", "/api/presets", { token: timed.token })).status).not.toBe(403);
  });

  it("a board token with the time scope reads the time on its own board only, never the rest of its maker's", async () => {
    const { token, native, board, other } = await setup();
    const day = Date.UTC(2026, 2, 2, 9, 0, 0);
    const seeded = await hub.call("POST", "/__test/sessions", {
      token,
      body: {
        sessions: [
          { started_at: day, ended_at: day + 20 * 60_000, connection_id: native.id, board_id: board.id, board_name: "Shop orders" },
          { started_at: day + 3_600_000, ended_at: day + 3_600_000 + 45 * 60_000, connection_id: native.id, board_id: other.id, board_name: "Private" },
          { started_at: day + 86_400_000, ended_at: day + 86_400_000 + 30 * 60_000 },
        ],
      },
    });
    expect(seeded.status).toBe(201);
    const key = (await make(token, { name: "Quote", board_id: board.id, scopes: ["time"] })).body.token;
    const mine = (await hub.call("GET", "/api/me/time?tz=UTC&by=board", { token })).body.data.buckets;
    expect(mine.map((b: { key: string; worked_seconds: number }) => [b.key, b.worked_seconds])).toEqual([
      ["2026-03-03", 1800],
      ["2026-03-02", 3900],
    ]);
    const seen = await hub.call("GET", "/api/me/time?tz=UTC&by=board", { token: key });
    expect(seen.status).toBe(200);
    expect(seen.body.data.buckets).toEqual([
      { key: "2026-03-02", worked_seconds: 1200, entries: 1, boards: [{ connection_id: String(native.id), board_id: board.id }] },
    ]);
  });

  it.each([
    ["a name over 80 characters", { name: "n".repeat(81), kind: "personal", access: "read" }, "name"],
    ["a blank name", { name: "  ", kind: "personal", access: "read" }, "name"],
    ["an unknown access", { name: "K", kind: "personal", access: "admin" }, "access"],
    ["no board", { name: "K", board_id: "", scopes: [] }, "board_id"],
    ["an unknown scope", { name: "K", board_id: "BOARD", scopes: ["money"] }, "scopes"],
  ])("refuses %s with a 422", async (_name, body, key) => {
    const { token, board } = await setup();
    const answer = await make(token, { ...body, ...((body as { board_id?: string }).board_id === "BOARD" ? { board_id: board.id } : {}) });
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([key]);
  });

  it("answers a board out of reach as one that does not exist, and makes no token", async () => {
    const { token } = await setup();
    const other = await hub.register("bo@example.com");
    const theirs = (await hub.call("GET", "/api/connections", { token: other.token })).body.data[0].id;
    const board = (await hub.call("POST", `/api/connections/${theirs}/boards`, { token: other.token, body: { name: "Theirs" } })).body.data;
    for (const boardId of ["nope", board.id]) {
      const answer = await make(token, { name: "K", board_id: boardId, scopes: ["time"] });
      expect(answer.status).toBe(404);
      expect(answer.body.message).toBe("That board doesn't exist.");
    }
    expect((await hub.call("GET", "/api/api-tokens", { token })).body.data).toEqual([]);
  });
});

describe("webhooks", () => {
  async function hooked(events = ["task.completed"], scopes: string[] = []) {
    const s = await setup();
    const made = (await make(s.token, { name: "Shopify", board_id: s.board.id, scopes })).body;
    const hook = await hub.call("POST", `/api/api-tokens/${made.data.id}/webhooks`, { token: s.token, body: { url: receiverUrl, events } });
    expect(hook.status).toBe(201);
    const card = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #7" } })).body.data;
    return { ...s, tokenId: made.data.id, secret: hook.body.secret as string, hookId: hook.body.data.id as number, card };
  }
  const complete = (s: { token: string; tasks: string }, id: string) => hub.call("POST", `${s.tasks}/${id}/complete`, { token: s.token });
  const hookState = async (token: string) => (await hub.call("GET", "/api/api-tokens", { token })).body.data[0].webhooks[0];

  it("posts a completed card signed over the timestamp and body with the secret shown once", async () => {
    const s = await hooked();
    expect(JSON.stringify((await hub.call("GET", "/api/api-tokens", { token: s.token })).body)).not.toContain(s.secret);
    expect((await complete(s, s.card.id)).status).toBe(200);
    await settle();
    expect(received).toHaveLength(1);
    const { headers, body } = received[0]!;
    const expected = `sha256=${createHmac("sha256", s.secret).update(`${headers["x-vantle-timestamp"]}.${body}`).digest("hex")}`;
    expect(headers["x-vantle-signature"]).toBe(expected);
    expect(JSON.parse(body)).toMatchObject({ event: "task.completed", data: { task: { id: s.card.id, title: "Order #7" } } });
    expect((await hookState(s.token)).last_delivered_at).not.toBeNull();
  });

  it("tells of a completed card without its price: a receiver reads no money", async () => {
    const s = await hooked();
    expect((await hub.call("POST", `${s.tasks.replace(/\/tasks$/, "")}/job`, { token: s.token, body: { quote: 300 } })).status).toBe(201);
    expect(
      (await hub.call("PATCH", `${s.tasks.replace(/\/tasks$/, "")}/job/tasks/${s.card.id}`, { token: s.token, body: { kind: "fixed", amount: 45 } })).status,
    ).toBe(200);
    await complete(s, s.card.id);
    await settle();
    expect(JSON.parse(received[0]!.body).data.task.billing).toMatchObject({ kind: "fixed", amount: null });
  });

  it("retries after a 500 and counts the later success", async () => {
    const s = await hooked();
    answers = [500];
    await complete(s, s.card.id);
    await settle();
    expect(received).toHaveLength(2);
    expect(await hookState(s.token)).toMatchObject({ disabled_at: null, last_error: null });
  });

  it.each([
    ["answers 500", 500, "The receiver answered 500."],
    ["resets the connection", "reset" as const, "The receiver couldn’t be reached."],
    ["stalls", "stall" as const, "The receiver didn’t answer in 5 seconds."],
  ])("a receiver that %s fails each try, is switched off after five, and can be turned on again", async (_name, answer, error) => {
    const s = await hooked();
    answers = Array(5).fill(answer);
    if (answer === "stall") await timing({ timeout_ms: stalledLimit });
    await complete(s, s.card.id);
    await settle();
    const second = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #8" } })).body.data;
    await complete(s, second.id);
    await settle();
    expect(received).toHaveLength(5);
    expect(await hookState(s.token)).toMatchObject({ disabled_at: expect.any(String), last_error: error });
    const third = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #9" } })).body.data;
    await complete(s, third.id);
    await settle();
    expect(received).toHaveLength(5);
    expect((await hub.call("POST", `/api/api-webhooks/${s.hookId}/enable`, { token: s.token })).body.data.disabled_at).toBeNull();
    // The receiver answers again: its try gets the limit of a try meant to be answered.
    await timing({ timeout_ms: answeredLimit });
    const fourth = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #10" } })).body.data;
    await complete(s, fourth.id);
    await settle();
    expect(received).toHaveLength(6);
  });

  it.each([
    ["takes a 200 whose body never ends as delivered", 200, null],
    ["counts a 500 whose body never ends as a failure", 500, "The receiver answered 500."],
  ])("reads only the head of a receiver's answer: %s", async (_name, status, error) => {
    // Long enough that only the hub hanging up can end the try.
    await timing({ backoff_ms: [], timeout_ms: 600_000 });
    const s = await hooked();
    answers = [{ endless: status }];
    await complete(s, s.card.id);
    await settle();
    expect(received).toHaveLength(1);
    expect(endlessWritten).toHaveLength(1);
    // The receiver was cut off while it still had more to send.
    expect(await endlessWritten[0]).toBeGreaterThanOrEqual(answerHeadBytes);
    const state = await hookState(s.token);
    expect(state.last_error).toBe(error);
    if (error === null) expect(state.last_delivered_at).not.toBeNull();
    else expect(state.last_delivered_at).toBeNull();
  });

  it("delivers to a name only where it resolves at that moment, and a test hub keeps loopback receivers", async () => {
    const port = new URL(receiverUrl).port;
    let points = "127.0.0.1";
    setNameResolver(hub.hub, async (host) => (host === "orders.example" ? [points] : []));
    try {
      const s = await setup();
      const made = (await make(s.token, { name: "Shopify", board_id: s.board.id, scopes: [] })).body;
      const hook = await hub.call("POST", `/api/api-tokens/${made.data.id}/webhooks`, {
        token: s.token,
        body: { url: `http://orders.example:${port}/hook`, events: ["task.completed"] },
      });
      expect(hook.status).toBe(201);
      const card = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #1" } })).body.data;
      await complete(s, card.id);
      await settle();
      expect(received).toHaveLength(1);
      expect(received[0]!.headers.host).toBe(`orders.example:${port}`);
      // The name now leads into a private network: the next delivery goes nowhere.
      points = "10.20.30.40";
      const second = (await hub.call("POST", s.tasks, { token: s.token, body: { title: "Order #2" } })).body.data;
      await complete(s, second.id);
      await settle();
      expect(received).toHaveLength(1);
      expect((await hookState(s.token)).last_error).toBe(targetTexts.refusedAtDelivery);
    } finally {
      setNameResolver(hub.hub, null);
    }
  });

  it("tells when time is logged on the board, for a token that may read its time", async () => {
    const s = await hooked(["time.logged"], ["time"]);
    const started = await hub.call("POST", "/api/sessions", {
      token: s.token,
      body: { connection_id: s.native.id, board_id: s.board.id, board_name: "Shop orders", task_id: s.card.id, task_title: "Order #7", mode: "open" },
    });
    expect(started.status).toBe(201);
    expect(received).toHaveLength(0);
    await hub.call("POST", `/api/sessions/${started.body.data.id}/events`, { token: s.token, body: { type: "stop" } });
    await settle();
    expect(received.map((r) => JSON.parse(r.body).event)).toEqual(["time.logged"]);
  });

  it.each([
    ["another scheme", { url: "ftp://127.0.0.1/x", events: ["task.completed"] }, "url"],
    ["user info", { url: "https://me:pw@example.com/x", events: ["task.completed"] }, "url"],
    ["an address over 2,048 characters", { url: `https://example.com/${"x".repeat(2048)}`, events: ["task.completed"] }, "url"],
    ["no events", { url: "https://example.com/x", events: [] }, "events"],
    ["an unknown event", { url: "https://example.com/x", events: ["task.deleted"] }, "events"],
    ["time.logged on a token without the time scope", { url: "https://example.com/x", events: ["time.logged"] }, "events"],
  ])("refuses a webhook with %s", async (_name, body, key) => {
    const { token, board } = await setup();
    const id = (await make(token, { name: "T", board_id: board.id, scopes: [] })).body.data.id;
    const answer = await hub.call("POST", `/api/api-tokens/${id}/webhooks`, { token, body });
    expect(answer.status).toBe(422);
    expect(Object.keys(answer.body.errors)).toEqual([key]);
    expect((await hub.call("GET", "/api/api-tokens", { token })).body.data[0].webhooks).toEqual([]);
  });
});

describe("a space's integrations", () => {
  it("lists the space's board tokens and its members' keys; others' board tokens go by the owner or a manager, a key only by its maker", async () => {
    const seeded = (
      await hub.call("POST", "/__test/seed", {
        body: { users: ["ada", "bo", "cy", "dee"].map((n) => ({ name: n, email: `${n}@example.com`, password: "pw-123456" })) },
      })
    ).body.users as { id: number; token: string }[];
    const [ada, bo, cy, dee] = seeded as [(typeof seeded)[0], (typeof seeded)[0], (typeof seeded)[0], (typeof seeded)[0]];
    const ws = (await hub.call("POST", "/api/workspaces", { token: ada.token, body: { name: "Studio" } })).body.data;
    const join = hub.hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, ?)");
    join.run(ws.id, bo.id, "manager");
    join.run(ws.id, cy.id, "member");
    const native = (await hub.call("GET", "/api/connections", { token: ada.token })).body.data.find((c: { provider: string }) => c.provider === "native");
    const board = (await hub.call("POST", `/api/connections/${native.id}/boards`, { token: ada.token, body: { name: "Orders" } })).body.data;
    await hub.call("PUT", `/api/connections/${native.id}/boards/${board.id}/share`, { token: ada.token, body: { workspace_id: ws.id } });
    const boardToken = (await make(ada.token, { name: "Shopify", board_id: board.id, scopes: [] })).body.data;
    const cyKey = (await make(cy.token, { name: "Cy's script", kind: "personal", access: "read" })).body.data;
    await make(dee.token, { name: "Outsider", kind: "personal", access: "read" });

    const listed = (await hub.call("GET", `/api/workspaces/${ws.id}/integrations`, { token: cy.token })).body.data;
    expect(listed.map((t: { name: string; made_by: { name: string } }) => [t.name, t.made_by.name])).toEqual([
      ["Shopify", "ada"],
      ["Cy's script", "cy"],
    ]);
    expect((await hub.call("GET", `/api/workspaces/${ws.id}/integrations`, { token: dee.token })).status).toBe(404);

    const revoke = (token: string, id: number) => hub.call("DELETE", `/api/workspaces/${ws.id}/integrations/${id}`, { token });
    expect((await revoke(cy.token, boardToken.id)).status).toBe(403);
    expect((await revoke(ada.token, cyKey.id)).status).toBe(403);
    expect((await revoke(bo.token, boardToken.id)).status).toBe(204);
    expect((await revoke(cy.token, cyKey.id)).status).toBe(204);
    expect((await hub.call("GET", `/api/workspaces/${ws.id}/integrations`, { token: ada.token })).body.data).toEqual([]);
  });
});

// A hub as it runs for real: no test mode, so no loopback receivers either.
const live = await testHub({ testControl: false });
afterAll(() => live.close());

describe("webhook targets", () => {
  /** Names as the tests' own resolver answers them; any other name is not found. */
  const names: Record<string, string[]> = {
    "metadata.example": ["169.254.169.254"],
    "intranet.example": ["10.1.2.3"],
    "office.example": ["192.168.0.20"],
    "six.example": ["fd12:3456::1"],
    "linklocal6.example": ["fe80::1"],
    "nowhere.example": ["0.0.0.0"],
    "mapped.example": ["::ffff:10.0.0.1"],
    "bench.example": ["198.18.0.5"],
    "mappedpublic.example": ["::ffff:93.184.216.34"],
    "mixed.example": ["93.184.216.34", "127.0.0.1"],
    "public.example": ["93.184.216.34", "2606:2800:220:1:248:1893:25c8:1946"],
  };
  let rebinding: string[] | null = null;
  beforeEach(() => {
    rebinding = null;
    setNameResolver(live.hub, async (host) => (host === "moving.example" && rebinding ? rebinding : (names[host] ?? [])));
  });
  afterEach(() => setNameResolver(live.hub, null));

  // One account (registrations are limited per client address); a board and its token for each case,
  // so a card completed in one case fires no other case's webhooks.
  let account: Promise<{ token: string; connection: string }> | null = null;
  const owner = () =>
    (account ??= (async () => {
      const { token } = await live.register("owner@example.com");
      const native = (await live.call("GET", "/api/connections", { token })).body.data.find((c: { provider: string }) => c.provider === "native");
      return { token, connection: native.id as string };
    })());
  async function liveToken() {
    const { token, connection } = await owner();
    const board = (await live.call("POST", `/api/connections/${connection}/boards`, { token, body: { name: "Orders" } })).body.data.id as string;
    const made = (await live.call("POST", "/api/api-tokens", { token, body: { name: "Shop", board_id: board, scopes: [] } })).body.data;
    return { token, tokenId: made.id as number, tasks: `/api/connections/${connection}/boards/${board}/tasks` };
  }
  const addHook = (h: { token: string; tokenId: number }, url: string) =>
    live.call("POST", `/api/api-tokens/${h.tokenId}/webhooks`, { token: h.token, body: { url, events: ["task.completed"] } });
  const hooksOf = async (h: { token: string; tokenId: number }) =>
    (await live.call("GET", "/api/api-tokens", { token: h.token })).body.data.find((t: { id: number }) => t.id === h.tokenId).webhooks;

  it.each([
    ["loopback", "http://127.0.0.1:8080/hook"],
    ["loopback elsewhere in 127/8", "http://127.42.0.9/hook"],
    ["loopback written short", "http://127.1/hook"],
    ["loopback as one number", "http://2130706433/hook"],
    ["loopback in hex", "http://0x7f.0.0.1/hook"],
    ["IPv6 loopback", "http://[::1]/hook"],
    ["IPv4 loopback mapped into IPv6", "http://[::ffff:127.0.0.1]/hook"],
    ["the cloud metadata address", "http://169.254.169.254/latest/meta-data/"],
    ["the metadata address mapped into IPv6", "https://[::ffff:a9fe:a9fe]/"],
    ["link-local", "http://169.254.10.1/hook"],
    ["IPv6 link-local", "http://[fe80::1]/hook"],
    ["private 10/8", "https://10.0.0.5/hook"],
    ["private 172.16/12", "https://172.16.0.1/hook"],
    ["private 172.16/12 at its top", "https://172.31.255.254/hook"],
    ["private 192.168/16", "https://192.168.1.1/hook"],
    ["carrier-grade NAT", "https://100.64.0.1/hook"],
    ["a private address through NAT64", "http://[64:ff9b::a00:1]/hook"],
    ["loopback through 6to4", "http://[2002:7f00:1::1]/hook"],
    ["unique-local fc00::/7", "http://[fc00::1]/hook"],
    ["unique-local fd00::/8", "http://[fd12:3456:789a::1]/hook"],
    ["unspecified", "http://0.0.0.0:8000/hook"],
    ["unspecified in 0/8", "http://0.1.2.3/hook"],
    ["IPv6 unspecified", "http://[::]/hook"],
    ["benchmarking 198.18/15", "http://198.19.255.1/hook"],
    ["reserved 240/4", "http://240.0.0.1/hook"],
    ["the limited broadcast address", "http://255.255.255.255/hook"],
    ["IETF protocol assignments 192.0.0/24", "http://192.0.0.1/hook"],
    ["documentation 192.0.2/24", "http://192.0.2.10/hook"],
    ["documentation 198.51.100/24", "http://198.51.100.7/hook"],
    ["documentation 203.0.113/24", "http://203.0.113.7/hook"],
    ["multicast 224/4", "http://224.0.0.251/hook"],
    ["multicast at the top of 224/4", "http://239.255.255.250/hook"],
    ["a public address mapped into IPv6", "http://[::ffff:93.184.216.34]/hook"],
    ["a public address mapped into IPv6, in hex", "http://[::ffff:5db8:d822]/hook"],
    ["local-use NAT64 64:ff9b:1::/48", "http://[64:ff9b:1::5db8:d822]/hook"],
    ["Teredo 2001::/32", "http://[2001:0:4136:e378:8000:63bf:3fff:fdd2]/hook"],
    ["IPv6 documentation 2001:db8::/32", "http://[2001:db8::1]/hook"],
    ["IPv6 benchmarking 2001:2::/48", "http://[2001:2::1]/hook"],
    ["IPv6 discard-only 100::/64", "http://[100::1]/hook"],
    ["IPv6 multicast", "http://[ff02::1]/hook"],
    ["a name for a benchmarking address", "https://bench.example/hook"],
    ["a name for a public address mapped into IPv6", "https://mappedpublic.example/hook"],
    ["a name for the metadata address", "http://metadata.example/hook"],
    ["a name for a private address", "https://intranet.example/hook"],
    ["a name for a home network address", "https://office.example/hook"],
    ["a name for a unique-local address", "https://six.example/hook"],
    ["a name for an IPv6 link-local address", "https://linklocal6.example/hook"],
    ["a name for the unspecified address", "https://nowhere.example/hook"],
    ["a name for a private address mapped into IPv6", "https://mapped.example/hook"],
    ["a name with one inward address among public ones", "https://mixed.example/hook"],
  ])("refuses %s with a 422 on url, storing nothing", async (_name, url) => {
    const h = await liveToken();
    const answer = await addHook(h, url);
    expect(answer.status).toBe(422);
    expect(answer.body.errors).toEqual({ url: [targetTexts.inward] });
    expect(await hooksOf(h)).toEqual([]);
  });

  it("refuses localhost as the system resolves it", async () => {
    setNameResolver(live.hub, null);
    const h = await liveToken();
    const answer = await addHook(h, "http://localhost:8000/hook");
    expect(answer.status).toBe(422);
    expect(answer.body.errors).toEqual({ url: [targetTexts.inward] });
  });

  it("refuses a name with no address, naming it", async () => {
    const h = await liveToken();
    const answer = await addHook(h, "https://unknown.example/hook");
    expect(answer.status).toBe(422);
    expect(answer.body.errors).toEqual({ url: [targetTexts.unknownName("unknown.example")] });
  });

  it.each([
    ["a public address", "http://93.184.216.34/hook"],
    ["a public IPv6 address", "https://[2606:2800:220:1:248:1893:25c8:1946]/hook"],
    ["a public address through NAT64's well-known prefix", "http://[64:ff9b::5db8:d822]/hook"],
    ["an anycast address the registry marks global", "http://192.0.0.9/hook"],
    ["AS112 (192.31.196/24)", "http://192.31.196.1/hook"],
    ["IPv6 AMT 2001:3::/32", "http://[2001:3::1]/hook"],
    ["a name for public addresses", "https://public.example/hook"],
  ])("takes %s", async (_name, url) => {
    const h = await liveToken();
    expect((await addHook(h, url)).status).toBe(201);
    expect((await hooksOf(h)).map((w: { url: string }) => w.url)).toEqual([url]);
  });

  it("checks the name again on delivery: one that moved to this machine gets nothing", async () => {
    setWebhookTiming(live.hub, { backoffMs: [], timeoutMs: 2000 });
    const h = await liveToken();
    rebinding = ["93.184.216.34"];
    const port = new URL(receiverUrl).port;
    expect((await addHook(h, `http://moving.example:${port}/hook`)).status).toBe(201);
    rebinding = ["127.0.0.1"];
    const card = (await live.call("POST", h.tasks, { token: h.token, body: { title: "Order #1" } })).body.data;
    expect((await live.call("POST", `${h.tasks}/${card.id}/complete`, { token: h.token })).status).toBe(200);
    await settleDeliveries(live.hub);
    expect(received).toEqual([]);
    expect((await hooksOf(h))[0]).toMatchObject({ last_error: targetTexts.refusedAtDelivery, last_delivered_at: null });
  });

  it("keeps refusing an inward literal stored before the check, without connecting", async () => {
    setWebhookTiming(live.hub, { backoffMs: [], timeoutMs: 2000 });
    const h = await liveToken();
    expect((await addHook(h, "https://public.example/hook")).status).toBe(201);
    // A webhook kept from before addresses were checked.
    live.hub.db.prepare("UPDATE api_webhooks SET url = ? WHERE token_id = ?").run(receiverUrl, h.tokenId);
    const card = (await live.call("POST", h.tasks, { token: h.token, body: { title: "Order #2" } })).body.data;
    await live.call("POST", `${h.tasks}/${card.id}/complete`, { token: h.token });
    await settleDeliveries(live.hub);
    expect(received).toEqual([]);
    expect((await hooksOf(h))[0].last_error).toBe(targetTexts.refusedAtDelivery);
  });
});

describe("webhook targets on a test hub", () => {
  it.each([
    ["the metadata address", "http://169.254.169.254/latest/meta-data/"],
    ["a private address", "https://192.168.1.1/hook"],
    ["a unique-local address", "http://[fd00::1]/hook"],
  ])("still refuses %s", async (_name, url) => {
    const { token, board } = await setup();
    const id = (await make(token, { name: "T", board_id: board.id, scopes: [] })).body.data.id;
    const answer = await hub.call("POST", `/api/api-tokens/${id}/webhooks`, { token, body: { url, events: ["task.completed"] } });
    expect(answer.status).toBe(422);
    expect(answer.body.errors).toEqual({ url: [targetTexts.inward] });
  });
});
