// Time figures for the Stats screen. Every stored session keeps a row of figures (worked, travel,
// interrupted, breaks, blocks, who and where), the same figures narrow and in start order with its
// card as a number, its focus and interruption per UTC hour and quarter hour, and its interruptions
// with reasons, all written whenever the session is saved, so a year is read by adding rows, not by
// folding events. Days and hours are the caller's zone's: offsets come from a per-zone cache, and
// reads add up by zoned day and hour in SQLite with the offsets written into the statement.
import type { Session } from "../../../ui/core/hub/records.ts";
import { dateOfDayNumber, dayMs, dayNumberOf, pad2, parseDateText, wallParts, zoneInstant, type CalendarDate } from "../../../ui/core/model/dates.ts";
import type { Interruption } from "../../../ui/core/hub/sessionTypes.ts";
import { moneyCents } from "../../../ui/ledger/model/hundredths.ts";
import { workedSeconds } from "../../../ui/core/model/worked.ts";
import type { Statement } from "better-sqlite3";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { foldAt, registerSaveListener, sessionTables } from "../sessions/sessions.ts";

const schema = `
CREATE TABLE IF NOT EXISTS session_figures (
  session_id INTEGER PRIMARY KEY REFERENCES sessions(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL,
  status TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  worked INTEGER NOT NULL,
  travel INTEGER NOT NULL,
  interrupted INTEGER NOT NULL,
  breaks INTEGER NOT NULL,
  blocks INTEGER NOT NULL,
  stopped_early INTEGER NOT NULL,
  interruptions INTEGER NOT NULL,
  private INTEGER NOT NULL,
  connection_id TEXT,
  board_id TEXT,
  board_key TEXT,
  board_name TEXT,
  task_id TEXT,
  task_title TEXT,
  client_name TEXT,
  mode TEXT NOT NULL,
  allotted_minutes INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL,
  currency TEXT
);
CREATE INDEX IF NOT EXISTS session_figures_by_day ON session_figures (user_id, started_at);
-- The same figures in start order, narrow, for spans read in one sweep: the status as a number
-- (statusCodes), billed and private time ready to add, and the card as a number (its keys and
-- names in figure_cards).
CREATE TABLE IF NOT EXISTS figure_rows (
  user_id INTEGER NOT NULL,
  started_at INTEGER NOT NULL,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  board_key TEXT,
  card INTEGER NOT NULL,
  status INTEGER NOT NULL,
  worked INTEGER NOT NULL,
  travel INTEGER NOT NULL,
  billed INTEGER NOT NULL,
  private_worked INTEGER NOT NULL,
  interrupted INTEGER NOT NULL,
  breaks INTEGER NOT NULL,
  blocks INTEGER NOT NULL,
  stopped_early INTEGER NOT NULL,
  interruptions INTEGER NOT NULL,
  PRIMARY KEY (user_id, started_at, session_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS figure_rows_by_session ON figure_rows (session_id);
-- Read by card without sorting: every column the card sums need.
CREATE INDEX IF NOT EXISTS figure_rows_by_card ON figure_rows (user_id, card, started_at, board_key, worked, billed);
CREATE TABLE IF NOT EXISTS figure_cards (
  id INTEGER PRIMARY KEY,
  tuple TEXT NOT NULL UNIQUE,
  board_key TEXT,
  connection_id TEXT,
  board_id TEXT,
  task_id TEXT,
  private INTEGER NOT NULL,
  client_name TEXT,
  task_title TEXT,
  board_name TEXT
);
-- Focus and interruption per UTC slot (hours, and quarter hours for zones off the whole hour).
CREATE TABLE IF NOT EXISTS figure_slots (
  user_id INTEGER NOT NULL,
  size INTEGER NOT NULL,
  started_at INTEGER NOT NULL,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  slot INTEGER NOT NULL,
  board_key TEXT,
  focus_ms INTEGER NOT NULL,
  interrupt_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, size, started_at, session_id, slot)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS figure_slots_by_session ON figure_slots (session_id);
-- Each interruption with a reason and some length.
CREATE TABLE IF NOT EXISTS figure_reasons (
  user_id INTEGER NOT NULL,
  started_at INTEGER NOT NULL,
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  n INTEGER NOT NULL,
  board_key TEXT,
  reason TEXT NOT NULL,
  ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, started_at, session_id, n)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS figure_reasons_by_session ON figure_reasons (session_id);
`;

