// Connections to task and billing services. Every provider here is answered by a simulated service
// account: it checks the credentials it is given, holds a few boards (or billing clients), and
// counts each call the hub makes to it on the hub's clock. Only a fingerprint of each credential is
// kept: the simulated service never needs the secret again.
import { createHash, randomBytes } from "node:crypto";
import type { Connection, Provider, ProviderField } from "../../../ui/core/hub/records.ts";
import { addBillingConnection } from "../sessions/billing.ts";
import { tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, notFound } from "../core/http.ts";
import { createBoardRow, defaultColumns, insertTask, type TaskRecord } from "../boards/boardsStore.ts";

const token = (label: string, placeholder: string | null = null): ProviderField => ({
  key: "token",
  label,
  type: "password",
  placeholder,
  help: null,
  required: true,
});
const address = (label: string, placeholder: string): ProviderField => ({ key: "url", label, type: "url", placeholder, help: null, required: true });

export const providers: Provider[] = [
  {
    key: "clickup",
    name: "ClickUp",
    description: "Lists and tasks from ClickUp.",
    docs_url: "https://clickup.com/api",
    kinds: ["tasks"],
    oauth: true,
    fields: [token("Personal API token", "pk_…")],
  },
  {
    key: "trello",
    name: "Trello",
    description: "Boards, lists and cards from Trello.",
    docs_url: "https://trello.com/app-key",
    kinds: ["tasks"],
    oauth: false,
    fields: [{ key: "key", label: "API key", type: "text", placeholder: null, help: null, required: true }, token("Token")],
  },
  {
    key: "github",
    name: "GitHub",
    description: "Issues and projects from GitHub.",
    docs_url: "https://github.com/settings/tokens",
    kinds: ["tasks"],
    oauth: true,
    fields: [token("Personal access token", "ghp_…")],
  },
  {
    key: "missive",
    name: "Missive",
    description: "Conversations from your Missive inboxes.",
    docs_url: "https://missiveapp.com/help/api-documentation",
    kinds: ["tasks"],
    oauth: false,
    fields: [token("API token")],
  },
  {
    key: "stripe",
    name: "Stripe",
    description: "Invoices for your clients through Stripe.",
    docs_url: "https://dashboard.stripe.com/apikeys",
    kinds: ["billing"],
    oauth: true,
    fields: [token("Secret key", "sk_live_…")],
  },
  {
    key: "invoiceninja",
    name: "Invoice Ninja",
    description: "Invoices and time entries in Invoice Ninja.",
    docs_url: "https://invoiceninja.github.io/docs/api",
    kinds: ["billing"],
    oauth: false,
    fields: [address("Address", "https://invoicing.example.com"), token("API token")],
  },
  {
    key: "paymenter",
    name: "Paymenter",
    description: "Invoices in your Paymenter install.",
    docs_url: "https://paymenter.org/docs",
    kinds: ["billing"],
    oauth: false,
    fields: [address("Address", "https://billing.example.com"), token("API token")],
  },
];

export const connectionLimits = { name: 80, credentialsBytes: 4096, signInMs: 10 * 60 * 1000 } as const;

/** What each simulated account holds: boards with their cards. */
const catalogue: Record<string, { name: string; tasks: string[] }[]> = {
  clickup: [
    { name: "Website", tasks: ["Fix the contact form", "New pricing page", "Compress hero images"] },
    { name: "Marketing", tasks: ["March newsletter", "Case study: Acme"] },
    { name: "Support", tasks: ["Reply to refund request", "Update the FAQ"] },
  ],
  trello: [
    { name: "Roadmap", tasks: ["Plan Q3", "Interview users"] },
    { name: "Bugs", tasks: ["Login loops on Safari"] },
  ],
  github: [{ name: "acme/app", tasks: ["Crash on empty list", "Dark mode for settings"] }],
  missive: [{ name: "Team inbox", tasks: ["Quote for the Smiths"] }],
};

