// API tokens and their webhooks. A personal key acts as its maker on what they can see (writes only
// with write access, never sessions or money); a board token reaches one board's tasks, marked as its
// own, and with its scopes the board's time and the maker's presets. Only a token's SHA-256 is kept;
// a webhook's signing secret is kept only to sign deliveries and is answered once.
import { createHash, createHmac, randomBytes } from "node:crypto";
import { request as httpRequest } from "node:http";
import { request as httpsRequest } from "node:https";
import { isIP } from "node:net";
import type { ApiToken, Webhook } from "../../../ui/core/hub/records.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, notFound } from "../core/http.ts";
import type { ApiScope } from "../core/router.ts";
import { guardedLookup, hostOf, InwardTarget, mayDeliverTo, nameResolver, targetProblem, targetTexts } from "./webhookTargets.ts";

export const tokenLimits = { name: 80, url: 2048 } as const;
export const webhookEvents = ["task.completed", "time.logged"] as const;
export type WebhookEvent = (typeof webhookEvents)[number];

const schema = `
CREATE TABLE IF NOT EXISTS api_tokens (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  scopes TEXT NOT NULL,
  connection_id INTEGER,
  board_id TEXT,
  token_hash TEXT NOT NULL UNIQUE,
  prefix TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_used_at TEXT
);
CREATE TABLE IF NOT EXISTS api_webhooks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  token_id INTEGER NOT NULL REFERENCES api_tokens(id) ON DELETE CASCADE,
  url TEXT NOT NULL,
  events TEXT NOT NULL,
  secret TEXT NOT NULL,
  failures INTEGER NOT NULL DEFAULT 0,
  disabled_at TEXT,
  last_error TEXT,
  last_delivered_at TEXT
);
`;
const tables = tablesOnFirstUse(schema);
export function tokensDb(hub: Hub): Db {
  return tables(hub.db);
}

const sha256 = (text: string) => createHash("sha256").update(text).digest("hex");

type TokenRow = {
  id: number;
  user_id: number;
  name: string;
  kind: string;
  scopes: string;
  connection_id: number | null;
  board_id: string | null;
  prefix: string;
  last_used_at: string | null;
};
type WebhookRow = {
  id: number;
  token_id: number;
  url: string;
  events: string;
  secret: string;
  failures: number;
  disabled_at: string | null;
  last_error: string | null;
  last_delivered_at: string | null;
};

export function webhookJson(row: WebhookRow): Webhook {
  return {
    id: row.id,
    url: row.url,
    events: parseJson(row.events, []),
    disabled_at: row.disabled_at,
    last_error: row.last_error,
    last_delivered_at: row.last_delivered_at,
  };
}

function boardName(hub: Hub, row: TokenRow): string | null {
  if (row.connection_id === null || row.board_id === null) return null;
  const b = hub.db.prepare("SELECT name FROM boards WHERE connection_id = ? AND id = ?").get(row.connection_id, row.board_id) as { name: string } | undefined;
  return b?.name ?? null;
}

export function tokenJson(hub: Hub, row: TokenRow): ApiToken & { workspace_id?: number | null } {
  const maker = hub.db.prepare("SELECT id, name FROM users WHERE id = ?").get(row.user_id) as { id: number; name: string } | undefined;
  const name = boardName(hub, row);
  const hooks = tokensDb(hub).prepare("SELECT * FROM api_webhooks WHERE token_id = ? ORDER BY id").all(row.id) as WebhookRow[];
  return {
    id: row.id,
    name: row.name,
    kind: row.kind,
    prefix: row.prefix,
    scopes: parseJson(row.scopes, []),
    board_id: row.board_id,
    board: name === null ? null : { name },
    made_by: maker ? { id: maker.id, name: maker.name } : null,
    last_used_at: row.last_used_at,
    webhooks: hooks.map(webhookJson),
  };
}