const quarterMs = 900_000;
const hourMs = 3_600_000;
/** Raised whenever the figure tables change shape: they are worked out again from the sessions. */
const layout = 3;
const derived = ["session_figures", "figure_rows", "figure_slots", "figure_reasons", "figure_cards", "session_intervals", "session_quarters"];

/** The counted statuses as `figure_rows` keeps them. */
export const statusCodes: Readonly<Record<string, number>> = { tracked: 0, unbilled: 1, billed: 2 };

const tables = tablesOnFirstUse((db, hub: Hub) => {
  db.exec("CREATE TABLE IF NOT EXISTS figure_layout (version INTEGER NOT NULL)");
  const stored = db.prepare("SELECT version FROM figure_layout").pluck().get() as number | undefined;
  db.transaction(() => {
    if (stored !== layout) {
      // Tables of another layout go; every figure is worked out again below.
      for (const table of derived) db.exec(`DROP TABLE IF EXISTS ${table}`);
      db.exec("DELETE FROM figure_layout");
      db.prepare("INSERT INTO figure_layout (version) VALUES (?)").run(layout);
    }
    db.exec(schema);
  })();
  const missing = db.prepare("SELECT id, user_id, record FROM sessions WHERE id NOT IN (SELECT session_id FROM session_figures)").all() as {
    id: number;
    user_id: number;
    record: string;
  }[];
  db.transaction(() => {
    for (const row of missing) writeFigures(hub, row.user_id, { ...parseJson<Session>(row.record, {} as Session), id: row.id });
  })();
});

/** The figure tables, filled from the stored sessions the first time a database meets them. */
export function figureTables(hub: Hub): Db {
  return tables(sessionTables(hub.db), hub);
}

const prepared = new WeakMap<Db, Map<string, Statement>>();

/** A statement compiled once per database and text. */
function statement(db: Db, sql: string): Statement {
  let cache = prepared.get(db);
  if (!cache) prepared.set(db, (cache = new Map()));
  let st = cache.get(sql);
  if (!st) {
    if (cache.size > 200) cache.clear();
    cache.set(sql, (st = db.prepare(sql)));
  }
  return st;
}

export type Figures = {
  worked: number;
  travel: number;
  interrupted: number;
  breaks: number;
  blocks: number;
  stoppedEarly: number;
  interruptions: number;
  focus: [number, number][];
  interrupts: { start: number; end: number; reason: string | null }[];
};

const counted = new Set(["tracked", "unbilled", "billed"]);

/** A stopped session's figures and intervals, from its stored time and its events. */
export function figuresOf(s: Session): Figures {
  const end = s.ended_at ?? s.started_at;
  const state = foldAt(s, end);
  const total = workedSeconds(s);
  const fromFold = state.interruptions.filter((i) => i.end_at !== null);
  const given = Array.isArray(s.interruptions) ? (s.interruptions as Partial<Interruption>[]).filter((i) => typeof i?.start_at === "number") : [];
  const list = (fromFold.length > 0 ? fromFold : given).map((i) => {
    const start = Number(i.start_at);
    const stop = typeof i.end_at === "number" ? i.end_at : start + (Number(i.duration_seconds) || 0) * 1000;
    return { start, end: Math.max(start, stop), reason: typeof i.reason === "string" ? i.reason : null };
  });
  // Focus: the session's span less its interruptions, cut off once it holds the worked time.
  const focus: [number, number][] = [];
  let left = total * 1000;
  let at = s.started_at;
  const gaps = [...list].sort((a, b) => a.start - b.start);
  for (const gap of [...gaps, { start: Math.max(end, s.started_at + left), end: Infinity }]) {
    if (left <= 0) break;
    const stop = Math.min(gap.start, at + left);
    if (stop > at) {
      focus.push([at, stop]);
      left -= stop - at;
    }
    at = Math.max(at, gap.end);
  }
  const travel = s.kind === "travel";
  const pomodoro = s.mode === "pomodoro";
  const blockFocus = state.blockFocusMs;
  return {
    worked: travel ? 0 : total,
    travel: travel ? total : 0,
    interrupted: Math.round(list.reduce((sum, i) => sum + (i.end - i.start), 0) / 1000),
    breaks: Math.round(state.breakTakenMs / 1000),
    blocks: pomodoro ? state.blocksCompleted : 0,
    stoppedEarly: pomodoro && blockFocus > 0 && blockFocus < s.work_minutes * 60_000 ? 1 : 0,
    interruptions: list.length,
    focus: travel ? [] : focus,
    interrupts: list,
  };
}