const schema = `
CREATE TABLE IF NOT EXISTS connection_calls (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  connection_id INTEGER NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS connection_service (
  connection_id INTEGER PRIMARY KEY REFERENCES connections(id) ON DELETE CASCADE,
  down TEXT
);
CREATE TABLE IF NOT EXISTS sign_ins (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL,
  ticket_hash TEXT NOT NULL UNIQUE,
  consent_hash TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'pending',
  message TEXT,
  expires_at INTEGER NOT NULL
);
`;
const tables = tablesOnFirstUse(schema);
export function connectionsDb(hub: Hub): Db {
  return tables(hub.db);
}

const sha256 = (text: string) => createHash("sha256").update(text).digest("hex");

export function providerOf(key: string): Provider {
  const provider = providers.find((p) => p.key === key);
  if (!provider) throw notFound("That provider isn't offered.");
  return provider;
}

export function logCall(hub: Hub, connectionId: number, kind: string): void {
  connectionsDb(hub).prepare("INSERT INTO connection_calls (connection_id, kind, at) VALUES (?, ?, ?)").run(connectionId, kind, hub.clock.now());
}

/** The calls of the last minute and hour, the busiest minute of the hour, and what the last two hours were. */
export function callFigures(hub: Hub, connectionId: number): NonNullable<Connection["calls"]> {
  const now = hub.clock.now();
  const rows = connectionsDb(hub)
    .prepare("SELECT kind, at FROM connection_calls WHERE connection_id = ? AND at > ?")
    .all(connectionId, now - 2 * 3_600_000) as { kind: string; at: number }[];
  const hour = rows.filter((r) => r.at > now - 3_600_000);
  const perMinute = new Map<number, number>();
  for (const r of hour) perMinute.set(Math.floor(r.at / 60_000), (perMinute.get(Math.floor(r.at / 60_000)) ?? 0) + 1);
  const byKind = new Map<string, number>();
  for (const r of rows) byKind.set(r.kind, (byKind.get(r.kind) ?? 0) + 1);
  return {
    last_minute: rows.filter((r) => r.at > now - 60_000).length,
    last_hour: hour.length,
    peak_minute: Math.max(0, ...perMinute.values()),
    top: [...byKind.entries()].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).map(([kind, calls]) => ({ kind, calls })),
  };
}

/** The simulated service's check of the credentials: every required field present and plausible. */
function checkCredentials(provider: Provider, credentials: unknown): Record<string, string> {
  if (credentials === undefined || credentials === null) credentials = {};
  if (typeof credentials !== "object" || Array.isArray(credentials)) return { credentials: "Give the credentials as fields." };
  const given = credentials as Record<string, unknown>;
  if (Buffer.byteLength(JSON.stringify(given)) > connectionLimits.credentialsBytes) return { credentials: "Those credentials are longer than 4 KB." };
  const errors: Record<string, string> = {};
  for (const field of provider.fields) {
    const value = Object.hasOwn(given, field.key) ? given[field.key] : undefined;
    const text = typeof value === "string" ? value.trim() : "";
    if (text === "") {
      if (field.required) errors[`credentials.${field.key}`] = `${field.label} is required.`;
      continue;
    }
    if (field.type === "url") {
      let ok: boolean;
      try {
        const u = new URL(text);
        ok = (u.protocol === "https:" || u.protocol === "http:") && u.username === "" && u.password === "";
      } catch {
        ok = false;
      }
      if (!ok) errors[`credentials.${field.key}`] = "Give the address as http(s)://…";
    } else if (text.length < 8 || /^(bad|wrong|revoked)/i.test(text)) {
      errors[`credentials.${field.key}`] = `${provider.name} didn’t accept this ${field.label.toLowerCase()}.`;
    }
  }
  return errors;
}

