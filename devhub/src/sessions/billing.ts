// Billing on the stand-in hub: board billing links, billing clients, the stored money figures of a
// session, and a fake invoicing service with invoices and failures a test can inject. The rules
// themselves (a stop's figures, minutes and amounts) are the page's own billing module.
import type { BillingResult, BoardLink, Session, UserSettings } from "../../../ui/core/hub/records.ts";
import {
  billableAmount,
  billableMinutes,
  clampRate,
  currencyCodeOf,
  isBillableBoard,
  isHourlyRate,
  maxBillableMinutes,
  needsIdleDecision,
  rateLimits,
  stopFigures,
  type BillingRate,
  type ReceiptFigures,
} from "../../../ui/ledger/model/billing.ts";
import { sessionStateAt } from "../../../ui/sessions/model/fold.ts";
import { workedSeconds } from "../../../ui/core/model/worked.ts";
import { parseJson, tablesOnFirstUse } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, notFound } from "../core/http.ts";
import { boardsDb, ownedBoard, registerBoardLink } from "../boards/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS board_links (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  connection_id TEXT NOT NULL,
  board_id TEXT NOT NULL,
  link TEXT NOT NULL,
  PRIMARY KEY (user_id, connection_id, board_id)
);
CREATE TABLE IF NOT EXISTS billing_clients (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  connection_id INTEGER NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  email TEXT
);
CREATE TABLE IF NOT EXISTS invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  connection_id INTEGER NOT NULL,
  client_id TEXT NOT NULL,
  status TEXT NOT NULL,
  lines TEXT NOT NULL DEFAULT '[]',
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS invoicing_faults (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  session_id INTEGER,
  message TEXT NOT NULL,
  times INTEGER NOT NULL
);
`;

/** Creates the billing tables on first use (their rows go with their user on a reset). */
export const billingTables = tablesOnFirstUse(schema);

export const billingTexts = {
  notUnbilled: "Only an unbilled session can be billed.",
  noClient: "This session isn’t linked to a billing client.",
  noMinutes: "This session has no billable minutes.",
  idleFirst: "Decide about the idle time first.",
  unknownSession: "That session doesn't exist.",
  notYourConnection: "This session bills through a billing connection that isn’t yours: its owner sends it.",
  serviceDown: "The invoicing service didn’t answer.",
  minutesRange: `Billable minutes are between 0 and ${maxBillableMinutes}.`,
} as const;

// ---- Billing connections and their clients --------------------------------------------------

type ConnectionRow = { id: number; provider: string; kinds: string };

function billingConnection(hub: Hub, userId: number, connectionId: string | number): ConnectionRow | null {
  const row = hub.db.prepare("SELECT id, provider, kinds FROM connections WHERE id = ? AND user_id = ?").get(Number(connectionId), userId) as
    ConnectionRow | undefined;
  if (!row) return null;
  return parseJson<string[]>(row.kinds, []).includes("billing") ? row : null;
}

/** Clients every new billing connection starts with, so the demo has someone to bill. */
const demoClients = [
  { name: "Acme Ltd", email: "accounts@acme.test" },
  { name: "Globex", email: "billing@globex.test" },
  { name: "Initech", email: null },
];

/** Adds a billing connection of a provider, with its clients (the demo clients unless given). */
export function addBillingConnection(
  hub: Hub,
  userId: number,
  input: { provider?: string; name?: string; clients?: { name: string; email?: string | null }[] },
): { id: string; clients: { id: number; name: string; email: string | null }[] } {
  const db = billingTables(hub.db);
  return db.transaction(() => {
    const provider = input.provider ?? "stripe";
    const result = db
      .prepare("INSERT INTO connections (user_id, provider, name, kinds, status) VALUES (?, ?, ?, ?, 'ok')")
      .run(userId, provider, input.name ?? provider, JSON.stringify(["billing"]));
    const connectionId = Number(result.lastInsertRowid);
    const add = db.prepare("INSERT INTO billing_clients (connection_id, name, email) VALUES (?, ?, ?)");
    const clients = (input.clients ?? demoClients).map((c) => {
      const id = Number(add.run(connectionId, c.name, c.email ?? null).lastInsertRowid);
      return { id, name: c.name, email: c.email ?? null };
    });
    return { id: String(connectionId), clients };
  })();
}

export function billingClients(hub: Hub, userId: number, connectionId: string, search: string): { id: number; name: string; email: string | null }[] {
  if (!billingConnection(hub, userId, connectionId)) throw notFound("That billing connection doesn't exist.");
  const rows = billingTables(hub.db)
    .prepare("SELECT id, name, email FROM billing_clients WHERE connection_id = ? ORDER BY name COLLATE NOCASE, id")
    .all(Number(connectionId)) as { id: number; name: string; email: string | null }[];
  const needle = search.trim().toLowerCase();
  if (needle === "") return rows;
  return rows.filter((r) => r.name.toLowerCase().includes(needle) || (r.email ?? "").toLowerCase().includes(needle));
}

// ---- Board links ----------------------------------------------------------------------------

/** A board's billing link (its owner's: whoever works on a shared board bills to the same client). */
export function boardLink(hub: Hub, connectionId: string | number | null | undefined, boardId: string | null | undefined): BoardLink | null {
  if (connectionId === null || connectionId === undefined || boardId === null || boardId === undefined) return null;
  const row = billingTables(hub.db).prepare("SELECT link FROM board_links WHERE connection_id = ? AND board_id = ?").get(String(connectionId), boardId) as
    { link: string } | undefined;
  return row ? parseJson<BoardLink | null>(row.link, null) : null;
}

// Every board answer carries its link (to those who see its money).
registerBoardLink(boardLink);

/** Whether time on the board bills: it has a link and is not time only. */
export function boardBills(hub: Hub, connectionId: string | number | null | undefined, boardId: string | null | undefined): boolean {
  const link = boardLink(hub, connectionId, boardId);
  if (!link) return false;
  const row = boardsDb(hub).prepare("SELECT settings FROM boards WHERE connection_id = ? AND id = ?").get(Number(connectionId), boardId) as
    { settings: string } | undefined;
  return isBillableBoard({ link, time_only: parseJson<{ time_only?: boolean }>(row?.settings, {}).time_only === true });
}

/** Checks and stores a board's link; answers the stored link. */
export function linkBoard(hub: Hub, userId: number, connectionId: string, boardId: string, f: Record<string, unknown>): BoardLink {
  const board = ownedBoard(hub, userId, connectionId, boardId);
  const errors: Record<string, string> = {};
  const billingId = f.billing_connection_id;
  const connection = typeof billingId === "string" || typeof billingId === "number" ? billingConnection(hub, userId, billingId) : null;
  if (!connection) errors.billing_connection_id = "Pick one of your billing connections.";
  const clientId = f.client_id;
  const client =
    connection && (typeof clientId === "string" || typeof clientId === "number")
      ? (billingTables(hub.db).prepare("SELECT id, name FROM billing_clients WHERE id = ? AND connection_id = ?").get(Number(clientId), connection.id) as
          { id: number; name: string } | undefined)
      : undefined;
  if (connection && !client) errors.client_id = "Pick the client this board bills to.";
  const rate = f.hourly_rate;
  if (!(rate === null || rate === undefined || isHourlyRate(rate))) {
    errors.hourly_rate = `The rate is a number from ${rateLimits.min} to ${rateLimits.max}.`;
  }
  // A code in any case is kept upper-cased.
  const currency = f.currency === null || f.currency === undefined ? null : currencyCodeOf(f.currency);
  if (f.currency !== null && f.currency !== undefined && currency === null) {
    errors.currency = "The currency is a three-letter code.";
  }
  const mode = f.invoice_mode ?? "append";
  if (mode !== "append" && mode !== "new") errors.invoice_mode = "Pick append or new.";
  for (const key of ["line_breakdown", "write_time_entries"]) {
    if (f[key] !== undefined && typeof f[key] !== "boolean") errors[key] = "That value isn't allowed.";
  }
  if (Object.keys(errors).length > 0) throw invalid(errors);
  const link: BoardLink = {
    billing_connection_id: String(connection!.id),
    client_id: client!.id,
    client_name: typeof f.client_name === "string" && f.client_name.trim() !== "" ? f.client_name.trim() : client!.name,
    hourly_rate: typeof rate === "number" ? clampRate(rate) : null,
    currency,
    invoice_mode: mode as BoardLink["invoice_mode"],
    line_breakdown: f.line_breakdown !== false,
    ...(typeof f.write_time_entries === "boolean" ? { write_time_entries: f.write_time_entries } : {}),
  };
  billingTables(hub.db)
    .prepare(
      "INSERT INTO board_links (user_id, connection_id, board_id, link) VALUES (?, ?, ?, ?) " +
        "ON CONFLICT(user_id, connection_id, board_id) DO UPDATE SET link = excluded.link",
    )
    .run(userId, String(board.connection_id), board.id, JSON.stringify(link));
  return link;
}

/**
 * A session waiting to be billed on a board that was not linked when it stopped, once the board is
 * linked: it bills to the link's client, at the link's rate and currency when the link has them.
 */
export function withBoardLink(session: Session, link: BoardLink, settings: UserSettings): Session {
  return withAmount(
    {
      ...session,
      billing: { connection_id: link.billing_connection_id, client_id: link.client_id, client_name: link.client_name, invoice_id: null },
      hourly_rate: link.hourly_rate ?? session.hourly_rate,
      currency: link.currency ?? session.currency,
    },
    settings,
  );
}

export function unlinkBoard(hub: Hub, userId: number, connectionId: string, boardId: string): void {
  const board = ownedBoard(hub, userId, connectionId, boardId);
  billingTables(hub.db).prepare("DELETE FROM board_links WHERE connection_id = ? AND board_id = ?").run(String(board.connection_id), board.id);
}

// ---- Stored figures -------------------------------------------------------------------------

const rateOf = (session: Pick<Session, "hourly_rate">, settings: UserSettings): number => {
  const n = Number(session.hourly_rate ?? settings.hourly_rate);
  return Number.isFinite(n) ? n : settings.hourly_rate;
};

/** Worked seconds that bill: focus and overtime, less the idle time when the user removed it. */
export function billableSeconds(session: Session): number {
  const idle = session.idle_decision === "removed" ? (session.idle_seconds ?? 0) : 0;
  return Math.max(0, workedSeconds(session) - idle);
}

/** The session's amount: minutes at its rate while it is money, none while it is time only. */
export function withAmount(session: Session, settings: UserSettings): Session {
  const money = session.status === "unbilled" || session.status === "billed";
  return { ...session, amount: money ? billableAmount(session.billable_minutes ?? 0, rateOf(session, settings)) : null };
}

export type FoldedFigures = ReceiptFigures & BillingRate & Required<Pick<Session, "idle_seconds" | "interruptions">>;

/**
 * The figures of a session that ended at `end`, by the page's own rule (`stopFigures`, the one the
 * receipt shows before the hub answers): focus and overtime from the fold, billable minutes by the
 * user's rounding unit, the amount at `link`'s rate, else the session's, else the user's; with the
 * fold's idle time and interruptions. An idle time the user has removed is taken off the minutes.
 */
export function foldedFigures(session: Session, end: number, link: BoardLink | null, settings: UserSettings): FoldedFigures {
  const state = sessionStateAt(session, end);
  const figures: FoldedFigures = {
    ...stopFigures(state, session, link, settings),
    idle_seconds: Math.round(state.idleMs / 1000),
    interruptions: state.interruptions,
  };
  if (session.idle_decision !== "removed") return figures;
  const minutes = billableMinutes(billableSeconds({ ...session, ...figures }), settings.rounding_minutes);
  return { ...figures, billable_minutes: minutes, amount: billableAmount(minutes, figures.hourly_rate) };
}

/**
 * A session stopped at `end` with its stored figures: its board's link decides whether it waits to be
 * billed ("unbilled", with its amount) or is kept as time ("tracked", without one), and the rate and
 * currency it bills at.
 */
export function stoppedFigures(hub: Hub, session: Session, end: number, settings: UserSettings): Session {
  const bills = boardBills(hub, session.connection_id, session.board_id);
  const link = bills ? boardLink(hub, session.connection_id, session.board_id) : null;
  const figures = foldedFigures(session, end, link, settings);
  return {
    ...session,
    ...figures,
    status: bills ? "unbilled" : "tracked",
    ended_at: end,
    billing: link ? { connection_id: link.billing_connection_id, client_id: link.client_id, client_name: link.client_name, invoice_id: null } : null,
    amount: bills ? figures.amount : null,
  };
}

/**
 * A change to a stopped session: a new idle decision recomputes the minutes from the worked time;
 * any change to status, minutes or the idle decision recomputes the amount.
 */
export function changedFigures(hub: Hub, before: Session, after: Session, settings: UserSettings): Session {
  let next = after;
  if (after.idle_decision !== before.idle_decision) {
    next = { ...next, billable_minutes: billableMinutes(billableSeconds(next), settings.rounding_minutes) };
  }
  if (after.status === "unbilled" && before.status !== "unbilled" && !next.billing) {
    // Time turned into money takes the board's rate as it is now (its link's, else the user's),
    // not the one the time carried from its stop.
    const link = boardLink(hub, next.connection_id, next.board_id);
    next = {
      ...next,
      billing: link ? { connection_id: link.billing_connection_id, client_id: link.client_id, client_name: link.client_name, invoice_id: null } : null,
      hourly_rate: link?.hourly_rate ?? settings.hourly_rate,
      currency: link?.currency ?? settings.currency,
    };
  }
  if (next.status !== before.status || next.billable_minutes !== before.billable_minutes || next.idle_decision !== before.idle_decision) {
    next = withAmount(next, settings);
  }
  return next;
}

export function checkBillableMinutes(value: unknown): string | null {
  if (typeof value !== "number" || !Number.isInteger(value)) return "That value isn't allowed.";
  if (value < 0 || value > maxBillableMinutes) return billingTexts.minutesRange;
  return null;
}

// ---- The fake invoicing service -------------------------------------------------------------

export type InvoicingFault = { session_id?: number | null; message?: string; times?: number };

/** The next sends fail: for one session, or for any when no session is named. */
export function addInvoicingFault(hub: Hub, userId: number, fault: InvoicingFault): void {
  billingTables(hub.db)
    .prepare("INSERT INTO invoicing_faults (user_id, session_id, message, times) VALUES (?, ?, ?, ?)")
    .run(userId, fault.session_id ?? null, fault.message ?? billingTexts.serviceDown, Math.max(1, Math.floor(fault.times ?? 1)));
}

function takeFault(hub: Hub, userId: number, sessionId: number): string | null {
  const row = billingTables(hub.db)
    .prepare(
      "SELECT id, message, times FROM invoicing_faults WHERE user_id = ? AND (session_id IS NULL OR session_id = ?) ORDER BY session_id IS NULL, id LIMIT 1",
    )
    .get(userId, sessionId) as { id: number; message: string; times: number } | undefined;
  if (!row) return null;
  if (row.times <= 1) hub.db.prepare("DELETE FROM invoicing_faults WHERE id = ?").run(row.id);
  else hub.db.prepare("UPDATE invoicing_faults SET times = times - 1 WHERE id = ?").run(row.id);
  return row.message;
}

type InvoiceLine = { session_id: number; description: string; minutes: number; rate: number | null; amount: number; currency: string | null };

export type Invoice = { id: number; connection_id: number; client_id: string; status: string; lines: InvoiceLine[] };

export function invoicesOf(hub: Hub, userId: number): Invoice[] {
  const rows = billingTables(hub.db)
    .prepare("SELECT id, connection_id, client_id, status, lines FROM invoices WHERE user_id = ? ORDER BY id")
    .all(userId) as (Omit<Invoice, "lines"> & { lines: string })[];
  return rows.map((r) => ({ ...r, lines: parseJson<InvoiceLine[]>(r.lines, []) }));
}

/** The invoice a line goes on: the client's open one when appending, else one per billing run. */
function invoiceFor(hub: Hub, userId: number, session: Session, mode: string, run: Map<string, number>): number {
  const connectionId = Number(session.billing!.connection_id);
  const clientId = String(session.billing!.client_id);
  const key = `${connectionId}:${clientId}`;
  const made = run.get(key);
  if (made !== undefined) return made;
  if (mode !== "new") {
    const open = hub.db
      .prepare("SELECT id FROM invoices WHERE user_id = ? AND connection_id = ? AND client_id = ? AND status = 'pending' ORDER BY id DESC LIMIT 1")
      .get(userId, connectionId, clientId) as { id: number } | undefined;
    if (open) {
      run.set(key, open.id);
      return open.id;
    }
  }
  const id = Number(
    hub.db
      .prepare("INSERT INTO invoices (user_id, connection_id, client_id, status, created_at) VALUES (?, ?, ?, 'pending', ?)")
      .run(userId, connectionId, clientId, hub.clock.now()).lastInsertRowid,
  );
  run.set(key, id);
  return id;
}

/** Puts a line that is not a session (a job's quote, a fixed extra) on the client's invoice of the board's link. */
export function addInvoiceLine(hub: Hub, userId: number, link: BoardLink, line: { description: string; amount: number; currency: string | null }): string {
  billingTables(hub.db);
  const holder = { billing: { connection_id: link.billing_connection_id, client_id: link.client_id } } as unknown as Session;
  const invoiceId = invoiceFor(hub, userId, holder, link.invoice_mode ?? "append", new Map());
  const row = hub.db.prepare("SELECT lines FROM invoices WHERE id = ?").get(invoiceId) as { lines: string };
  const lines = parseJson<InvoiceLine[]>(row.lines, []);
  lines.push({ session_id: 0, description: line.description, minutes: 0, rate: null, amount: line.amount, currency: line.currency });
  hub.db.prepare("UPDATE invoices SET lines = ? WHERE id = ?").run(JSON.stringify(lines), invoiceId);
  return String(invoiceId);
}

type SessionStore = {
  find: (id: number) => Session | null;
  save: (session: Session) => Session;
};

/**
 * Sends `userId`'s sessions to their clients' invoices, one result per asked id, in the order asked.
 * `sender` sends them (the user, or a job's owner billing the job's time) and must own each session's
 * billing connection: the invoice is theirs, made through their invoicing service.
 */
export function sendToBilling(hub: Hub, userId: number, ids: number[], store: SessionStore, sender: number = userId): BillingResult[] {
  billingTables(hub.db);
  const run = new Map<string, number>();
  return ids.map((id) => {
    const fail = (error: string): BillingResult => ({ session_id: id, ok: false, error, invoice_id: null });
    const session = store.find(id);
    if (!session) return fail(billingTexts.unknownSession);
    if (session.status !== "unbilled") return fail(billingTexts.notUnbilled);
    if (!session.billing || session.billing.client_id === undefined || !session.billing.connection_id) return fail(billingTexts.noClient);
    if (!billingConnection(hub, sender, session.billing.connection_id)) return fail(billingTexts.notYourConnection);
    if (needsIdleDecision(session)) return fail(billingTexts.idleFirst);
    if (!((session.billable_minutes ?? 0) > 0)) return fail(billingTexts.noMinutes);
    const fault = takeFault(hub, userId, id);
    if (fault !== null) return fail(fault);
    const link = boardLink(hub, session.connection_id, session.board_id);
    const invoiceId = invoiceFor(hub, sender, session, link?.invoice_mode ?? "append", run);
    const row = hub.db.prepare("SELECT lines FROM invoices WHERE id = ?").get(invoiceId) as { lines: string };
    const lines = parseJson<InvoiceLine[]>(row.lines, []);
    lines.push({
      session_id: id,
      description: session.description ?? session.task_title ?? "",
      minutes: session.billable_minutes ?? 0,
      rate: session.hourly_rate === null || session.hourly_rate === undefined ? null : Number(session.hourly_rate),
      amount: Number(session.amount ?? 0),
      currency: session.currency ?? null,
    });
    hub.db.prepare("UPDATE invoices SET lines = ? WHERE id = ?").run(JSON.stringify(lines), invoiceId);
    store.save({
      ...session,
      status: "billed",
      billed_at: hub.clock.now(),
      billing: { ...session.billing, invoice_id: String(invoiceId) },
    });
    return { session_id: id, ok: true, error: null, invoice_id: String(invoiceId) };
  });
}
