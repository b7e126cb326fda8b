// Time figures for the Stats screen. Every stored session keeps a row of figures (worked, travel,
// interrupted, breaks, blocks, who and where) and its focus and interruption intervals in side
// tables, written whenever the session is saved, so a year is read by adding rows, not by folding
// events. Days and hours are the caller's zone's, worked out through a per-zone offset cache.
import type { Session } from "../../ui/frame/hub/records.ts";
import { dateOfDayNumber, dayMs, dayNumberOf, pad2, parseDateText, wallParts, zoneInstant, type CalendarDate } from "../../ui/sessions/model/dates.ts";
import type { Interruption } from "../../ui/sessions/model/types.ts";
import { moneyCents } from "../../ui/ledger/model/hundredths.ts";
import { parseJson, type Db } from "./db.ts";
import type { Hub } from "./hub.ts";
import { foldAt, registerSaveListener, sessionTables } from "./sessions.ts";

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
CREATE TABLE IF NOT EXISTS session_intervals (
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  reason TEXT
);
CREATE INDEX IF NOT EXISTS session_intervals_by_session ON session_intervals (session_id);
CREATE INDEX IF NOT EXISTS session_intervals_by_user ON session_intervals (user_id, start_ms);
CREATE TABLE IF NOT EXISTS session_quarters (
  session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL,
  started_at INTEGER NOT NULL,
  board_key TEXT,
  quarter INTEGER NOT NULL,
  focus_ms INTEGER NOT NULL,
  interrupt_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS session_quarters_by_session ON session_quarters (session_id);
CREATE INDEX IF NOT EXISTS session_quarters_by_user ON session_quarters (user_id, started_at);
`;

const quarterMs = 900_000;
const ready = new WeakSet<Db>();

/** The figure tables, filled from the stored sessions the first time a database meets them. */
export function figureTables(hub: Hub): Db {
  const db = sessionTables(hub.db);
  if (!ready.has(db)) {
    db.exec(schema);
    ready.add(db);
    const missing = db
      .prepare("SELECT id, user_id, record FROM sessions WHERE id NOT IN (SELECT session_id FROM session_figures)")
      .all() as { id: number; user_id: number; record: string }[];
    db.transaction(() => {
      for (const row of missing) writeFigures(hub, row.user_id, { ...parseJson<Session>(row.record, {} as Session), id: row.id });
    })();
  }
  return db;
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
  const total = Math.max(0, Math.round((Number(s.focus_seconds) || 0) + (Number(s.overtime_seconds) || 0)));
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
  db.prepare("DELETE FROM session_intervals WHERE session_id = ?").run(s.id);
  db.prepare("DELETE FROM session_quarters WHERE session_id = ?").run(s.id);
  if (!counted.has(s.status)) {
    db.prepare("DELETE FROM session_figures WHERE session_id = ?").run(s.id);
    return;
  }
  const f = figuresOf(s);
  const connection = s.connection_id === null || s.connection_id === undefined ? null : String(s.connection_id);
  const boardKey = s.board_id ? `${connection}:${s.board_id}` : null;
  db.prepare(
    `INSERT OR REPLACE INTO session_figures (session_id, user_id, status, started_at, ended_at, worked, travel, interrupted, breaks, blocks,
       stopped_early, interruptions, private, connection_id, board_id, board_key, board_name, task_id, task_title, client_name, mode,
       allotted_minutes, amount_cents, currency) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    s.id, userId, s.status, s.started_at, s.ended_at, f.worked, f.travel, f.interrupted, f.breaks, f.blocks, f.stoppedEarly, f.interruptions,
    s.private ? 1 : 0, connection, s.board_id ?? null, boardKey, s.board_name ?? null, s.task_id ?? null, s.task_title ?? null,
    s.billing?.client_name ?? null, s.mode ?? "open", s.mode === "allotted" ? Math.round(Number(s.work_minutes) || 0) : 0,
    moneyCents(s.amount), s.currency ?? null,
  );
  const add = db.prepare("INSERT INTO session_intervals (session_id, user_id, kind, start_ms, end_ms, reason) VALUES (?, ?, ?, ?, ?, ?)");
  for (const [a, b] of f.focus) add.run(s.id, userId, "focus", a, b, null);
  for (const i of f.interrupts) if (i.end > i.start) add.run(s.id, userId, "interrupt", i.start, i.end, i.reason);
  // The same intervals by UTC quarter hour: every zone's hour is whole quarters, so hotspots add these up.
  const quarters = new Map<number, [number, number]>();
  const split = (a: number, b: number, slot: 0 | 1) => {
    for (let at = a; at < b; ) {
      const q = Math.floor(at / quarterMs);
      const next = Math.min(b, (q + 1) * quarterMs);
      const cell = quarters.get(q) ?? [0, 0];
      cell[slot] += next - at;
      quarters.set(q, cell);
      at = next;
    }
  };
  for (const [a, b] of f.focus) split(a, b, 0);
  for (const i of f.interrupts) split(i.start, i.end, 1);
  const addQuarter = db.prepare("INSERT INTO session_quarters (session_id, user_id, started_at, board_key, quarter, focus_ms, interrupt_ms) VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (const [q, [focus, interrupt]] of quarters) addQuarter.run(s.id, userId, s.started_at, boardKey, q, focus, interrupt);
}