function writeFigures(hub: Hub, userId: number, s: Session): void {
  const db = hub.db;
  for (const table of ["figure_rows", "figure_slots", "figure_reasons"]) statement(db, `DELETE FROM ${table} WHERE session_id = ?`).run(s.id);
  if (!counted.has(s.status)) {
    statement(db, "DELETE FROM session_figures WHERE session_id = ?").run(s.id);
    return;
  }
  const f = figuresOf(s);
  const connection = s.connection_id === null || s.connection_id === undefined ? null : String(s.connection_id);
  const boardKey = s.board_id ? `${connection}:${s.board_id}` : null;
  const isPrivate = s.private ? 1 : 0;
  const card = [
    connection,
    s.board_id ?? null,
    s.task_id ?? null,
    isPrivate,
    s.billing?.client_name ?? null,
    s.task_title ?? null,
    s.board_name ?? null,
  ] as const;
  statement(
    db,
    `INSERT OR REPLACE INTO session_figures (session_id, user_id, status, started_at, ended_at, worked, travel, interrupted, breaks, blocks,
       stopped_early, interruptions, private, connection_id, board_id, board_key, board_name, task_id, task_title, client_name, mode,
       allotted_minutes, amount_cents, currency) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    s.id,
    userId,
    s.status,
    s.started_at,
    s.ended_at,
    f.worked,
    f.travel,
    f.interrupted,
    f.breaks,
    f.blocks,
    f.stoppedEarly,
    f.interruptions,
    isPrivate,
    connection,
    card[1],
    boardKey,
    card[6],
    card[2],
    card[5],
    card[4],
    s.mode ?? "open",
    s.mode === "allotted" ? Math.round(Number(s.work_minutes) || 0) : 0,
    moneyCents(s.amount),
    s.currency ?? null,
  );
  statement(
    db,
    `INSERT INTO figure_rows (user_id, started_at, session_id, board_key, card, status, worked, travel, billed, private_worked, interrupted,
       breaks, blocks, stopped_early, interruptions) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    userId,
    s.started_at,
    s.id,
    boardKey,
    cardId(db, card, boardKey),
    statusCodes[s.status],
    f.worked,
    f.travel,
    s.status === "billed" ? f.worked : 0,
    isPrivate ? f.worked : 0,
    f.interrupted,
    f.breaks,
    f.blocks,
    f.stoppedEarly,
    f.interruptions,
  );
  const addReason = statement(db, "INSERT INTO figure_reasons (user_id, started_at, session_id, n, board_key, reason, ms) VALUES (?, ?, ?, ?, ?, ?, ?)");
  f.interrupts.forEach((i, n) => {
    if (i.end > i.start && i.reason !== null) addReason.run(userId, s.started_at, s.id, n, boardKey, i.reason, i.end - i.start);
  });
  // The intervals by UTC hour and quarter hour: every zone's hours are whole quarters, so hotspots add these up.
  const addSlot = statement(
    db,
    "INSERT INTO figure_slots (user_id, size, started_at, session_id, slot, board_key, focus_ms, interrupt_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
  );
  for (const size of [hourMs, quarterMs]) {
    const slots = new Map<number, [number, number]>();
    const split = (a: number, b: number, which: 0 | 1) => {
      for (let at = a; at < b;) {
        const slot = Math.floor(at / size) * size;
        const next = Math.min(b, slot + size);
        const cell = slots.get(slot) ?? [0, 0];
        cell[which] += next - at;
        slots.set(slot, cell);
        at = next;
      }
    };
    for (const [a, b] of f.focus) split(a, b, 0);
    for (const i of f.interrupts) split(i.start, i.end, 1);
    for (const [slot, [focus, interrupt]] of slots) addSlot.run(userId, size, s.started_at, s.id, slot, boardKey, focus, interrupt);
  }
}