export function userTokens(hub: Hub, userId: number): ApiToken[] {
  const rows = tokensDb(hub).prepare("SELECT * FROM api_tokens WHERE user_id = ? ORDER BY id").all(userId) as TokenRow[];
  return rows.map((r) => tokenJson(hub, r));
}

function tokenName(f: Record<string, unknown>): string {
  const name = typeof f.name === "string" ? f.name.trim() : "";
  if (name === "") throw invalid({ name: "Give the token a name." });
  if (name.length > tokenLimits.name) throw invalid({ name: `Names are at most ${tokenLimits.name} characters.` });
  return name;
}

/**
 * Makes a token. `reachable` says whether the caller reaches a board (their own or one shared with
 * them); board tokens are for native boards only. Answers the token text, once.
 */
export function createToken(
  hub: Hub,
  userId: number,
  f: Record<string, unknown>,
  reachable: (connectionId: number, boardId: string) => boolean,
): { token: string; data: ApiToken } {
  const name = tokenName(f);
  let kind: "personal" | "board";
  let scopes: string[];
  let board: { connection_id: number; board_id: string } | null = null;
  if (f.kind === "personal") {
    kind = "personal";
    if (f.access !== "read" && f.access !== "write") throw invalid({ access: "Choose read or write." });
    scopes = f.access === "write" ? ["read", "write"] : ["read"];
  } else {
    kind = "board";
    const boardId = typeof f.board_id === "string" ? f.board_id : "";
    if (boardId === "") throw invalid({ board_id: "Choose one of your Vantle boards." });
    const reached = (
      hub.db.prepare("SELECT b.connection_id, b.id, c.provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.id = ?").all(boardId) as {
        connection_id: number;
        id: string;
        provider: string;
      }[]
    ).filter((b) => reachable(b.connection_id, b.id));
    // A board out of the caller's reach is one that does not exist, whoever holds it.
    if (reached.length === 0) throw notFound("That board doesn't exist.");
    const found = reached.find((b) => b.provider === "native");
    if (!found) throw invalid({ board_id: "Choose one of your Vantle boards." });
    const given = Array.isArray(f.scopes) ? f.scopes : [];
    if (given.some((s) => s !== "time" && s !== "presets")) throw invalid({ scopes: "A board token's scopes are time and presets." });
    scopes = ["time", "presets"].filter((s) => given.includes(s));
    board = { connection_id: found.connection_id, board_id: found.id };
  }
  const token = `vt_${randomBytes(24).toString("base64url")}`;
  const result = tokensDb(hub)
    .prepare("INSERT INTO api_tokens (user_id, name, kind, scopes, connection_id, board_id, token_hash, prefix, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
    .run(userId, name, kind, JSON.stringify(scopes), board?.connection_id ?? null, board?.board_id ?? null, sha256(token), token.slice(0, 8), hub.clock.iso());
  const row = tokensDb(hub).prepare("SELECT * FROM api_tokens WHERE id = ?").get(Number(result.lastInsertRowid)) as TokenRow;
  return { token, data: tokenJson(hub, row) };
}

export function ownToken(hub: Hub, userId: number, tokenId: string): TokenRow {
  const row = tokensDb(hub).prepare("SELECT * FROM api_tokens WHERE id = ? AND user_id = ?").get(Number(tokenId), userId) as TokenRow | undefined;
  if (!row) throw notFound("That token doesn't exist.");
  return row;
}

export function revokeToken(hub: Hub, userId: number, tokenId: string): void {
  const row = ownToken(hub, userId, tokenId);
  tokensDb(hub).prepare("DELETE FROM api_tokens WHERE id = ?").run(row.id);
}

/** A webhook's address as far as its site: whatever its path and query hold (a receiver's own secret, often) stays with the token's maker. */
const siteOf = (url: string): string => {
  try {
    return new URL(url).origin;
  } catch {
    return "";
  }
};

/**
 * The tokens of a space as one member sees them: board tokens on its boards that member reaches (`reaches`),
 * and its members' personal keys; of a token someone else made, its webhooks' addresses only as far as their site.
 */
export function spaceTokens(hub: Hub, workspaceId: number, viewerId: number, reaches: (connectionId: number, boardId: string) => boolean): ApiToken[] {
  const rows = tokensDb(hub)
    .prepare(
      `SELECT t.* FROM api_tokens t
       WHERE (t.kind = 'board' AND EXISTS (SELECT 1 FROM board_shares s WHERE s.connection_id = t.connection_id AND s.board_id = t.board_id AND s.workspace_id = ?))
          OR (t.kind = 'personal' AND t.user_id IN (SELECT user_id FROM workspace_members WHERE workspace_id = ?))
       ORDER BY t.id`,
    )
    .all(workspaceId, workspaceId) as TokenRow[];
  return rows
    .filter((r) => r.kind === "personal" || (r.connection_id !== null && r.board_id !== null && reaches(r.connection_id, r.board_id)))
    .map((r) => {
      const token = tokenJson(hub, r);
      return r.user_id === viewerId ? token : { ...token, webhooks: token.webhooks.map((w) => ({ ...w, url: siteOf(w.url) })) };
    });
}

/** Revokes one of a space's tokens the member sees: its owner and managers may revoke board tokens; a personal key only its maker. */
export function revokeSpaceToken(
  hub: Hub,
  userId: number,
  role: string | null,
  workspaceId: number,
  tokenId: string,
  reaches: (connectionId: number, boardId: string) => boolean,
): void {
  const token = role === null ? undefined : spaceTokens(hub, workspaceId, userId, reaches).find((t) => String(t.id) === tokenId);
  if (!token || role === null) throw notFound("That token doesn't exist.");
  const maker = token.made_by?.id;
  if (token.kind === "personal" ? maker !== userId : maker !== userId && role !== "owner" && role !== "manager") {
    throw forbidden(token.kind === "personal" ? "Only whoever made a personal key can revoke it." : "Only the owner and managers can revoke others’ tokens.");
  }
  tokensDb(hub).prepare("DELETE FROM api_tokens WHERE id = ?").run(token.id);
}

// ---- acting with a token ------------------------------------------------------------------------

/** The scope of an API token presented as a bearer token, or null; marks it used. */
export function apiCaller(hub: Hub, bearer: string): { userId: number; scope: ApiScope } | null {
  const row = tokensDb(hub).prepare("SELECT * FROM api_tokens WHERE token_hash = ?").get(sha256(bearer)) as TokenRow | undefined;
  if (!row) return null;
  tokensDb(hub).prepare("UPDATE api_tokens SET last_used_at = ? WHERE id = ?").run(hub.clock.iso(), row.id);
  const board = row.connection_id !== null && row.board_id !== null ? { connection_id: row.connection_id, board_id: row.board_id } : null;
  return {
    userId: row.user_id,
    scope: { tokenId: row.id, name: row.name, kind: row.kind === "personal" ? "personal" : "board", scopes: parseJson(row.scopes, []), board },
  };
}

const taskPath = /^\/api\/connections\/([^/]+)\/boards\/([^/]+)\/tasks(\/[^/]+(\/(complete|comments))?)?$/;

/** Whether a token may make a request; the route has already decoded nothing, so the path is raw. */
export function tokenAllows(scope: ApiScope, method: string, rawPath: string): boolean {
  const task = taskPath.exec(rawPath);
  const reads = method === "GET";
  if (scope.kind === "board") {
    if (task) {
      const same = scope.board && Number(decodeURIComponent(task[1]!)) === scope.board.connection_id && decodeURIComponent(task[2]!) === scope.board.board_id;
      return !!same && (reads || method === "POST" || method === "PATCH");
    }
    if (reads && rawPath === "/api/me/time") return scope.scopes.includes("time");
    if (reads && (rawPath === "/api/presets" || rawPath === "/api/bundles")) return scope.scopes.includes("presets");
    return false;
  }
  // A personal key: what its maker sees, writes to cards only with write access; never time or money.
  if (task) return reads || ((method === "POST" || method === "PATCH") && scope.scopes.includes("write"));
  if (!reads) return false;
  return (
    rawPath === "/api/boards" ||
    rawPath === "/api/workspaces" ||
    rawPath.startsWith("/api/tasks/") ||
    /^\/api\/connections\/[^/]+\/boards\/[^/]+\/(labels|people|mentionable)$/.test(rawPath)
  );
}

// ---- webhooks -----------------------------------------------------------------------------------

/** The address a webhook is made with, as written (trimmed) and parsed; refused with a 422 on `url` when malformed. */
export function checkWebhookUrl(url: unknown): { text: string; parsed: URL } {
  const text = typeof url === "string" ? url.trim() : "";
  if (text === "") throw invalid({ url: "Give the address to send to." });
  if (text.length > tokenLimits.url) throw invalid({ url: `Addresses are at most ${tokenLimits.url} characters.` });
  let parsed: URL;
  try {
    parsed = new URL(text);
  } catch {
    throw invalid({ url: "Give an http(s) address." });
  }
  if (parsed.protocol !== "https:" && parsed.protocol !== "http:") throw invalid({ url: "Give an http(s) address." });
  if (parsed.username !== "" || parsed.password !== "") throw invalid({ url: "Leave names and passwords out of the address." });
  return { text, parsed };
}

/**
 * Adds a webhook to a board token. Its address is checked last, once everything else holds, since a
 * name is resolved to see where it leads: never to the hub's own machine or a private network.
 */
export async function addWebhook(hub: Hub, userId: number, tokenId: string, f: Record<string, unknown>): Promise<{ secret: string; data: Webhook }> {
  const asked = ownToken(hub, userId, tokenId);
  if (asked.kind !== "board") throw invalid({ url: "Webhooks belong to board tokens." });
  const { text: url, parsed } = checkWebhookUrl(f.url);
  const events = Array.isArray(f.events) ? f.events : [];
  if (events.length === 0 || events.some((e) => !(webhookEvents as readonly unknown[]).includes(e)))
    throw invalid({ events: "Choose task.completed and/or time.logged." });
  // Time logged on the board is only for a token that may read the board's time.
  if (events.includes("time.logged") && !parseJson<string[]>(asked.scopes, []).includes("time")) {
    throw invalid({ events: "“Time logged” needs a token that can read the time logged on the board." });
  }
  const problem = await targetProblem(parsed, nameResolver(hub), hub.settings.testControl);
  if (problem) throw invalid({ url: problem });
  // The token may have been revoked while the name was looked up.
  const token = ownToken(hub, userId, tokenId);
  const secret = `whsec_${randomBytes(24).toString("base64url")}`;
  const result = tokensDb(hub)
    .prepare("INSERT INTO api_webhooks (token_id, url, events, secret) VALUES (?, ?, ?, ?)")
    .run(token.id, url, JSON.stringify(webhookEvents.filter((e) => events.includes(e))), secret);
  const row = tokensDb(hub).prepare("SELECT * FROM api_webhooks WHERE id = ?").get(Number(result.lastInsertRowid)) as WebhookRow;
  return { secret, data: webhookJson(row) };
}

function ownWebhook(hub: Hub, userId: number, webhookId: string): WebhookRow {
  const row = tokensDb(hub)
    .prepare("SELECT w.* FROM api_webhooks w JOIN api_tokens t ON t.id = w.token_id WHERE w.id = ? AND t.user_id = ?")
    .get(Number(webhookId), userId) as WebhookRow | undefined;
  if (!row) throw notFound("That webhook doesn't exist.");
  return row;
}

export function removeWebhook(hub: Hub, userId: number, webhookId: string): void {
  tokensDb(hub)
    .prepare("DELETE FROM api_webhooks WHERE id = ?")
    .run(ownWebhook(hub, userId, webhookId).id);
}

export function enableWebhook(hub: Hub, userId: number, webhookId: string): Webhook {
  const row = ownWebhook(hub, userId, webhookId);
  tokensDb(hub).prepare("UPDATE api_webhooks SET disabled_at = NULL, failures = 0 WHERE id = ?").run(row.id);
  return webhookJson(tokensDb(hub).prepare("SELECT * FROM api_webhooks WHERE id = ?").get(row.id) as WebhookRow);
}

/** Delivery timing; tests shorten the waits between tries. */
export type WebhookTiming = { timeoutMs: number; backoffMs: number[]; offAfter: number };
const timings = new WeakMap<Hub, WebhookTiming>();
export const defaultWebhookTiming: WebhookTiming = { timeoutMs: 5000, backoffMs: [1000, 5000], offAfter: 5 };
export const webhookTiming = (hub: Hub) => timings.get(hub) ?? defaultWebhookTiming;
export function setWebhookTiming(hub: Hub, timing: Partial<WebhookTiming>): void {
  timings.set(hub, { ...webhookTiming(hub), ...timing });
}

/** The signature header of a delivery: HMAC-SHA256 over "<timestamp>.<body>" with the webhook's secret. */
export function signature(secret: string, timestamp: string, body: string): string {
  return `sha256=${createHmac("sha256", secret).update(`${timestamp}.${body}`).digest("hex")}`;
}

/** The most of a receiver's answer that is read: its status decides, and the rest is dropped unread. */
export const answerHeadBytes = 64 * 1024;

export const deliveryTexts = {
  answered: (status: number) => `The receiver answered ${status}.`,
  unreachable: "The receiver couldn’t be reached.",
  noAnswer: "The receiver didn’t answer in 5 seconds.",
};

/**
 * One try: posts the body and answers null when the receiver took it (2xx), else why not. Redirects
 * are not followed. Only the first `answerHeadBytes` of the answer are read before the connection is
 * closed, so a receiver that streams without end costs the hub nothing it keeps.
 */
function attempt(hub: Hub, url: string, body: string, secret: string, timeoutMs: number, timestamp: string): Promise<string | null> {
  const loopbackAllowed = hub.settings.testControl;
  return new Promise((resolve) => {
    let target: URL;
    try {
      target = new URL(url);
    } catch {
      resolve(deliveryTexts.unreachable);
      return;
    }
    const host = hostOf(target);
    if (isIP(host) && !mayDeliverTo(host, loopbackAllowed)) {
      resolve(targetTexts.refusedAtDelivery);
      return;
    }
    let verdict: string | null | undefined;
    let done = false;
    const finish = (failure: string | null) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      request.destroy();
      resolve(failure);
    };
    const send = target.protocol === "https:" ? httpsRequest : httpRequest;
    const request = send(
      target,
      {
        method: "POST",
        agent: false,
        lookup: guardedLookup(nameResolver(hub), loopbackAllowed),
        headers: {
          "content-type": "application/json",
          "content-length": String(Buffer.byteLength(body)),
          "x-vantle-timestamp": timestamp,
          "x-vantle-signature": signature(secret, timestamp, body),
        },
      },
      (answer) => {
        const status = answer.statusCode ?? 0;
        verdict = status >= 200 && status < 300 ? null : deliveryTexts.answered(status);
        let read = 0;
        answer.on("data", (chunk: Buffer) => {
          read += chunk.length;
          if (read >= answerHeadBytes) finish(verdict!);
        });
        answer.on("end", () => finish(verdict!));
        answer.on("error", () => finish(verdict!));
      },
    );
    request.on("error", (error: Error) => {
      if (verdict !== undefined) finish(verdict);
      else finish(error instanceof InwardTarget || error.name === "InwardTarget" ? targetTexts.refusedAtDelivery : deliveryTexts.unreachable);
    });
    // An answer whose head came in time is judged by its status, however slowly its body trickles.
    const timer = setTimeout(() => finish(verdict !== undefined ? verdict : deliveryTexts.noAnswer), timeoutMs);
    request.end(body);
  });
}