registerSaveListener((hub, userId, session) => {
  figureTables(hub);
  writeFigures(hub, userId, session);
});

// ── Zones ──────────────────────────────────────────────────────────────────

const hourMs = 3_600_000;
const offsets = new Map<string, Map<number, number>>();

function askOffset(zone: string, at: number): number {
  const p = wallParts(at, zone);
  return Math.round((Date.UTC(p.y, p.m - 1, p.d, p.h, p.mi, p.s) - at) / 60_000) * 60_000;
}

/**
 * The zone's offset from UTC at an instant. Cached per zone and UTC day when the offset is the same
 * at both ends of the day (nearly every day), else per quarter hour, where offsets change.
 */
export function offsetAt(zone: string, instant: number): number {
  let cache = offsets.get(zone);
  if (!cache) {
    cache = new Map();
    offsets.set(zone, cache);
  }
  const day = Math.floor(instant / dayMs);
  let offset = cache.get(day);
  if (offset === undefined) {
    const start = askOffset(zone, day * dayMs);
    offset = start === askOffset(zone, (day + 1) * dayMs) ? start : NaN;
    if (cache.size > 100_000) cache.clear();
    cache.set(day, offset);
  }
  if (!Number.isNaN(offset)) return offset;
  // A day with a change of clocks: by quarter hour, keyed apart from the days.
  const quarter = -1 - Math.floor(instant / quarterMs);
  let exact = cache.get(quarter);
  if (exact === undefined) {
    exact = askOffset(zone, Math.floor(instant / quarterMs) * quarterMs);
    cache.set(quarter, exact);
  }
  return exact;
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

/**
 * Focus and interruption per UTC quarter hour (or per UTC hour, with `grain` an hour) of the sessions
 * started in [from, to): the slot's start in ms, then the two sums.
 */
export function quarterSums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope, grain = quarterMs): [number, number, number][] {
  const { sql, args } = scopeSql(scope);
  const per = Math.round(grain / quarterMs);
  return figureTables(hub)
    .prepare(
      `SELECT quarter / ${per} * ${grain}, SUM(focus_ms), SUM(interrupt_ms) FROM session_quarters INDEXED BY session_quarters_by_user
       WHERE user_id = ? AND started_at >= ? AND started_at < ?${sql} GROUP BY quarter / ${per}`,
    )
    .raw()
    .all(userId, from, to, ...args) as [number, number, number][];
}

/** Interruption reasons of the sessions started in [from, to): time in ms and count. */
export function reasonSums(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): [string, number, number][] {
  const { sql, args } = scopeSql(scope, "f.board_key");
  return figureTables(hub)
    .prepare(
      // The span's sessions first (CROSS JOIN keeps that order), then each one's intervals by its id.
      `SELECT i.reason, SUM(i.end_ms - i.start_ms), COUNT(*) FROM session_figures f CROSS JOIN session_intervals i ON i.session_id = f.session_id
       WHERE f.user_id = ? AND f.started_at >= ? AND f.started_at < ?${sql} AND i.kind = 'interrupt' AND i.reason IS NOT NULL GROUP BY i.reason`,
    )
    .raw()
    .all(userId, from, to, ...args) as [string, number, number][];
}