/** The number standing for a card's keys and names, added the first time they are met. */
function cardId(db: Db, card: readonly unknown[], boardKey: string | null): number {
  const tuple = JSON.stringify([boardKey, ...card]);
  const known = statement(db, "SELECT id FROM figure_cards WHERE tuple = ?").pluck().get(tuple) as number | undefined;
  if (known !== undefined) return known;
  return Number(
    statement(
      db,
      "INSERT INTO figure_cards (tuple, board_key, connection_id, board_id, task_id, private, client_name, task_title, board_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
    ).run(tuple, boardKey, ...card).lastInsertRowid,
  );
}

registerSaveListener((hub, userId, session) => {
  figureTables(hub);
  writeFigures(hub, userId, session);
});

// ── Zones ──────────────────────────────────────────────────────────────────

/** Per zone: offsets by UTC day, and by quarter hour on the days its clocks change. */
const offsets = new Map<string, { days: Map<number, number>; quarters: Map<number, number> }>();

function offsetsOf(zone: string) {
  let cache = offsets.get(zone);
  if (!cache) {
    cache = { days: new Map(), quarters: new Map() };
    offsets.set(zone, cache);
  }
  return cache;
}

function askOffset(zone: string, at: number): number {
  const p = wallParts(at, zone);
  return Math.round((Date.UTC(p.y, p.m - 1, p.d, p.h, p.mi, p.s) - at) / 60_000) * 60_000;
}

/** The zone's offset over a whole UTC day, or NaN on a day its clocks change. Cached per zone and day. */
function dayOffset(zone: string, day: number): number {
  const { days } = offsetsOf(zone);
  let offset = days.get(day);
  if (offset === undefined) {
    const start = askOffset(zone, day * dayMs);
    offset = start === askOffset(zone, (day + 1) * dayMs) ? start : NaN;
    if (days.size > 100_000) days.clear();
    days.set(day, offset);
  }
  return offset;
}

/**
 * The zone's offset from UTC at an instant. Cached per zone and UTC day when the offset is the same
 * at both ends of the day (nearly every day), else per quarter hour, where offsets change.
 */
export function offsetAt(zone: string, instant: number): number {
  const day = Math.floor(instant / dayMs);
  const offset = dayOffset(zone, day);
  if (!Number.isNaN(offset)) return offset;
  const { quarters } = offsetsOf(zone);
  const quarter = Math.floor(instant / quarterMs);
  let exact = quarters.get(quarter);
  if (exact === undefined) {
    exact = askOffset(zone, quarter * quarterMs);
    if (quarters.size > 100_000) quarters.clear();
    quarters.set(quarter, exact);
  }
  return exact;
}

/**
 * The zone's offsets over [from, to) as runs: each run's first instant and its offset, the first run
 * starting at or before `from`. Within a run `offsetAt` gives that offset at every instant.
 */
export function offsetRuns(zone: string, from: number, to: number): [number, number][] {
  const runs: [number, number][] = [];
  const push = (at: number, offset: number) => {
    if (runs.length === 0 || runs[runs.length - 1][1] !== offset) runs.push([at, offset]);
  };
  for (let day = Math.floor(from / dayMs); day * dayMs < to; day++) {
    const whole = dayOffset(zone, day);
    if (!Number.isNaN(whole)) push(day * dayMs, whole);
    else for (let q = day * dayMs; q < (day + 1) * dayMs; q += quarterMs) push(q, offsetAt(zone, q));
  }
  return runs;
}

/**
 * How finely a span's instants must be cut to fall into the zone's hours and days: by hour when the
 * zone is a whole number of hours from UTC throughout (its changes of clocks then come on UTC hours
 * too), else by quarter hour. Fewer slots make the reads that add them up quicker.
 */