function fingerprints(provider: Provider, credentials: Record<string, unknown>): string {
  const kept: Record<string, string> = {};
  for (const field of provider.fields) {
    const value = credentials[field.key];
    if (typeof value === "string" && value !== "") kept[field.key] = sha256(value);
  }
  return JSON.stringify(kept);
}

/** Makes the connection and its simulated account's boards (or billing clients). */
function makeConnection(hub: Hub, userId: number, provider: Provider, name: string, stored: string | null): number {
  return hub.db.transaction(() => {
    let id: number;
    if (provider.kinds.includes("billing")) {
      id = Number(addBillingConnection(hub, userId, { provider: provider.key, name }).id);
      hub.db.prepare("UPDATE connections SET credentials = ?, kinds = ? WHERE id = ?").run(stored, JSON.stringify(provider.kinds), id);
    } else {
      id = Number(
        hub.db
          .prepare("INSERT INTO connections (user_id, provider, name, kinds, status, credentials) VALUES (?, ?, ?, ?, 'ok', ?)")
          .run(userId, provider.key, name, JSON.stringify(provider.kinds), stored).lastInsertRowid,
      );
      const now = hub.clock.iso();
      (catalogue[provider.key] ?? []).forEach((seed, b) => {
        const board = createBoardRow(hub, id, `${provider.key}-${id}-${b + 1}`, seed.name, defaultColumns);
        seed.tasks.forEach((title, t) => {
          const record = {
            title,
            column_id: "todo",
            parent_id: null,
            description: null,
            labels: [],
            assignees: [],
            start_at: null,
            due_at: null,
            allotted_minutes: null,
            created_at: now,
            updated_at: now,
          } as TaskRecord;
          insertTask(hub, board, `${board.id}-${t + 1}`, record, false, true);
        });
      });
      logCall(hub, id, "boards");
    }
    logCall(hub, id, "verify");
    return id;
  })();
}

export function connectionName(provider: Provider, given: unknown): string {
  const name = typeof given === "string" ? given.trim() : "";
  if (name.length > connectionLimits.name) throw invalid({ name: `Names are at most ${connectionLimits.name} characters.` });
  return name || provider.name;
}

export function createConnection(hub: Hub, userId: number, f: Record<string, unknown>): number {
  const provider = providerOf(typeof f.provider === "string" ? f.provider : "");
  if (provider.key === "native") throw notFound("That provider isn't offered.");
  const name = connectionName(provider, f.name);
  const errors = checkCredentials(provider, f.credentials);
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return makeConnection(hub, userId, provider, name, fingerprints(provider, f.credentials as Record<string, unknown>));
}

type OwnRow = { id: number; provider: string; name: string };
export function ownConnectionRow(hub: Hub, userId: number, connectionId: string): OwnRow {
  const id = Number(connectionId);
  const row = Number.isInteger(id)
    ? (hub.db.prepare("SELECT id, provider, name FROM connections WHERE id = ? AND user_id = ?").get(id, userId) as OwnRow | undefined)
    : undefined;
  if (!row) throw notFound("That connection doesn't exist.");
  return row;
}

/** Asks the simulated service whether the connection still works, and keeps the answer as its status. */
export function testConnection(hub: Hub, userId: number, connectionId: string): { ok: boolean; message: string | null } {
  const row = ownConnectionRow(hub, userId, connectionId);
  logCall(hub, row.id, "verify");
  const service = connectionsDb(hub).prepare("SELECT down FROM connection_service WHERE connection_id = ?").get(row.id) as { down: string | null } | undefined;
  if (service?.down) {
    hub.db.prepare("UPDATE connections SET status = 'error', last_error = ? WHERE id = ?").run(service.down, row.id);
    return { ok: false, message: service.down };
  }
  hub.db.prepare("UPDATE connections SET status = 'ok', last_error = NULL WHERE id = ?").run(row.id);
  return { ok: true, message: null };
}

