// Sessions on the stand-in hub: storage, the one running session per user, and the figures a stop
// stores. The fold, the event validator and the billing rule are the page's own modules.
import type { Break, Rhythm, Session, SessionEvent, UserSettings } from "../../../ui/core/hub/records.ts";
import { withSettingsDefaults } from "../../../ui/core/hub/settings.ts";
import { SessionFold } from "../../../ui/sessions/model/fold.ts";
import type { TimerState } from "../../../ui/core/hub/sessionTypes.ts";
import { SessionEventError, validateSessionEvent } from "../../../ui/sessions/model/validate.ts";
import { addDays, isKnownZone, pad2, zoneClock, zoneInstant } from "../../../ui/core/model/dates.ts";
import { workedSeconds } from "../../../ui/core/model/worked.ts";
import { parseJson, tablesOnFirstUse } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, invalid, notFound } from "../core/http.ts";
import { storedSettings, userRow } from "../accounts/users.ts";
import { boardBills, stoppedFigures } from "./billing.ts";
import { reachNamed } from "../boards/reach.ts";
import { recordOf } from "../boards/boardsStore.ts";
import { sessionFor } from "../boards/prices.ts";
import { registerLiveReaders } from "../realtime/events.ts";
import { leavesTimerToCard, ownTimerInput } from "../../../ui/sessions/start/model/choice.ts";

const schema = `
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  run_id INTEGER,
  started_at INTEGER NOT NULL,
  record TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions (user_id, status);
CREATE TABLE IF NOT EXISTS session_breaks (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  record TEXT NOT NULL
);
`;

// Columns the time rollups read, kept beside the record so a year of sessions is summed from the
// index alone. Added to a table made before they existed.
const rollupColumns = [
  ["worked_seconds", "INTEGER NOT NULL DEFAULT 0"],
  ["connection_id", "TEXT"],
  ["board_id", "TEXT"],
  // 1 for a private session, 2 for travel: the team's week reads them from the index too.
  ["marks", "INTEGER NOT NULL DEFAULT 0"],
  // What a job's figures read of each session on its board, from the board's index alone.
  ["task_id", "TEXT"],
  ["ended_at", "INTEGER"],
  ["amount", "REAL"],
  ["break_seconds", "INTEGER NOT NULL DEFAULT 0"],
] as const;

/** Creates the session tables on first use (their rows go with their user on a reset). */
export const sessionTables = tablesOnFirstUse((db) => {
  db.exec(schema);
  const have = new Set((db.prepare("PRAGMA table_info(sessions)").all() as { name: string }[]).map((c) => c.name));
  for (const [name, type] of rollupColumns) if (!have.has(name)) db.exec(`ALTER TABLE sessions ADD COLUMN ${name} ${type}`);
  if (rollupColumns.some(([name]) => !have.has(name))) {
    // Rows stored before a column: fill the columns from their records once.
    const rows = db.prepare("SELECT id, record FROM sessions").all() as Row[];
    const fill = db.prepare(
      "UPDATE sessions SET worked_seconds = ?, connection_id = ?, board_id = ?, marks = ?, task_id = ?, ended_at = ?, amount = ?, break_seconds = ? WHERE id = ?",
    );
    for (const row of rows) {
      const s = parseJson<Session>(row.record, {} as Session);
      fill.run(...indexedOf(s), row.id);
    }
  }
  db.exec("CREATE INDEX IF NOT EXISTS sessions_by_day ON sessions (user_id, status, started_at, worked_seconds, connection_id, board_id)");
  db.exec("CREATE INDEX IF NOT EXISTS sessions_by_week ON sessions (user_id, status, started_at, worked_seconds, connection_id, board_id, marks)");
  db.exec(
    `CREATE INDEX IF NOT EXISTS sessions_by_board_figures ON sessions
       (connection_id, board_id, started_at, id, status, user_id, worked_seconds, task_id, marks, ended_at, amount, break_seconds)`,
  );
});

type Indexed = [number, string | null, string | null, number, string | null, number | null, number | null, number];

/**
 * The indexed copies of a record's fields: worked seconds (focus and overtime), its board, the
 * private and travel marks, its task, end and amount, and the breaks taken in a stopped session.
 */