export function slotGrain(zone: string, from: number, to: number): number {
  for (let day = Math.floor(from / dayMs); day * dayMs < to; day++) {
    if (offsetAt(zone, day * dayMs) % hourMs !== 0 || offsetAt(zone, (day + 1) * dayMs - 1) % hourMs !== 0) return quarterMs;
  }
  return hourMs;
}

/** The zoned day number of an instant. */
export const zonedDay = (zone: string, instant: number): number => Math.floor((instant + offsetAt(zone, instant)) / dayMs);

export const dayKey = (n: number): string => textOf(dateOfDayNumber(n));
export const textOf = (d: CalendarDate): string => `${String(d.y).padStart(4, "0")}-${pad2(d.m)}-${pad2(d.d)}`;
export const dayOfText = (text: string): number => dayNumberOf(parseDateText(text)!);
/** The instant a zoned day starts. */
export const dayStartIn = (zone: string, day: number): number => zoneInstant(dateOfDayNumber(day), { h: 0, mi: 0 }, zone);

/** Splits [start, end) at the zone's hour edges: each piece with its zoned weekday (Monday 0) and hour. */
export function hourPieces(zone: string, start: number, end: number, each: (weekday: number, hour: number, ms: number) => void): void {
  let at = start;
  while (at < end) {
    const local = at + offsetAt(zone, at);
    const next = Math.min(end, at + (hourMs - (((local % hourMs) + hourMs) % hourMs)));
    const day = Math.floor(local / dayMs);
    const weekday = (((day + 3) % 7) + 7) % 7; // day 0 (1970-01-01) was a Thursday
    const hour = Math.floor((((local % dayMs) + dayMs) % dayMs) / hourMs);
    each(weekday, hour, next - at);
    at = next;
  }
}

// ── Reading ────────────────────────────────────────────────────────────────

/** Which boards a read keeps, as SQL on a `board_key` column: every one, only these, or all but these. */
export type BoardScope = { kind: "all" } | { kind: "only" | "except"; keys: string[] };

function scopeSql(scope: BoardScope, column = "board_key"): { sql: string; args: string[] } {
  if (scope.kind === "all") return { sql: "", args: [] };
  const marks = scope.keys.map(() => "?").join(", ");
  if (scope.kind === "only") return { sql: scope.keys.length === 0 ? " AND 0" : ` AND ${column} IN (${marks})`, args: scope.keys };
  return { sql: scope.keys.length === 0 ? "" : ` AND (${column} IS NULL OR ${column} NOT IN (${marks}))`, args: scope.keys };
}

export const sumColumns = `SUM(worked), SUM(travel), SUM(interrupted), SUM(breaks), SUM(CASE WHEN status = 'billed' THEN worked ELSE 0 END),
  SUM(CASE WHEN private = 1 THEN worked ELSE 0 END), SUM(blocks), SUM(stopped_early), SUM(interruptions), COUNT(*)`;

/**
 * Sums of the counted sessions started in [from, to), one row per group: the `group` columns, the
 * `extra` aggregates (SQL over the figures' columns), then the ten sums of `sumColumns`.
 */
export function sums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope, group: string[] = [], extra: string[] = []): unknown[][] {
  const { sql, args } = scopeSql(scope);
  const keys = [...group, ...extra].map((c) => `${c}, `).join("");
  return figureTables(hub)
    .prepare(
      `SELECT ${keys}${sumColumns} FROM session_figures INDEXED BY session_figures_by_day
       WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql}${group.length > 0 ? ` GROUP BY ${group.map((_, i) => i + 1).join(", ")}` : ""}`,
    )
    .raw()
    .all(userId, from, to, ...args) as unknown[][];
}

/** How many cards (sessions with a task, not private) the sessions started in [from, to) were on, and their worked time. */
export function cardTotals(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): { cards: number; worked: number } {
  const { sql, args } = scopeSql(scope);
  const row = figureTables(hub)
    .prepare(
      `SELECT COUNT(*), COALESCE(SUM(w), 0) FROM (SELECT SUM(worked) AS w FROM session_figures INDEXED BY session_figures_by_day
       WHERE user_id = ? AND started_at >= ? AND started_at < ? AND task_id IS NOT NULL AND private = 0${sql}
       GROUP BY connection_id, board_id, task_id)`,
    )
    .raw()
    .get(userId, from, to, ...args) as [number, number];
  return { cards: Number(row[0]), worked: Number(row[1]) };
}