/** Removes a connection with its boards; the user's own Vantle boards are never removed this way. */
export function deleteConnection(hub: Hub, userId: number, connectionId: string): void {
  const row = ownConnectionRow(hub, userId, connectionId);
  if (row.provider === "native") throw forbidden("Your own Vantle boards can’t be removed as a connection.");
  hub.db.transaction(() => {
    hub.db.prepare("DELETE FROM board_shares WHERE connection_id = ?").run(row.id);
    hub.db.prepare("DELETE FROM board_hidden WHERE connection_id = ?").run(row.id);
    hub.db.prepare("DELETE FROM connections WHERE id = ?").run(row.id);
  })();
}

/** Test control: the simulated service of a connection answers with an error (or works again). */
export function setServiceDown(hub: Hub, connectionId: number, message: string | null): void {
  connectionsDb(hub)
    .prepare("INSERT INTO connection_service (connection_id, down) VALUES (?, ?) ON CONFLICT(connection_id) DO UPDATE SET down = excluded.down")
    .run(connectionId, message);
}

// ---- browser sign-in ------------------------------------------------------------------------

type SignInRow = { seq: number; user_id: number; provider: string; state: string; message: string | null; expires_at: number };

/** Starts a browser sign-in: a ticket the app asks about, and a consent address the browser opens. */
export function startSignIn(hub: Hub, userId: number, providerKey: string, origin: string): { url: string; ticket: string } {
  const provider = providerOf(providerKey);
  if (!provider.oauth) throw notFound("That provider has no browser sign-in.");
  const ticket = randomBytes(24).toString("base64url");
  const consent = randomBytes(24).toString("base64url");
  connectionsDb(hub)
    .prepare("INSERT INTO sign_ins (user_id, provider, ticket_hash, consent_hash, expires_at) VALUES (?, ?, ?, ?, ?)")
    .run(userId, provider.key, sha256(ticket), sha256(consent), hub.clock.now() + connectionLimits.signInMs);
  return { url: `${origin}/connect/consent/${consent}`, ticket };
}

/** The state of a sign-in; a finished one is answered once and then spent. Foreign, spent or expired: 404. */
export function signInStatus(hub: Hub, userId: number, providerKey: string, ticket: string): { state: string; message: string | null } {
  const db = connectionsDb(hub);
  const row = db.prepare("SELECT * FROM sign_ins WHERE ticket_hash = ?").get(sha256(ticket)) as SignInRow | undefined;
  if (!row || row.user_id !== userId || row.provider !== providerKey || row.expires_at <= hub.clock.now()) throw notFound("That sign-in doesn't exist.");
  if (row.state !== "pending") db.prepare("DELETE FROM sign_ins WHERE seq = ?").run(row.seq);
  return { state: row.state, message: row.message };
}

export function consentFor(hub: Hub, consent: string): (SignInRow & { providerName: string }) | null {
  const row = connectionsDb(hub).prepare("SELECT * FROM sign_ins WHERE consent_hash = ?").get(sha256(consent)) as SignInRow | undefined;
  if (!row || row.state !== "pending" || row.expires_at <= hub.clock.now()) return null;
  return { ...row, providerName: providerOf(row.provider).name };
}

/** The browser's answer on the consent page: allowed makes the connection, denied fails the sign-in. */
export function answerConsent(hub: Hub, consent: string, allow: boolean): { provider: string; allowed: boolean; userId: number } | null {
  const row = consentFor(hub, consent);
  if (!row) return null;
  const provider = providerOf(row.provider);
  const db = connectionsDb(hub);
  if (allow) {
    makeConnection(hub, row.user_id, provider, provider.name, null);
    db.prepare("UPDATE sign_ins SET state = 'done', message = NULL WHERE seq = ?").run(row.seq);
  } else {
    db.prepare("UPDATE sign_ins SET state = 'failed', message = ? WHERE seq = ?").run(`You didn’t allow Vantle to use ${provider.name}.`, row.seq);
  }
  return { provider: provider.name, allowed: allow, userId: row.user_id };
}