const inFlight = new WeakMap<Hub, Set<Promise<void>>>();
/** Deliveries still under way (tests wait for them). */
export async function settleDeliveries(hub: Hub): Promise<void> {
  while ((inFlight.get(hub)?.size ?? 0) > 0) await Promise.all([...inFlight.get(hub)!]);
}

async function deliver(hub: Hub, webhookId: number, body: string): Promise<void> {
  const timing = webhookTiming(hub);
  for (let tryNo = 0; ; tryNo++) {
    const row = tokensDb(hub).prepare("SELECT * FROM api_webhooks WHERE id = ?").get(webhookId) as WebhookRow | undefined;
    if (!row || row.disabled_at) return;
    const failure = await attempt(hub, row.url, body, row.secret, timing.timeoutMs, String(Math.floor(hub.clock.now() / 1000)));
    if (hub.db.open === false) return;
    if (failure === null) {
      tokensDb(hub).prepare("UPDATE api_webhooks SET failures = 0, last_error = NULL, last_delivered_at = ? WHERE id = ?").run(hub.clock.iso(), webhookId);
      return;
    }
    const failures = row.failures + 1;
    const off = failures >= timing.offAfter;
    tokensDb(hub)
      .prepare("UPDATE api_webhooks SET failures = ?, last_error = ?, disabled_at = ? WHERE id = ?")
      .run(failures, failure, off ? hub.clock.iso() : null, webhookId);
    if (off || tryNo >= timing.backoffMs.length) return;
    await new Promise((r) => setTimeout(r, timing.backoffMs[tryNo]));
  }
}