// Instants shifted by this many days (a whole number of weeks) are never negative, so SQLite's
// integer division floors them as Math.floor would.
const biasDays = 700_000;
const bias = biasDays * dayMs;

/** A whole number as SQL text (NaN: NULL), for figures worked out here and written into a statement. */
function whole(n: number): string {
  if (Number.isNaN(n)) return "NULL";
  if (!Number.isSafeInteger(n)) throw new Error(`not a whole number: ${n}`);
  return String(n);
}

/** SQL for the offset at instant `x` (an SQL expression) from the zone's runs (NaN: NULL, no offset known). */
function offsetSql(runs: readonly [number, number][], x: string): string {
  if (runs.length === 1) return whole(runs[0][1]);
  const arms = runs.slice(1).map(([at], i) => `WHEN ${x} < ${whole(at)} THEN ${whole(runs[i][1])}`);
  return `(CASE ${arms.join(" ")} ELSE ${whole(runs[runs.length - 1][1])} END)`;
}

/** Figures of one zoned day, as `spanDays` gives them after the day number. */
export const daySumColumns = ["worked", "billed", "private_worked", "interrupted", "breaks", "blocks", "stopped_early", "interruptions"] as const;

/**
 * Sums of the counted sessions started in [from, to) per zoned day: the day number, the sums of
 * `daySumColumns`, then the count. A session's day is that of the start of its `grain` slot, and the
 * days come in the order of their first session.
 */
export function spanDays(hub: Hub, userId: number, from: number, to: number, scope: BoardScope, zone: string, grain: number): number[][] {
  const { sql, args } = scopeSql(scope);
  // One read per run of the zone's offset, where a day is plain arithmetic on the start; a day
  // over two runs (a change of clocks) comes as two rows.
  const read = (offset: number, start: number, end: number) =>
    statement(
      figureTables(hub),
      `SELECT ((started_at + ${bias}) / ${grain} * ${grain} + ${whole(offset)}) / ${dayMs} - ${biasDays}, ${daySumColumns.map((c) => `SUM(${c})`).join(", ")},
       COUNT(*) FROM figure_rows WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql} GROUP BY 1 ORDER BY 1`,
    )
      .raw()
      .all(userId, start, end, ...args) as number[][];
  const runs = offsetRuns(zone, from, to);
  // A slot starts in a run exactly when its session starts before the run's next slot edge.
  const edge = (at: number) => Math.ceil(at / grain) * grain;
  const rows: number[][] = [];
  runs.forEach(([, offset], i) => {
    const start = i === 0 ? from : Math.max(from, edge(runs[i][0]));
    const end = i === runs.length - 1 ? to : Math.min(to, edge(runs[i + 1][0]));
    if (start < end) for (const row of read(offset, start, end)) rows.push(row);
  });
  return rows;
}

/** Worked seconds of the counted sessions started in [from, to). */
export function workedIn(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): number {
  const { sql, args } = scopeSql(scope);
  const sum = statement(figureTables(hub), `SELECT SUM(worked) FROM figure_rows WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql}`)
    .pluck()
    .get(userId, from, to, ...args);
  return Number(sum) || 0;
}

/**
 * By card (its keys: connection, board, task, privacy and client; the greatest of its titles and
 * board names) for the counted sessions started in [from, to): the five keys, the two names, then
 * worked seconds, billed seconds and the count.
 */
export function cardSums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): unknown[][] {
  const { sql, args } = scopeSql(scope);
  return statement(
    figureTables(hub),
    // Added up by card number first, then the few cards by their keys.
    `SELECT c.connection_id, c.board_id, c.task_id, c.private, c.client_name, MAX(c.task_title), MAX(c.board_name), SUM(r.w), SUM(r.b), SUM(r.n)
     FROM (SELECT card, SUM(worked) AS w, SUM(billed) AS b, COUNT(*) AS n FROM figure_rows INDEXED BY figure_rows_by_card
           WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql} GROUP BY card) r
     CROSS JOIN figure_cards c ON c.id = r.card
     GROUP BY c.connection_id, c.board_id, c.task_id, c.private, c.client_name`,
  )
    .raw()
    .all(userId, from, to, ...args) as unknown[][];
}

