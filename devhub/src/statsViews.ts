// The week, span and day answers of the Stats screen, added up from the figure rows.
import type { GroupRow, HotspotCell, SpanFigures, SpanStats, Week, WeekDay, WeekFigures, WeekFlag } from "../../ui/stats/model/types.ts";
import { formatDuration } from "../../ui/sessions/model/format.ts";
import { daysInMonth, parseDateText } from "../../ui/sessions/model/dates.ts";
import type { Hub } from "./hub.ts";
import { invalid, notFound } from "./http.ts";
import { spaceTexts } from "./spaces.ts";
import { dayKey, dayOfText, dayStartIn, figureRows, hourPieces, intervalRows, zonedDay, type FigureRow } from "./stats.ts";
import { settingsOf } from "./sessions.ts";

// ── Spaces ─────────────────────────────────────────────────────────────────

/**
 * Which sessions a space choice keeps: "personal" those on boards shared into no space (or on no
 * board), "work" those on boards shared into any space the caller is in, a space's id those on its
 * boards. Anything else is a 422; a space the caller is not in is a 404.
 */
export function spaceFilter(hub: Hub, userId: number, space: unknown): (row: FigureRow) => boolean {
  if (space === undefined || space === "" || space === "all") return () => true;
  if (typeof space !== "string") throw invalid({ space: "Pick all, personal, work or one of your spaces." });
  const shares = hub.db.prepare("SELECT connection_id, board_id, workspace_id FROM board_shares").all() as {
    connection_id: number; board_id: string; workspace_id: number;
  }[];
  const mine = new Set(
    (hub.db.prepare("SELECT workspace_id FROM workspace_members WHERE user_id = ?").all(userId) as { workspace_id: number }[]).map((r) => r.workspace_id),
  );
  const key = (c: unknown, b: unknown) => `${c}:${b}`;
  const shared = new Map(shares.map((s) => [key(s.connection_id, s.board_id), s.workspace_id]));
  const rowSpace = (row: FigureRow) => (row.board_id === null ? undefined : shared.get(key(row.connection_id, row.board_id)));
  if (space === "personal") return (row) => rowSpace(row) === undefined;
  if (space === "work") return (row) => { const s = rowSpace(row); return s !== undefined && mine.has(s); };
  if (!/^\d+$/.test(space)) throw invalid({ space: "Pick all, personal, work or one of your spaces." });
  const id = Number(space);
  if (!mine.has(id)) throw notFound(spaceTexts.notMember);
  return (row) => rowSpace(row) === id;
}

// ── Dates ──────────────────────────────────────────────────────────────────

export function dateParam(value: unknown, field: string): number {
  const d = typeof value === "string" && /^\d{4}-\d{2}-\d{2}$/.test(value) ? parseDateText(value) : null;
  if (d === null) throw invalid({ [field]: "Give a date as YYYY-MM-DD." });
  return dayOfText(value as string);
}

// ── Figures ────────────────────────────────────────────────────────────────

const emptyWeek = (): WeekFigures => ({
  worked_seconds: 0, travel_seconds: 0, interrupted_seconds: 0, break_seconds: 0, billed_seconds: 0,
  blocks_completed: 0, stopped_early: 0, interruptions: 0, entries: 0,
});
const emptySpan = (): SpanFigures => ({
  worked_seconds: 0, billed_seconds: 0, private_seconds: 0, interrupted_seconds: 0, break_seconds: 0,
  entries: 0, blocks_completed: 0, stopped_early: 0, interruptions: 0,
});

function addRow(to: Partial<WeekFigures & SpanFigures>, r: FigureRow): void {
  const add = (k: keyof (WeekFigures & SpanFigures), v: number) => { if (k in to) (to as Record<string, number>)[k] += v; };
  add("worked_seconds", r.worked);
  add("travel_seconds", r.travel);
  add("interrupted_seconds", r.interrupted);
  add("break_seconds", r.breaks);
  add("billed_seconds", r.status === "billed" ? r.worked : 0);
  add("private_seconds", r.private ? r.worked : 0);
  add("blocks_completed", r.blocks);
  add("stopped_early", r.stopped_early);
  add("interruptions", r.interruptions);
  add("entries", 1);
}

function reasonsOf(hub: Hub, userId: number, from: number, to: number, kept: Set<number>) {
  const reasons = new Map<string, { reason: string; seconds: number; count: number }>();
  for (const i of intervalRows(hub, userId, from, to)) {
    if (i.kind !== "interrupt" || !kept.has(i.session_id) || !i.reason) continue;
    const r = reasons.get(i.reason) ?? { reason: i.reason, seconds: 0, count: 0 };
    r.seconds += Math.round((i.end_ms - i.start_ms) / 1000);
    r.count += 1;
    reasons.set(i.reason, r);
  }
  return [...reasons.values()].sort((a, b) => b.seconds - a.seconds || b.count - a.count || a.reason.localeCompare(b.reason));
}