function indexedOf(s: Partial<Session>): Indexed {
  const worked = workedSeconds(s);
  const connection = s.connection_id === null || s.connection_id === undefined ? null : String(s.connection_id);
  const ended = typeof s.ended_at === "number" ? s.ended_at : null;
  const amount = typeof s.amount === "number" && Number.isFinite(s.amount) ? s.amount : null;
  let breaks = 0;
  if (ended !== null && Array.isArray(s.events) && typeof s.started_at === "number") {
    try {
      breaks = Math.round(foldAt(s as Session, ended).breakTakenMs / 1000);
    } catch {
      breaks = 0;
    }
  }
  return [
    worked,
    connection,
    s.board_id ?? null,
    (s.private === true ? 1 : 0) | (s.kind === "travel" ? 2 : 0),
    s.task_id === null || s.task_id === undefined ? null : String(s.task_id),
    ended,
    amount,
    breaks,
  ];
}

type Row = { id: number; record: string };

function fromRow(row: Row): Session {
  return { ...parseJson<Session>(row.record, {} as Session), id: row.id };
}

/** Listeners told of every stored session (side tables kept in step with the record). */
export type SaveListener = (hub: Hub, userId: number, session: Session) => void;
const saveListeners: SaveListener[] = [];

export function registerSaveListener(listener: SaveListener): void {
  if (!saveListeners.includes(listener)) saveListeners.push(listener);
}

export function saveSession(hub: Hub, userId: number, session: Omit<Session, "id"> & { id?: number }): Session {
  const saved = storeSession(hub, userId, session);
  for (const listener of saveListeners) listener(hub, userId, saved);
  return saved;
}