/**
 * Focus and interruption ms of the sessions started in [from, to) per zoned weekday (Monday 0) and
 * hour, cut at slots of `grain` (an hour, or a quarter hour where the zone is off the whole hour).
 */
export function hourSums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope, zone: string, grain: number): number[][][] {
  const { sql, args } = scopeSql(scope);
  const ms = Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => [0, 0]));
  const add = (weekday: number, hour: number, focus: number, interrupt: number) => {
    ms[weekday][hour][0] += focus;
    ms[weekday][hour][1] += interrupt;
  };
  // By hour of the zoned week counted from a Thursday (1970-01-01 was one); slots past the runs
  // (sessions that ran on for days) have no hour here and are read again one by one.
  const covered = (Math.ceil(to / dayMs) + 2) * dayMs;
  const runs = offsetRuns(zone, from, covered);
  const offset = offsetSql([...runs, [covered, NaN]], "slot");
  const week = 7 * dayMs;
  const db = figureTables(hub);
  const where = `FROM figure_slots WHERE user_id = ? AND size = ? AND started_at >= ? AND started_at < ?${sql}`;
  const rows = statement(db, `SELECT (slot + ${offset} + ${bias}) % ${week} / ${hourMs}, SUM(focus_ms), SUM(interrupt_ms) ${where} GROUP BY 1`)
    .raw()
    .all(userId, grain, from, to, ...args) as [number | null, number, number][];
  for (const [hour, focus, interrupt] of rows) {
    if (hour !== null) add((Math.floor(hour / 24) + 3) % 7, hour % 24, focus, interrupt);
  }
  if (rows.some(([hour]) => hour === null)) {
    const late = statement(db, `SELECT slot, SUM(focus_ms), SUM(interrupt_ms) ${where} AND slot >= ? GROUP BY 1`)
      .raw()
      .all(userId, grain, from, to, ...args, covered) as [number, number, number][];
    // A slot lies inside one zoned hour.
    for (const [slot, focus, interrupt] of late) hourPieces(zone, slot, slot + 1, (weekday, hour) => add(weekday, hour, focus, interrupt));
  }
  return ms;
}

/** A card's keys as a report reads them. */
export type CardKeys = { board_key: string | null; board_name: string | null; task_id: string | null };

/**
 * The counted sessions started in [from, to) in start order, each as [started_at, card, status
 * (`statusCodes`), worked, travel], and the keys of their cards.
 */
export function startRows(hub: Hub, userId: number, from: number, to: number): { rows: number[][]; cards: Map<number, CardKeys> } {
  const db = figureTables(hub);
  const rows = statement(db, "SELECT started_at, card, status, worked, travel FROM figure_rows WHERE user_id = ? AND started_at >= ? AND started_at < ?")
    .raw()
    .all(userId, from, to) as number[][];
  const cards = new Map<number, CardKeys>();
  const keys = statement(
    db,
    `SELECT id, board_key, board_name, task_id FROM figure_cards WHERE id IN
       (SELECT card FROM figure_rows INDEXED BY figure_rows_by_card WHERE user_id = ? AND started_at >= ? AND started_at < ?)`,
  )
    .raw()
    .all(userId, from, to) as [number, string | null, string | null, string | null][];
  for (const [id, board_key, board_name, task_id] of keys) cards.set(id, { board_key, board_name, task_id });
  return { rows, cards };
}

/** Interruption reasons of the sessions started in [from, to): time in ms and count. */
export function reasonSums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): [string, number, number][] {
  const { sql, args } = scopeSql(scope);
  return statement(
    figureTables(hub),
    `SELECT reason, SUM(ms), COUNT(*) FROM figure_reasons WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql} GROUP BY reason`,
  )
    .raw()
    .all(userId, from, to, ...args) as [string, number, number][];
}