function boardRows(rows: readonly FigureRow[]) {
  const boards = new Map<string, { connection_id: string; board_id: string; board_name: string; worked_seconds: number; entries: number }>();
  for (const r of rows) {
    if (r.board_id === null || r.private) continue;
    const k = `${r.connection_id}:${r.board_id}`;
    const b = boards.get(k) ?? { connection_id: r.connection_id ?? "", board_id: r.board_id, board_name: r.board_name ?? "", worked_seconds: 0, entries: 0 };
    b.worked_seconds += r.worked;
    b.entries += 1;
    boards.set(k, b);
  }
  return [...boards.values()].sort((a, b) => b.worked_seconds - a.worked_seconds || a.board_name.localeCompare(b.board_name));
}

// ── Worth a look ───────────────────────────────────────────────────────────

type TaskWeek = { row: FigureRow; worked: number; interrupted: number; allotted: number; days: Set<number> };

/**
 * The week's flags, one rule per kind, on cards (sessions with a task) only:
 * - well_over: allotted timers on the card ran to more than 1.5 × their allotments together;
 * - keeps_coming_back: the card was worked on four or more days of the week;
 * - bigger_than_usual: the card took at least 2 h and three times what a card usually takes in a
 *   week, over the four weeks before (needs cards in those weeks);
 * - mostly_interrupted: interruptions outlasted the work on the card, with at least 30 min of both.
 * A flag's key is the kind and the card, so waving it away holds for good.
 */
export function weekFlags(rows: readonly FigureRow[], before: readonly FigureRow[], zone: string, dismissed: ReadonlySet<string>): WeekFlag[] {
  const tasks = new Map<string, TaskWeek>();
  for (const r of rows) {
    if (r.task_id === null || r.private) continue;
    const k = `${r.connection_id}:${r.board_id}:${r.task_id}`;
    const t = tasks.get(k) ?? { row: r, worked: 0, interrupted: 0, allotted: 0, days: new Set<number>() };
    t.worked += r.worked;
    t.interrupted += r.interrupted;
    t.allotted += r.allotted_minutes * 60;
    t.days.add(zonedDay(zone, r.started_at));
    tasks.set(k, t);
  }
  const earlier = new Map<string, number>();
  for (const r of before) if (r.task_id !== null && !r.private) {
    const k = `${r.connection_id}:${r.board_id}:${r.task_id}`;
    earlier.set(k, (earlier.get(k) ?? 0) + r.worked);
  }
  const usual = earlier.size > 0 ? [...earlier.values()].reduce((a, b) => a + b, 0) / (earlier.size) : null;
  const flags: WeekFlag[] = [];
  const flag = (kind: string, t: TaskWeek, sentence: string) => {
    const key = `${kind}:${t.row.connection_id}:${t.row.board_id}:${t.row.task_id}`;
    if (dismissed.has(key)) return;
    flags.push({
      key, kind, sentence, task_title: t.row.task_title ?? "", board_name: t.row.board_name ?? "",
      connection_id: t.row.connection_id, board_id: t.row.board_id, task_id: t.row.task_id,
    });
  };
  const byWorked = [...tasks.values()].sort((a, b) => b.worked - a.worked);
  for (const t of byWorked) if (t.allotted > 0 && t.worked > 1.5 * t.allotted) {
    flag("well_over", t, `${formatDuration(t.worked)} against ${formatDuration(t.allotted)} allotted.`);
  }
  for (const t of byWorked) if (t.days.size >= 4) flag("keeps_coming_back", t, `Worked on ${t.days.size} days this week.`);
  if (usual !== null) for (const t of byWorked) if (t.worked >= 7200 && t.worked >= 3 * usual) {
    flag("bigger_than_usual", t, `${formatDuration(t.worked)} this week; a card usually takes ${formatDuration(usual)}.`);
  }
  for (const t of byWorked) if (t.interrupted > t.worked && t.worked >= 1800 && t.interrupted >= 1800) {
    flag("mostly_interrupted", t, `${formatDuration(t.interrupted)} interrupted against ${formatDuration(t.worked)} worked.`);
  }
  return flags;
}

// ── Answers ────────────────────────────────────────────────────────────────

