// Jobs on the stand-in hub: a board seen as one piece of quoted work. The job record keeps what the
// user chose (quote, switches, note, booking, what was invoiced); every figure of the answer (steps,
// sections, totals, the pending invoice) is worked out from the board's tasks and sessions on each
// read. Card billing lives on the task's record. The rules in words are in devhub/README.md.
import type { CardBilling, Job, JobStep, Session, Task } from "../../../ui/core/hub/records.ts";
import { extraState, needsApproval } from "../../../ui/ledger/model/billing.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, HttpError, invalid, notFound } from "../core/http.ts";
import { boardBills, boardLink, withAmount } from "../sessions/billing.ts";
import { saveSession, sessionTables, settingsOf as userSettingsOf } from "../sessions/sessions.ts";
import { billingWithoutPrices, seesBoardPrices, viewerIdOf, type Viewer } from "../boards/prices.ts";
import { boardPeople } from "../boards/reach.ts";
import { userRow } from "../accounts/users.ts";
import { boardsDb, boardTasks, columnsOf, recordOf, saveRecord, type BoardRow, type TaskRecord, type TaskRow } from "../boards/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS jobs (
  board_seq INTEGER PRIMARY KEY REFERENCES boards(seq) ON DELETE CASCADE,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  record TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS job_invoice_faults (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  line TEXT,
  message TEXT NOT NULL
);
`;

const tables = tablesOnFirstUse(schema);

export function jobTables(hub: Hub): Db {
  return tables(boardsDb(hub));
}

export type JobNote = { body: string; tag: string | null; user_id: number; user_name: string };

/** What the hub keeps of a job; the rest of the answer is worked out. */
export type JobRecord = {
  quote: number | null;
  chained: boolean;
  extras_need_ok: boolean;
  bill_travel: boolean;
  completed_at: number | null;
  preset_id: number | null;
  preset_name: string | null;
  /** Task ids laid out from the preset; null for a board made into a job (then nothing is an extra). */
  planned: string[] | null;
  /** Per laid-out task: the preset step's key and the area it was laid out for. */
  step_keys: Record<string, { key: string; area: string | null }>;
  note: JobNote | null;
  starts_on: string | null;
  ends_on: string | null;
  quote_invoiced: { amount: number; at: number } | null;
  created_at: number;
};

export type JobRow = { board_seq: number; owner_id: number; record: JobRecord };

export const jobTexts = {
  notAJob: "This board isn't a job.",
  alreadyAJob: "This board is already a job.",
  notYours: "Only the job’s owner can change this.",
  nativeOnly: "Only Vantle boards can be jobs.",
  quote: "A price, or empty for none.",
  noClient: "This job’s board isn’t linked to a client, so there is nothing to invoice it to.",
  hidden: "The space’s owner keeps job prices to themselves.",
} as const;

export function jobOf(hub: Hub, board: BoardRow): JobRow | null {
  const row = jobTables(hub).prepare("SELECT board_seq, owner_id, record FROM jobs WHERE board_seq = ?").get(board.seq) as
    { board_seq: number; owner_id: number; record: string } | undefined;
  return row ? { ...row, record: parseJson<JobRecord>(row.record, {} as JobRecord) } : null;
}

export function requireJob(hub: Hub, board: BoardRow): JobRow {
  const job = jobOf(hub, board);
  if (!job) throw notFound(jobTexts.notAJob);
  return job;
}

export function saveJob(hub: Hub, board: BoardRow, ownerId: number, record: JobRecord): JobRow {
  jobTables(hub)
    .prepare("INSERT INTO jobs (board_seq, owner_id, record) VALUES (?, ?, ?) ON CONFLICT(board_seq) DO UPDATE SET record = excluded.record")
    .run(board.seq, ownerId, JSON.stringify(record));
  return { board_seq: board.seq, owner_id: ownerId, record };
}

export function newJobRecord(hub: Hub, input: Partial<JobRecord>): JobRecord {
  return {
    quote: null,
    chained: false,
    extras_need_ok: true,
    bill_travel: false,
    completed_at: null,
    preset_id: null,
    preset_name: null,
    planned: null,
    step_keys: {},
    note: null,
    starts_on: null,
    ends_on: null,
    quote_invoiced: null,
    created_at: hub.clock.now(),
    ...input,
  };
}

/** A quote as sent: null, or a number of 0 or more (two decimals kept); undefined when it is not one. */
export function readMoney(value: unknown): number | null | undefined {
  if (value === null) return null;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0 || value > 100_000_000) return undefined;
  return Math.round(value * 100) / 100;
}

/** Whether the board's money is kept from this viewer (the rule is `seesPrices`). */
export const pricesHidden = (hub: Hub, board: BoardRow, viewer: Viewer): boolean => !seesBoardPrices(hub, viewer, board.connection_id, board.id);

/** The board's own job summary, as the boards list carries it. */
export function jobSummary(hub: Hub, board: BoardRow, viewer: Viewer) {
  const job = jobOf(hub, board);
  if (!job) return null;
  const hidden = pricesHidden(hub, board, viewer);
  const r = job.record;
  return {
    chained: r.chained,
    quote: hidden ? null : r.quote,
    prices_hidden: hidden,
    extras_need_ok: r.extras_need_ok,
    completed_at: r.completed_at,
    bill_travel: r.bill_travel,
    yours: job.owner_id === viewerIdOf(viewer),
    preset_name: r.preset_name,
  };
}

// ---- Card billing --------------------------------------------------------------------------

/** What a task keeps of its billing; `untouched` and `awaiting` are worked out when answering. */
export type StoredBilling = Omit<CardBilling, "untouched" | "awaiting" | "asks_ok">;

const storedBilling = (record: TaskRecord): StoredBilling | null => (record.billing ? (record.billing as StoredBilling) : null);

const round2 = (n: number) => Math.round(n * 100) / 100;

type BoardSession = Session & { user_id: number };

/** What the figures read of each session on the board, from the indexed copies of its fields. */
type SessionFigures = Pick<Session, "id" | "status" | "started_at" | "task_id" | "kind" | "ended_at" | "amount"> & {
  user_id: number;
  worked: number;
  breaks: number;
};

/**
 * Whose time a board's job counts: those who may log time on the board now (its owner, and the
 * space's people its teams let in), as the list a statement reads with `json_each`. Time someone
 * keeps from before they left counts in their own Ledger, never on the owner's job or invoice.
 */
const peopleText = (hub: Hub, board: BoardRow): string => JSON.stringify(boardPeople(hub, board.connection_id, board.id));
const ofPeople = "user_id IN (SELECT value FROM json_each(?))";

function sessionFigures(hub: Hub, board: BoardRow): SessionFigures[] {
  // Read from one covering index, in board order, as plain arrays: thousands of sessions stay quick.
  const rows = sessionTables(hub.db)
    .prepare(
      `SELECT id, user_id, status, started_at, worked_seconds, task_id, marks, ended_at, amount, break_seconds
       FROM sessions INDEXED BY sessions_by_board_figures
       WHERE connection_id = ? AND board_id = ? AND ${ofPeople} AND status != 'discarded' ORDER BY started_at, id`,
    )
    .raw()
    .all(String(board.connection_id), board.id, peopleText(hub, board)) as [
    number,
    number,
    Session["status"],
    number,
    number,
    string | null,
    number,
    number | null,
    number | null,
    number,
  ][];
  return rows.map(([id, user_id, status, started_at, worked, task_id, marks, ended_at, amount, breaks]) => ({
    id,
    user_id,
    status,
    started_at,
    worked,
    task_id,
    kind: marks & 2 ? "travel" : null,
    ended_at,
    amount,
    breaks,
  }));
}

/**
 * What a job's figures need of its board's sessions, added up by SQLite from the board's covering
 * index: time per task, the tasks being timed now, travel, pauses, breaks, the first start and last
 * end, and the amounts waiting to bill. Sessions running or held count only as running.
 */
function sessionSums(hub: Hub, board: BoardRow) {
  const db = sessionTables(hub.db);
  const where = `FROM sessions INDEXED BY sessions_by_board_figures WHERE connection_id = ? AND board_id = ? AND ${ofPeople}`;
  const keys = [String(board.connection_id), board.id, peopleText(hub, board)] as const;
  const end = "COALESCE(ended_at, started_at + worked_seconds * 1000)";
  const [first, last, travel, interrupted, breaks, unbilled] = db
    .prepare(
      `SELECT MIN(started_at), MAX(${end}), COALESCE(SUM(CASE WHEN marks & 2 THEN worked_seconds ELSE 0 END), 0),
         COALESCE(SUM(MAX(0, ROUND((${end} - started_at) / 1000.0) - worked_seconds - break_seconds)), 0), COALESCE(SUM(break_seconds), 0),
         COALESCE(SUM(CASE WHEN status = 'unbilled' THEN COALESCE(amount, 0) ELSE 0 END), 0)
       ${where} AND status NOT IN ('discarded', 'running', 'parked')`,
    )
    .raw()
    .get(...keys) as [number | null, number | null, number, number, number, number];
  const workedBy = new Map(
    db
      .prepare(
        `SELECT task_id, SUM(worked_seconds) ${where} AND status NOT IN ('discarded', 'running', 'parked') AND marks & 2 = 0 AND task_id IS NOT NULL GROUP BY task_id`,
      )
      .raw()
      .all(...keys) as [string, number][],
  );
  const running = new Set(
    (
      db
        .prepare(`SELECT task_id ${where} AND status IN ('running', 'parked') AND task_id IS NOT NULL`)
        .raw()
        .all(...keys) as [string][]
    ).map((r) => r[0]),
  );
  return { workedBy, running, travel, interrupted, breaks, first, last, unbilled };
}

function boardSessions(hub: Hub, board: BoardRow): BoardSession[] {
  const rows = sessionTables(hub.db)
    .prepare(
      `SELECT id, user_id, record FROM sessions WHERE connection_id = ? AND board_id = ? AND ${ofPeople} AND status != 'discarded' ORDER BY started_at, id`,
    )
    .all(String(board.connection_id), board.id, peopleText(hub, board)) as { id: number; user_id: number; record: string }[];
  return rows.map((r) => ({ ...parseJson<Session>(r.record, {} as Session), id: r.id, user_id: r.user_id }));
}

function isDone(board: BoardRow, record: TaskRecord): boolean {
  return columnsOf(board).find((c) => c.id === record.column_id)?.kind === "done";
}

/** Extras are the tasks of a preset job that the preset did not lay out. */
const isExtraTask = (job: JobRecord, taskId: string) => job.planned !== null && !job.planned.includes(taskId);

function answeredBilling(stored: StoredBilling | null, worked: number, jobAsks: boolean, done: boolean): CardBilling | null {
  if (!stored || stored.kind === null || stored.kind === undefined) return null;
  const billing: CardBilling = { ...stored, untouched: worked === 0 && !done };
  billing.awaiting = !billing.invoiced_at && extraState(billing, { finished: false, jobAsks }) === "not_agreed";
  return billing;
}

// ---- The job as answered ---------------------------------------------------------------------

type Figures = { job: Job; sessions: SessionFigures[]; tasks: TaskRow[] };

/** The whole `Job` answer for a viewer: every figure from the board's tasks and sessions. */
export function jobFigures(hub: Hub, board: BoardRow, row: JobRow, viewerId: number): Figures {
  const r = row.record;
  const tasks = boardTasks(hub, board).filter((t) => !recordOf(t).parent_id);
  const link = boardLink(hub, board.connection_id, board.id);
  const ownerSettings = userSettingsOf(hub, row.owner_id);
  const boardRate = link?.hourly_rate ?? ownerSettings.hourly_rate ?? null;
  const currency = link?.currency ?? ownerSettings.currency ?? "GBP";
  const hidden = pricesHidden(hub, board, viewerId);
  const bills = boardBills(hub, board.connection_id, board.id);
  const jobAsks = r.extras_need_ok;

  const { workedBy, running, travel, interrupted, breaks, first, last, unbilled } = sessionSums(hub, board);

  const usual = usualFrom(hub, board, r);

  const steps: JobStep[] = tasks.map((t) => {
    const record = recordOf(t);
    const done = isDone(board, record);
    const actual = workedBy.get(t.id) ?? 0;
    const stored = storedBilling(record);
    const extra = isExtraTask(r, t.id);
    const billing = answeredBilling(stored, actual, jobAsks, done);
    let value: number | null;
    if (billing?.kind === "fixed") value = billing.declined_at ? 0 : (billing.amount ?? null);
    else {
      const rate = billing?.kind === "hourly" ? (billing.rate ?? boardRate) : boardRate;
      value = rate === null ? null : round2((actual / 3600) * rate);
    }
    return {
      task_id: t.id,
      title: record.title,
      done,
      running: running.has(t.id),
      extra,
      unpriced: extra && stored === null,
      billing: billing && hidden ? billingWithoutPrices(billing) : billing,
      allotted_minutes: record.allotted_minutes ?? null,
      actual_seconds: actual,
      usual_seconds: usual?.byKey.get(r.step_keys[t.id]?.key ?? "") ?? null,
      value: hidden ? null : value,
      area: r.step_keys[t.id]?.area ?? null,
    };
  });

  const overOf = (s: JobStep) => (s.allotted_minutes ? Math.max(0, s.actual_seconds - s.allotted_minutes * 60) : 0);
  const sum = (list: JobStep[], f: (s: JobStep) => number) => list.reduce((n, s) => n + f(s), 0);
  const valueSum = (list: JobStep[]) => (list.some((s) => s.value === null) ? null : round2(sum(list, (s) => s.value ?? 0)));

  // Sections: runs of cards with the same section, in board order; extras on their own.
  const runs: { key: string; steps: JobStep[] }[] = [];
  for (const [i, step] of steps.entries()) {
    const key = step.extra ? "\u0000extras" : (recordOf(tasks[i]!).section ?? "");
    const last = runs[runs.length - 1];
    if (last && last.key === key) last.steps.push(step);
    else runs.push({ key, steps: [step] });
  }
  const named = runs.some((r) => r.key !== "");
  const sections = named
    ? runs.map(({ key, steps: list }) => ({
        kind: key === "\u0000extras" ? "extras" : key === "" ? "none" : key,
        title: key === "\u0000extras" ? "Extras" : key,
        task_ids: list.map((s) => s.task_id),
        allotted_minutes: sum(list, (s) => s.allotted_minutes ?? 0),
        actual_seconds: sum(list, (s) => s.actual_seconds),
        value: hidden ? null : valueSum(list),
        over_seconds: sum(list, overOf),
        done: list.every((s) => s.done),
      }))
    : [];

  const extras = steps.filter((s) => s.billing && !s.billing.declined_at);
  const actual = sum(steps, (s) => s.actual_seconds);
  const hourlyExtras = extras.filter((s) => s.billing?.kind === "hourly");
  const fixedExtras = extras.filter((s) => s.billing?.kind === "fixed");
  const totals = {
    actual_seconds: actual,
    allotted_minutes: sum(steps, (s) => s.allotted_minutes ?? 0),
    over_seconds: sum(steps, overOf),
    effective_hourly_rate: !hidden && r.quote !== null && actual > 0 ? round2(r.quote / (actual / 3600)) : null,
    value: hidden ? null : valueSum(steps),
    awaiting_ok: steps.filter((s) => s.billing?.awaiting).length,
    hourly_extras_value: hidden ? 0 : round2(sum(hourlyExtras, (s) => s.value ?? 0)),
    fixed_extras_value: hidden ? 0 : round2(sum(fixedExtras, (s) => s.billing?.amount ?? 0)),
    travel_seconds: travel,
    extras_seconds: sum(
      steps.filter((s) => s.extra),
      (s) => s.actual_seconds,
    ),
    elapsed_seconds: first === null || last === null ? 0 : Math.round((last - first) / 1000),
    interrupted_seconds: interrupted,
    break_seconds: breaks,
  };

  // The pending invoice: the quote not yet invoiced, fixed extras owed, and time waiting to bill.
  let pending: { quote: number | null; fixed: { task_id: string; amount: number }[]; hourly: number } | null = null;
  if (bills && !hidden) {
    const fixed = fixedExtras
      .filter((s) => s.done && !s.billing!.invoiced_at && (s.billing!.amount ?? 0) > 0)
      .filter((s) => !needsApproval(s.billing!, jobAsks) || !!s.billing!.approved_at)
      .map((s) => ({ task_id: s.task_id, amount: s.billing!.amount! }));
    const hourly = round2(unbilled);
    pending = { quote: r.quote !== null && !r.quote_invoiced ? r.quote : null, fixed, hourly };
  }

  const next = r.completed_at
    ? null
    : (steps.find((s) => !s.done && !(s.extra && s.billing && (s.billing.declined_at || (s.billing.untouched && !s.billing.approved_at)))) ?? null);
  const job: Job = {
    name: board.name,
    connection_id: String(board.connection_id),
    board_id: board.id,
    currency,
    quote: hidden ? null : r.quote,
    prices_hidden: hidden,
    chained: r.chained,
    extras_need_ok: r.extras_need_ok,
    bill_travel: r.bill_travel,
    yours: row.owner_id === viewerId,
    completed_at: r.completed_at,
    preset_id: r.preset_id !== null && presetExists(hub, r.preset_id) ? r.preset_id : null,
    preset_name: r.preset_name,
    next_task_id: next?.task_id ?? null,
    client:
      link && !hidden
        ? { name: link.client_name, billing_connection_id: link.billing_connection_id, billing_provider: billingProvider(hub, link.billing_connection_id) }
        : null,
    note: r.note,
    starts_on: r.starts_on,
    ends_on: r.ends_on,
    steps,
    sections,
    totals,
    compare: usual ? { usual_seconds: usual.seconds, usual_over_seconds: usual.overSeconds, jobs: usual.jobs } : null,
    invoice: { pending, quote: hidden ? null : r.quote_invoiced },
  };
  // The sessions one by one only for a caller that goes through them (invoicing).
  return {
    job,
    tasks,
    get sessions() {
      return sessionFigures(hub, board);
    },
  };
}

/** The middle value (the rounded mean of the middle two), or null for none. */
export const median = (values: number[]): number | null => {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : Math.round((sorted[mid - 1]! + sorted[mid]!) / 2);
};

/**
 * What jobs like this usually take: the median time of the other finished jobs from the same
 * preset (a minute or more of work), the median of their time over the allotments (each step's time
 * beyond its own allotment), and per preset step key the median time of its cards.
 */
function usualFrom(
  hub: Hub,
  board: BoardRow,
  record: JobRecord,
): { seconds: number | null; overSeconds: number | null; jobs: number; byKey: Map<string, number> } | null {
  if (record.preset_id === null) return null;
  const others = jobTables(hub)
    .prepare(
      `SELECT j.record AS job_record, b.* FROM jobs j JOIN boards b ON b.seq = j.board_seq
       WHERE j.board_seq != ? AND json_extract(j.record, '$.preset_id') = ? AND json_extract(j.record, '$.completed_at') IS NOT NULL`,
    )
    .all(board.seq, record.preset_id) as (BoardRow & { job_record: string })[];
  const byTask = sessionTables(hub.db).prepare(
    `SELECT task_id, SUM(worked_seconds) AS worked FROM sessions INDEXED BY sessions_by_board_figures
     WHERE connection_id = ? AND board_id = ? AND ${ofPeople} AND status NOT IN ('discarded', 'running', 'parked') AND marks & 2 = 0
     GROUP BY task_id`,
  );
  const totals: number[] = [];
  const overs: number[] = [];
  const keyTimes = new Map<string, number[]>();
  for (const { job_record, ...other } of others) {
    const keys = parseJson<JobRecord>(job_record, {} as JobRecord).step_keys ?? {};
    const rows = byTask.all(String(other.connection_id), other.id, peopleText(hub, other as BoardRow)) as { task_id: string | null; worked: number }[];
    const total = rows.reduce((n, row) => n + row.worked, 0);
    if (total < 60) continue;
    totals.push(total);
    const allotted = new Map(boardTasks(hub, other as BoardRow).map((t) => [t.id, recordOf(t).allotted_minutes ?? null]));
    overs.push(
      rows.reduce((n, row) => {
        const minutes = row.task_id ? allotted.get(row.task_id) : null;
        return n + (minutes ? Math.max(0, row.worked - minutes * 60) : 0);
      }, 0),
    );
    for (const row of rows) {
      const key = row.task_id ? keys[row.task_id]?.key : undefined;
      if (key && row.worked > 0) keyTimes.set(key, [...(keyTimes.get(key) ?? []), row.worked]);
    }
  }
  const byKey = new Map<string, number>();
  for (const [key, values] of keyTimes) byKey.set(key, median(values)!);
  return { seconds: median(totals), overSeconds: median(overs), jobs: totals.length, byKey };
}

function billingProvider(hub: Hub, connectionId: string): string {
  const row = hub.db.prepare("SELECT provider FROM connections WHERE id = ?").get(Number(connectionId)) as { provider: string } | undefined;
  return row?.provider ?? "";
}

function presetExists(hub: Hub, id: number): boolean {
  try {
    return !!hub.db.prepare("SELECT 1 FROM presets WHERE id = ?").get(id);
  } catch {
    return false;
  }
}

// ---- Writes ------------------------------------------------------------------------------------

/** The owner alone changes a job; anyone else who reaches the board gets 403. */
export function requireOwnJob(job: JobRow, userId: number): void {
  if (job.owner_id !== userId) throw forbidden(jobTexts.notYours);
}

const dateShape = /^\d{4}-\d{2}-\d{2}$/;

/** Applies an `updateJob` body to the record; every field is checked before anything changes. */
export function applyJobPatch(hub: Hub, job: JobRow, f: Record<string, unknown>, userId: number, hidden: boolean): JobRecord {
  const next: JobRecord = { ...job.record };
  const errors: Record<string, string> = {};
  if ("quote" in f) {
    if (hidden) throw forbidden(jobTexts.hidden);
    const quote = readMoney(f.quote);
    if (quote === undefined) errors.quote = jobTexts.quote;
    else next.quote = quote;
  }
  for (const key of ["chained", "extras_need_ok", "bill_travel"] as const) {
    if (!(key in f)) continue;
    if (typeof f[key] !== "boolean") errors[key] = "Send true or false.";
    else next[key] = f[key] as boolean;
  }
  if ("completed" in f) {
    if (typeof f.completed !== "boolean") errors.completed = "Send true or false.";
    else next.completed_at = f.completed ? (next.completed_at ?? hub.clock.now()) : null;
  }
  if ("note" in f) {
    const note = f.note;
    if (note === null) next.note = null;
    else if (typeof note !== "object" || Array.isArray(note)) errors.note = "Send the note's body and tag, or null.";
    else {
      const n = note as Record<string, unknown>;
      const body = typeof n.body === "string" ? n.body.trim() : "";
      const tag = n.tag === null || n.tag === undefined ? null : String(n.tag);
      if (body.length > 1000) errors.note = "A note is at most 1,000 characters.";
      else if (tag !== null && tag.length > 40) errors.note = "A reason is at most 40 characters.";
      else if (body === "" && tag === null) next.note = null;
      else next.note = { body, tag, user_id: userId, user_name: userRow(hub, userId).name };
    }
  }
  for (const key of ["starts_on", "ends_on"] as const) {
    if (!(key in f)) continue;
    const v = f[key];
    if (v === null) next[key] = null;
    else if (typeof v === "string" && dateShape.test(v) && !Number.isNaN(Date.parse(v))) next[key] = v;
    else errors[key] = "A date is YYYY-MM-DD, or null.";
  }
  if (next.starts_on && next.ends_on && next.ends_on < next.starts_on) errors.ends_on = "The last day can't be before the first.";
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return next;
}

/** Gives every step not done yet to these people. */
export function assignOpenSteps(hub: Hub, board: BoardRow, people: { id: number; name: string }[]): void {
  for (const t of boardTasks(hub, board)) {
    const record = recordOf(t);
    if (isDone(board, record)) continue;
    saveRecord(hub, t, { ...record, assignees: people });
  }
}

/** A `setCardBilling` body applied to the task's stored billing; approved and declined exclude each other. */
export function applyCardBilling(hub: Hub, record: TaskRecord, f: Record<string, unknown>, userId: number): StoredBilling {
  const current: StoredBilling = storedBilling(record) ?? { kind: null };
  const next: StoredBilling = { ...current };
  const errors: Record<string, string> = {};
  if (current.invoiced_at && ("kind" in f || "rate" in f || "amount" in f)) {
    throw new HttpError(422, { message: "This card is already on an invoice: change it there.", errors: { kind: "Already invoiced." } });
  }
  if ("kind" in f) {
    const kind = f.kind;
    if (kind !== null && kind !== "hourly" && kind !== "fixed") errors.kind = "Pick in quote (null), hourly or fixed.";
    else {
      next.kind = kind;
      if (kind === null) {
        next.rate = null;
        next.amount = null;
      }
    }
  }
  if ("rate" in f) {
    const rate = readMoney(f.rate);
    if (rate === undefined) errors.rate = "A price, or empty.";
    else next.rate = rate;
  }
  if ("amount" in f) {
    const amount = readMoney(f.amount);
    if (amount === undefined) errors.amount = "A price, or empty.";
    else next.amount = amount;
  }
  if (next.kind !== "hourly") delete next.rate;
  if (next.kind !== "fixed") delete next.amount;
  if ("needs_ok" in f) {
    if (f.needs_ok !== null && typeof f.needs_ok !== "boolean") errors.needs_ok = "Send true, false or null.";
    else next.needs_ok = f.needs_ok as boolean | null;
  }
  const by = { id: userId, name: userRow(hub, userId).name };
  if ("approved" in f) {
    if (typeof f.approved !== "boolean") errors.approved = "Send true or false.";
    else if (f.approved) Object.assign(next, { approved_at: hub.clock.now(), declined_at: null, answered_by: by });
    else Object.assign(next, { approved_at: null, answered_by: next.declined_at ? next.answered_by : null });
  }
  if ("declined" in f) {
    if (typeof f.declined !== "boolean") errors.declined = "Send true or false.";
    else if (f.approved === true && f.declined === true) errors.declined = "An extra is agreed or turned down, not both.";
    else if (f.declined) Object.assign(next, { declined_at: hub.clock.now(), approved_at: null, answered_by: by });
    else Object.assign(next, { declined_at: null, answered_by: next.approved_at ? next.answered_by : null });
  }
  if (Object.keys(errors).length > 0) throw invalid(errors);
  return next;
}

/**
 * Time waiting for the customer's OK bills once they agree: the task's waiting sessions become
 * unbilled (and go back to waiting if the OK is taken back before they are invoiced).
 */
export function settleWaitingTime(hub: Hub, board: BoardRow, job: JobRow, taskId: string, billing: StoredBilling): void {
  const billsNow = billing.kind === "hourly" && !billing.declined_at && (!needsApproval(billing, job.record.extras_need_ok) || !!billing.approved_at);
  for (const s of boardSessions(hub, board)) {
    if (s.task_id !== taskId) continue;
    const settings = userSettingsOf(hub, s.user_id);
    if (billsNow && s.status === "tracked" && (s.covered?.reason === "waiting" || s.covered?.reason === "quote")) {
      const rate = billing.rate ?? s.hourly_rate;
      saveStored(hub, { ...withAmount({ ...s, status: "unbilled", covered: null, hourly_rate: rate }, settings), user_id: s.user_id });
    } else if (!billsNow && s.status === "unbilled") {
      const reason = billing.declined_at ? "declined" : billing.kind === "fixed" ? "fixed" : billing.kind === "hourly" ? "waiting" : "quote";
      if (job.record.quote === null && reason === "quote") continue;
      saveStored(hub, { ...s, status: "tracked", amount: null, covered: { reason, invoiced_at: null } });
    }
  }
}

/** An hourly extra with its own rate bills at it. */
function atOwnRate(hub: Hub, session: Session, billing: StoredBilling): Session {
  if (billing.rate === null || billing.rate === undefined) return session;
  const userId = (sessionTables(hub.db).prepare("SELECT user_id FROM sessions WHERE id = ?").get(session.id) as { user_id: number } | undefined)?.user_id;
  if (userId === undefined) return session;
  return withAmount({ ...session, hourly_rate: billing.rate }, userSettingsOf(hub, userId));
}

function saveStored(hub: Hub, s: BoardSession): void {
  const { user_id, ...record } = s;
  saveSession(hub, user_id, record as Session);
}

/**
 * What a stopped session on a job board becomes: time in the quote, on a fixed extra, waiting for
 * the OK or turned down is kept as time ("tracked", with why it is covered); travel unless the job
 * bills it. Everything else bills as the board does.
 */
export function jobStopRule(hub: Hub, session: Session): Session {
  if (session.status !== "unbilled" || !session.board_id || session.connection_id === null || session.connection_id === undefined) return session;
  const board = boardsDb(hub)
    .prepare("SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.connection_id = ? AND b.id = ?")
    .get(Number(session.connection_id), session.board_id) as BoardRow | undefined;
  if (!board) return session;
  const job = jobOf(hub, board);
  if (!job) return session;
  const covered = (reason: string): Session => ({ ...session, status: "tracked", amount: null, covered: { reason, invoiced_at: null } });
  if (session.kind === "travel") return job.record.bill_travel ? session : covered("travel");
  const task = session.task_id
    ? (boardsDb(hub).prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ?").get(board.seq, session.task_id) as TaskRow | undefined)
    : undefined;
  const billing = task ? storedBilling(recordOf(task)) : null;
  if (billing?.kind === "fixed") return covered("fixed");
  if (billing?.kind === "hourly") {
    if (billing.declined_at) return covered("declined");
    if (needsApproval(billing, job.record.extras_need_ok) && !billing.approved_at) return covered("waiting");
    return atOwnRate(hub, session, billing);
  }
  return job.record.quote !== null ? covered("quote") : session;
}

/**
 * "End and start next" on a job's step: the step's card goes to the first done column, and the
 * job's next step is what starts ("done" when none is left).
 */
export function jobNextStep(hub: Hub, userId: number, stopped: Session): Record<string, unknown> | "done" | null {
  if (!stopped.board_id || stopped.connection_id === null || stopped.connection_id === undefined || !stopped.task_id) return null;
  const board = boardsDb(hub)
    .prepare("SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.connection_id = ? AND b.id = ?")
    .get(Number(stopped.connection_id), stopped.board_id) as BoardRow | undefined;
  const job = board ? jobOf(hub, board) : null;
  if (!board || !job) return null;
  const done = columnsOf(board).find((c) => c.kind === "done");
  const row = boardsDb(hub).prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ? AND archived = 0").get(board.seq, stopped.task_id) as
    TaskRow | undefined;
  if (row && done) saveRecord(hub, row, { ...recordOf(row), column_id: done.id });
  const { job: figures } = jobFigures(hub, board, job, userId);
  const next = figures.steps.find((s) => s.task_id === figures.next_task_id);
  if (!next) return "done";
  return {
    connection_id: String(board.connection_id),
    board_id: board.id,
    board_name: board.name,
    task_id: next.task_id,
    task_title: next.title,
    private: stopped.private === true,
  };
}

// ---- Invoicing faults (test control) ----------------------------------------------------------

/** The next invoicing of a job line fails: "quote", a fixed extra's task id, or any line when null. */
export function addJobInvoiceFault(hub: Hub, userId: number, line: string | null, message: string): void {
  jobTables(hub).prepare("INSERT INTO job_invoice_faults (user_id, line, message) VALUES (?, ?, ?)").run(userId, line, message);
}

export function takeJobInvoiceFault(hub: Hub, userId: number, line: string): string | null {
  const row = jobTables(hub)
    .prepare("SELECT id, message FROM job_invoice_faults WHERE user_id = ? AND (line IS NULL OR line = ?) ORDER BY line IS NULL, id LIMIT 1")
    .get(userId, line) as { id: number; message: string } | undefined;
  if (!row) return null;
  jobTables(hub).prepare("DELETE FROM job_invoice_faults WHERE id = ?").run(row.id);
  return row.message;
}

export type { Task };