/** Sends an event to every switched-on webhook of the board's tokens that asked for it. */
export function fireWebhooks(hub: Hub, connectionId: number, boardId: string, event: WebhookEvent, data: unknown): void {
  const rows = tokensDb(hub)
    .prepare(
      `SELECT w.* FROM api_webhooks w JOIN api_tokens t ON t.id = w.token_id
       WHERE t.kind = 'board' AND t.connection_id = ? AND t.board_id = ? AND w.disabled_at IS NULL`,
    )
    .all(connectionId, boardId) as WebhookRow[];
  for (const row of rows) {
    if (!parseJson<string[]>(row.events, []).includes(event)) continue;
    const body = JSON.stringify({ event, sent_at: hub.clock.iso(), data });
    const set = inFlight.get(hub) ?? new Set();
    inFlight.set(hub, set);
    const p: Promise<void> = deliver(hub, row.id, body).finally(() => set.delete(p));
    set.add(p);
  }
}

// ---- connected apps (assistants signed in as the user) -------------------------------------------

const appsSchema = `
CREATE TABLE IF NOT EXISTS connected_apps (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  access TEXT NOT NULL,
  last_active_at TEXT
);
`;
const appsTables = tablesOnFirstUse(appsSchema);
function appsDb(hub: Hub): Db {
  return appsTables(hub.db);
}

export type ConnectedAppRow = { id: string; name: string; access: string; last_active_at: string | null };

export function connectedApps(hub: Hub, userId: number): ConnectedAppRow[] {
  return appsDb(hub).prepare("SELECT id, name, access, last_active_at FROM connected_apps WHERE user_id = ? ORDER BY name").all(userId) as ConnectedAppRow[];
}

export function disconnectApp(hub: Hub, userId: number, appId: string): void {
  const gone = appsDb(hub).prepare("DELETE FROM connected_apps WHERE id = ? AND user_id = ?").run(appId, userId);
  if (gone.changes === 0) throw notFound("That app isn't connected.");
}

/** Test control: an assistant that signed in as the user. */
export function addConnectedApp(hub: Hub, userId: number, app: { name: string; access: string }): ConnectedAppRow {
  const id = `app_${randomBytes(8).toString("hex")}`;
  appsDb(hub)
    .prepare("INSERT INTO connected_apps (id, user_id, name, access, last_active_at) VALUES (?, ?, ?, ?, ?)")
    .run(id, userId, app.name, app.access === "write" ? "write" : "read", hub.clock.iso());
  return connectedApps(hub, userId).find((a) => a.id === id)!;
}