export function weekAnswer(hub: Hub, userId: number, startDay: number, zone: string, keep: (r: FigureRow) => boolean): Week {
  const from = dayStartIn(zone, startDay);
  const to = dayStartIn(zone, startDay + 7);
  const rows = figureRows(hub, userId, from, to, keep);
  const days: WeekDay[] = Array.from({ length: 7 }, (_, i) => ({ key: dayKey(startDay + i), ...emptyWeek() }));
  const totals = emptyWeek();
  for (const r of rows) {
    const i = zonedDay(zone, r.started_at) - startDay;
    if (i >= 0 && i < 7) addRow(days[i], r);
    addRow(totals, r);
  }
  const previousRows = figureRows(hub, userId, dayStartIn(zone, startDay - 7), from, keep);
  const fourWeeks = figureRows(hub, userId, dayStartIn(zone, startDay - 28), from, keep);
  const dismissed = settingsOf(hub, userId).week_dismissed;
  return {
    start: dayKey(startDay),
    end: dayKey(startDay + 6),
    totals,
    days,
    previous: { worked_seconds: previousRows.reduce((s, r) => s + r.worked, 0), entries: previousRows.length },
    boards: boardRows(rows),
    reasons: reasonsOf(hub, userId, from, to, new Set(rows.map((r) => r.session_id))),
    worth_a_look: weekFlags(rows, fourWeeks, zone, new Set(Array.isArray(dismissed) ? dismissed : [])),
  };
}

/** The span before: the month or year before a whole month or year, else as many days before. */
export function previousSpan(fromDay: number, toDay: number): [number, number] {
  const from = dayKey(fromDay);
  const to = dayKey(toDay);
  const [y, m] = from.split("-").map(Number);
  if (from.endsWith("-01-01") && to === `${y}-12-31`) return [dayOfText(`${y - 1}-01-01`), dayOfText(`${y - 1}-12-31`)];
  if (from.endsWith("-01") && to === `${from.slice(0, 8)}${daysInMonth(y, m)}`) {
    const py = m === 1 ? y - 1 : y;
    const pm = m === 1 ? 12 : m - 1;
    const head = `${py}-${String(pm).padStart(2, "0")}`;
    return [dayOfText(`${head}-01`), dayOfText(`${head}-${daysInMonth(py, pm)}`)];
  }
  const length = toDay - fromDay + 1;
  return [fromDay - length, fromDay - 1];
}

/** The longest span `stats` answers, in days. */
export const spanDaysLimit = 400;

export function spanAnswer(hub: Hub, userId: number, fromDay: number, toDay: number, zone: string, keep: (r: FigureRow) => boolean): SpanStats {
  const from = dayStartIn(zone, fromDay);
  const to = dayStartIn(zone, toDay + 1);
  const rows = figureRows(hub, userId, from, to, keep);
  const days: Record<string, SpanFigures> = {};
  const totals = emptySpan();
  for (const r of rows) {
    const key = dayKey(zonedDay(zone, r.started_at));
    addRow((days[key] ??= emptySpan()), r);
    addRow(totals, r);
  }
  const [pf, pt] = previousSpan(fromDay, toDay);
  const previous = figureRows(hub, userId, dayStartIn(zone, pf), dayStartIn(zone, pt + 1), keep);
  const kept = new Set(rows.map((r) => r.session_id));
  const hotspots: HotspotCell[][] = Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => ({ focus_seconds: 0, interrupted_seconds: 0 })));
  const ms = Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => [0, 0]));
  for (const i of intervalRows(hub, userId, from, to)) {
    if (!kept.has(i.session_id)) continue;
    const slot = i.kind === "focus" ? 0 : 1;
    hourPieces(zone, i.start_ms, i.end_ms, (weekday, hour, length) => { ms[weekday][hour][slot] += length; });
  }
  ms.forEach((row, d) => row.forEach(([f, x], h) => { hotspots[d][h] = { focus_seconds: Math.round(f / 1000), interrupted_seconds: Math.round(x / 1000) }; }));
  return {
    from: dayKey(fromDay),
    to: dayKey(toDay),
    totals,
    days,
    previous: { worked_seconds: previous.reduce((s, r) => s + r.worked, 0) },
    hotspots,
    reasons: reasonsOf(hub, userId, from, to, kept),
    groups: groupsOf(rows),
  };
}

function groupsOf(rows: readonly FigureRow[]): SpanStats["groups"] {
  const make = (keyOf: (r: FigureRow) => [string, string, string | null] | null) => {
    const groups = new Map<string, GroupRow>();
    for (const r of rows) {
      const k = keyOf(r);
      if (k === null) continue;
      const g = groups.get(k[0]) ?? { key: k[0], name: k[1], board_name: k[2], worked_seconds: 0, billed_seconds: 0, entries: 0 };
      g.worked_seconds += r.worked;
      g.billed_seconds += r.status === "billed" ? r.worked : 0;
      g.entries += 1;
      groups.set(k[0], g);
    }
    return [...groups.values()].sort((a, b) => b.worked_seconds - a.worked_seconds || a.name.localeCompare(b.name));
  };
  return {
    board: make((r) => (r.board_id === null || r.private ? null : [`${r.connection_id}:${r.board_id}`, r.board_name ?? "", r.board_name])),
    client: make((r) => (r.client_name && !r.private ? [r.client_name, r.client_name, null] : null)),
    task: make((r) =>
      r.private ? ["private", "Private", null] : r.task_id === null ? null : [`${r.connection_id}:${r.board_id}:${r.task_id}`, r.task_title ?? "", r.board_name],
    ),
  };
}