function storeSession(hub: Hub, userId: number, session: Omit<Session, "id"> & { id?: number }): Session {
  const db = sessionTables(hub.db);
  const { id, ...record } = session;
  const runId = record.run_id === null || record.run_id === undefined ? null : Number(record.run_id);
  if (id === undefined) {
    const result = db
      .prepare(
        `INSERT INTO sessions (user_id, status, run_id, started_at, record, worked_seconds, connection_id, board_id, marks, task_id, ended_at, amount,
           break_seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(userId, record.status, runId, record.started_at, JSON.stringify(record), ...indexedOf(record));
    return { ...record, id: Number(result.lastInsertRowid) } as Session;
  }
  db.prepare(
    `UPDATE sessions SET status = ?, run_id = ?, started_at = ?, record = ?, worked_seconds = ?, connection_id = ?, board_id = ?, marks = ?,
       task_id = ?, ended_at = ?, amount = ?, break_seconds = ? WHERE id = ? AND user_id = ?`,
  ).run(record.status, runId, record.started_at, JSON.stringify(record), ...indexedOf(record), id, userId);
  return { ...record, id } as Session;
}

export function findSession(hub: Hub, userId: number, id: number): Session {
  const row = sessionTables(hub.db).prepare("SELECT id, record FROM sessions WHERE id = ? AND user_id = ?").get(id, userId) as Row | undefined;
  if (!row) throw notFound("That session doesn't exist.");
  return fromRow(row);
}

function oneByStatus(hub: Hub, userId: number, status: string): Session | null {
  const row = sessionTables(hub.db).prepare("SELECT id, record FROM sessions WHERE user_id = ? AND status = ? ORDER BY id DESC LIMIT 1").get(userId, status) as
    Row | undefined;
  return row ? fromRow(row) : null;
}

export const runningSession = (hub: Hub, userId: number) => oneByStatus(hub, userId, "running");
export const heldSession = (hub: Hub, userId: number) => oneByStatus(hub, userId, "parked");

export type SessionFilter = { status?: string[]; runId?: number; from?: number; to?: number };

export function listSessions(hub: Hub, userId: number, filter: SessionFilter): Session[] {
  const where = ["user_id = ?"];
  const args: unknown[] = [userId];
  if (filter.status && filter.status.length > 0) {
    where.push(`status IN (${filter.status.map(() => "?").join(", ")})`);
    args.push(...filter.status);
  } else if (filter.runId === undefined) {
    where.push("status <> 'discarded'");
  }
  if (filter.runId !== undefined) {
    where.push("run_id = ?");
    args.push(filter.runId);
  }
  if (filter.from !== undefined) {
    where.push("started_at >= ?");
    args.push(filter.from);
  }
  if (filter.to !== undefined) {
    where.push("started_at < ?");
    args.push(filter.to);
  }
  const order = filter.runId !== undefined ? "started_at ASC, id ASC" : "started_at DESC, id DESC";
  // Money waiting to be billed and time kept for the record are answered whole, as is a run; the
  // history (billed and discarded sessions, or every status at once) is the newest 1,000.
  const whole = filter.runId !== undefined || (!!filter.status && filter.status.length > 0 && filter.status.every((s) => wholeLists.has(s)));
  const rows = sessionTables(hub.db)
    .prepare(`SELECT id, record FROM sessions WHERE ${where.join(" AND ")} ORDER BY ${order}${whole ? "" : ` LIMIT ${historyLimit}`}`)
    .all(...args) as Row[];
  return rows.map(fromRow);
}

const wholeLists = new Set(["unbilled", "tracked", "running", "parked"]);
export const historyLimit = 1000;

export type DayBucket = { key: string; worked_seconds: number; entries: number; boards?: { connection_id: string; board_id: string }[] };

/**
 * Worked seconds and entries per zoned day of `started_at`, newest first, from the indexed columns
 * only; with `byBoard`, each day also lists its boards in order of first appearance. With `board`,
 * only the time on that one board counts.
 */
export function dayRollups(
  hub: Hub,
  userId: number,
  statuses: readonly string[],
  zone: string,
  byBoard: boolean,
  board: { connection_id: number | string; board_id: string } | null = null,
): DayBucket[] {
  const onBoard = board === null ? "" : "AND connection_id = ? AND board_id = ?";
  const rows = sessionTables(hub.db)
    .prepare(
      `SELECT started_at, worked_seconds, connection_id, board_id FROM sessions INDEXED BY sessions_by_day
       WHERE user_id = ? AND status IN (${statuses.map(() => "?").join(", ")}) ${onBoard} ORDER BY started_at DESC`,
    )
    .raw()
    .all(userId, ...statuses, ...(board === null ? [] : [String(board.connection_id), board.board_id])) as [number, number, string | null, string | null][];
  const buckets: DayBucket[] = [];
  let bucket: DayBucket | null = null;
  let dayStart = Infinity;
  let dayEnd = -Infinity;
  let seen = new Set<string>();
  for (const [at, worked, connection, board] of rows) {
    if (at < dayStart || at >= dayEnd) {
      // Sorted newest first, so a new day is found once per day, not once per row.
      const date = zoneClock(at, zone).date;
      dayStart = zoneInstant(date, { h: 0, mi: 0 }, zone);
      dayEnd = zoneInstant(addDays(date, 1), { h: 0, mi: 0 }, zone);
      bucket = { key: `${String(date.y).padStart(4, "0")}-${pad2(date.m)}-${pad2(date.d)}`, worked_seconds: 0, entries: 0 };
      if (byBoard) bucket.boards = [];
      seen = new Set();
      buckets.push(bucket);
    }
    bucket!.worked_seconds += worked;
    bucket!.entries += 1;
    if (byBoard && connection !== null && board !== null) {
      const key = `${connection}:${board}`;
      if (!seen.has(key)) {
        seen.add(key);
        bucket!.boards!.push({ connection_id: connection, board_id: board });
      }
    }
  }
  return buckets;
}

export function readBreak(hub: Hub, userId: number): Break | null {
  const row = sessionTables(hub.db).prepare("SELECT record FROM session_breaks WHERE user_id = ?").get(userId) as { record: string } | undefined;
  const value = row ? parseJson<Break | null>(row.record, null) : null;
  return value && value.until > hub.clock.now() ? value : null;
}

// The live channel's "session.changed" carries this state, money kept as the user may see it.
registerLiveReaders({
  activeState: (hub, userId) => ({
    session: sessionFor(hub, userId, runningSession(hub, userId)),
    break: readBreak(hub, userId),
    held: sessionFor(hub, userId, heldSession(hub, userId)),
  }),
});

export function writeBreak(hub: Hub, userId: number, value: Break | null): void {
  const db = sessionTables(hub.db);
  if (value === null) db.prepare("DELETE FROM session_breaks WHERE user_id = ?").run(userId);
  else {
    db.prepare("INSERT INTO session_breaks (user_id, record) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE SET record = excluded.record").run(
      userId,
      JSON.stringify(value),
    );
  }
}

export function settingsOf(hub: Hub, userId: number): UserSettings {
  return withSettingsDefaults(storedSettings(userRow(hub, userId)));
}

export const foldAt = (s: Session, now: number): TimerState => SessionFold(s.events, s.work_minutes, now, s.mode, s.rhythm);

/** The session moved on: answered 409 with the session as the hub has it. */
export const movedOn = (session: Session, message = "This session has moved on.") => new HttpError(409, { message, data: session });

/** Appends an event after the validator's check; a refusal is a 422 on the event's type. */
export function withEvent(session: Session, event: SessionEvent): Session {
  try {
    const events = validateSessionEvent(session.events, event, session.work_minutes, session.mode, session.rhythm);
    return { ...session, events: events as Session["events"] };
  } catch (error) {
    if (error instanceof SessionEventError) throw invalid({ type: error.message });
    throw error;
  }
}

/** Rules that have their say on a stopped session's money side (a job keeps time in its quote). */
export type StopRule = (hub: Hub, session: Session) => Session;
const stopRules: StopRule[] = [];

export function registerStopRule(rule: StopRule): void {
  if (!stopRules.includes(rule)) stopRules.push(rule);
}

/**
 * What follows a step ended with "End and start next": the start input of the next step, "done"
 * when that was the last one, or null when the session is not on a job's step.
 */
export type NextStepRule = (hub: Hub, userId: number, stopped: Session) => Record<string, unknown> | "done" | null;
let nextStepRule: NextStepRule = () => null;

export function registerNextStepRule(rule: NextStepRule): void {
  nextStepRule = rule;
}

export const nextStepOf: NextStepRule = (hub, userId, stopped) => nextStepRule(hub, userId, stopped);

/** Stops a running or parked session at `at` (never before its last event) and stores it. */
export function stopSession(hub: Hub, userId: number, session: Session, at: number): Session {
  const last = session.events.length > 0 ? session.events[session.events.length - 1].at : at;
  const when = Math.max(at, last);
  const settings = settingsOf(hub, userId);
  let stopped = stoppedFigures(hub, withEvent(session, { type: "stop", at: when }), when, settings);
  for (const rule of stopRules) stopped = rule(hub, stopped);
  return saveSession(hub, userId, stopped);
}

/**
 * The rhythm of a new pomodoro run: the user's, with the lengths the input overrides; `bills` tells
 * whether the run starts on a board with a billing link.
 */
export function runRhythm(settings: UserSettings, input: Record<string, unknown>, bills = false): Rhythm {
  const pick = (key: string, fallback: number) => {
    const v = input[key];
    return typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : fallback;
  };
  // "smart" means tap on boards that bill and automatic elsewhere.
  const changeover = settings.changeover === "smart" ? (bills ? "tap" : "auto") : settings.changeover;
  return {
    work_minutes: pick("work_minutes", settings.work_minutes),
    short_break_minutes: pick("short_break_minutes", settings.short_break_minutes),
    long_break_minutes: pick("long_break_minutes", settings.long_break_minutes),
    long_break_every: pick("long_break_every", settings.long_break_every),
    flow_break_ratio: settings.flow_break_ratio,
    changeover,
  };
}

const modes = ["pomodoro", "open", "allotted"] as const;
const finite = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : typeof v === "number" ? String(v) : null);

/** The task fields of a start or switch input. */
export function taskOf(f: Record<string, unknown>) {
  const connection = f.connection_id;
  return {
    connection_id: typeof connection === "number" || typeof connection === "string" ? connection : null,
    board_id: textOrNull(f.board_id),
    board_name: textOrNull(f.board_name),
    task_id: textOrNull(f.task_id),
    task_title: textOrNull(f.task_title),
    description: textOrNull(f.description),
    kind: f.kind === "travel" ? ("travel" as const) : null,
    private: f.private === true,
  };
}

/**
 * Starts a session for the user at `at` from a start input (task ids and names, mode, lengths); a
 * running one answers 409 with it, a card the user does not reach now 404. A new start ends the held
 * run and any standalone break. An input without a mode or a length starts the card's own timer when
 * it has one (its mode, its allotment).
 */
export function startSession(hub: Hub, userId: number, input: Record<string, unknown>, at: number): Session {
  const { task: card } = reachNamed(hub, userId, taskOf(input));
  const running = runningSession(hub, userId);
  if (running) throw new HttpError(409, { message: "A timer is already running.", data: running });
  const own = card && leavesTimerToCard(input) ? ownTimerInput(recordOf(card)) : null;
  const f = own ? { ...input, ...own } : input;
  const settings = settingsOf(hub, userId);
  const mode = f.mode === undefined || f.mode === null ? settings.default_mode : f.mode;
  if (!modes.includes(mode as (typeof modes)[number])) throw invalid({ mode: "Pick pomodoro, open or allotted." });
  const length = finite(f.work_minutes);
  if (length !== undefined && length <= 0) throw invalid({ work_minutes: "A timer needs at least a minute." });

  // A new start ends the held run and any standalone break.
  const held = heldSession(hub, userId);
  if (held) stopSession(hub, userId, held, at);
  writeBreak(hub, userId, null);

  const withRun = mode === "pomodoro" && f.rhythm !== null;
  const task = taskOf(f);
  const bills = boardBills(hub, task.connection_id, task.board_id);
  const rhythm = withRun ? runRhythm(settings, { ...((f.rhythm as Record<string, unknown> | undefined) ?? {}), ...f }, bills) : null;
  const session = saveSession(hub, userId, {
    ...taskOf(f),
    mode: mode as Session["mode"],
    work_minutes: length ?? rhythm?.work_minutes ?? settings.work_minutes,
    rhythm,
    run_id: null,
    events: [{ type: "start", at, block: 1, carried_ms: 0 }],
    status: "running",
    started_at: at,
    ended_at: null,
  });
  return withRun ? saveSession(hub, userId, { ...session, run_id: session.id }) : session;
}

export const sessionStatuses = ["running", "parked", "tracked", "unbilled", "billed", "discarded"] as const;

/** A query's time zone: an IANA name the hub knows, else a 422 on `tz`. */
export function zoneOf(value: unknown, fallback = "UTC"): string {
  if (value === undefined || value === "") return fallback;
  if (typeof value !== "string" || !isKnownZone(value)) throw invalid({ tz: "That time zone isn't known." });
  return value;
}

/** A query's statuses (one or a list), each one the hub knows, else a 422 on `status`. */
export function statusesOf(value: unknown): string[] {
  if (value === undefined) return [];
  const list = Array.isArray(value) ? value : [value];
  if (!list.every((s): s is string => typeof s === "string" && (sessionStatuses as readonly string[]).includes(s))) {
    throw invalid({ status: "That status isn't known." });
  }
  return list;
}

/**
 * A stopped session's events moved to new times: the start and the stop take the new times, the
 * events strictly between them are kept in order (a pause inside stays, one outside goes) and any
 * that no longer make sense on their own (a resume whose pause went) are dropped.
 */
export function retimedEvents(session: Session, start: number, end: number): SessionEvent[] {
  const first = session.events.find((e) => e.type === "start");
  let events: SessionEvent[] = [{ ...(first ?? { type: "start", block: 1, carried_ms: 0 }), at: start }];
  for (const event of session.events) {
    if (event === first || event.type === "stop" || event.type === "start" || !(event.at > start && event.at < end)) continue;
    try {
      events = validateSessionEvent(events, event, session.work_minutes, session.mode, session.rhythm);
    } catch {
      // Left out: it only made sense with an event outside the new times.
    }
  }
  try {
    return validateSessionEvent(events, { type: "stop", at: end }, session.work_minutes, session.mode, session.rhythm);
  } catch {
    return [...events, { type: "stop", at: end }];
  }
}
