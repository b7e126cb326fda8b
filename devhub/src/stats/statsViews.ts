// The week, span and day answers of the Stats screen, added up from the figure rows.
import type { GroupRow, HotspotCell, SpanFigures, SpanStats, Week, WeekDay, WeekFigures, WeekFlag } from "../../../ui/stats/model/types.ts";
import { formatDuration } from "../../../ui/sessions/model/format.ts";
import { daysInMonth, parseDateText } from "../../../ui/core/model/dates.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, notFound } from "../core/http.ts";
import { spaceTexts } from "../spaces/spaces.ts";
import { seesBoardPrices } from "../boards/prices.ts";
import {
  cardSums,
  cardTotals,
  dayKey,
  dayOfText,
  dayStartIn,
  hourSums,
  reasonSums,
  slotGrain,
  spanDays,
  sums,
  workedIn,
  zonedDay,
  type BoardScope,
} from "./stats.ts";
import { settingsOf } from "../sessions/sessions.ts";

// ── Spaces ─────────────────────────────────────────────────────────────────

/**
 * Which sessions a space choice keeps: "personal" those on boards shared into no space (or on no
 * board), "work" those on boards shared into any space the caller is in, a space's id those on its
 * boards. Anything else is a 422; a space the caller is not in is a 404.
 */
export function spaceFilter(hub: Hub, userId: number, space: unknown): BoardScope {
  if (space === undefined || space === "" || space === "all") return { kind: "all" };
  if (typeof space !== "string") throw invalid({ space: "Pick all, personal, work or one of your spaces." });
  const shares = hub.db.prepare("SELECT connection_id, board_id, workspace_id FROM board_shares").all() as {
    connection_id: number;
    board_id: string;
    workspace_id: number;
  }[];
  const mine = new Set(
    (hub.db.prepare("SELECT workspace_id FROM workspace_members WHERE user_id = ?").all(userId) as { workspace_id: number }[]).map((r) => r.workspace_id),
  );
  const keysOf = (keep: (workspace: number) => boolean) => shares.filter((s) => keep(s.workspace_id)).map((s) => `${s.connection_id}:${s.board_id}`);
  if (space === "personal") return { kind: "except", keys: keysOf(() => true) };
  if (space === "work") return { kind: "only", keys: keysOf((w) => mine.has(w)) };
  if (!/^\d+$/.test(space)) throw invalid({ space: "Pick all, personal, work or one of your spaces." });
  const id = Number(space);
  if (!mine.has(id)) throw notFound(spaceTexts.notMember);
  return { kind: "only", keys: keysOf((w) => w === id) };
}

// ── Dates ──────────────────────────────────────────────────────────────────

export function dateParam(value: unknown, field: string): number {
  const d = typeof value === "string" && /^\d{4}-\d{2}-\d{2}$/.test(value) ? parseDateText(value) : null;
  if (d === null) throw invalid({ [field]: "Give a date as YYYY-MM-DD." });
  return dayOfText(value as string);
}

// ── Figures ────────────────────────────────────────────────────────────────

const emptyWeek = (): WeekFigures => ({
  worked_seconds: 0,
  travel_seconds: 0,
  interrupted_seconds: 0,
  break_seconds: 0,
  billed_seconds: 0,
  blocks_completed: 0,
  stopped_early: 0,
  interruptions: 0,
  entries: 0,
});
const emptySpan = (): SpanFigures => ({
  worked_seconds: 0,
  billed_seconds: 0,
  private_seconds: 0,
  interrupted_seconds: 0,
  break_seconds: 0,
  entries: 0,
  blocks_completed: 0,
  stopped_early: 0,
  interruptions: 0,
});

/** One row of `sums` (after its group columns) added into a figures record. */
function addSums(to: Partial<WeekFigures & SpanFigures>, r: readonly unknown[], at = 0): void {
  const v = (i: number) => Number(r[at + i]) || 0;
  const add = (k: keyof (WeekFigures & SpanFigures), n: number) => {
    if (k in to) (to as Record<string, number>)[k] += n;
  };
  add("worked_seconds", v(0));
  add("travel_seconds", v(1));
  add("interrupted_seconds", v(2));
  add("break_seconds", v(3));
  add("billed_seconds", v(4));
  add("private_seconds", v(5));
  add("blocks_completed", v(6));
  add("stopped_early", v(7));
  add("interruptions", v(8));
  add("entries", v(9));
}

function reasonsOf(hub: Hub, userId: number, from: number, to: number, scope: BoardScope) {
  return reasonSums(hub, userId, from, to, scope)
    .map(([reason, ms, count]) => ({ reason, seconds: Math.round(ms / 1000), count }))
    .sort((a, b) => b.seconds - a.seconds || b.count - a.count || a.reason.localeCompare(b.reason));
}

function boardRows(hub: Hub, userId: number, from: number, to: number, scope: BoardScope) {
  return sums(hub, userId, from, to, scope, ["connection_id", "board_id", "private"], ["MAX(board_name)"])
    .filter((r) => r[1] !== null && r[2] === 0)
    .map((r) => ({
      connection_id: String(r[0] ?? ""),
      board_id: String(r[1]),
      board_name: String(r[3] ?? ""),
      worked_seconds: Number(r[4]),
      entries: Number(r[13]),
    }))
    .sort((a, b) => b.worked_seconds - a.worked_seconds || a.board_name.localeCompare(b.board_name));
}

// ── Worth a look ───────────────────────────────────────────────────────────

type TaskWeek = {
  connection_id: string | null;
  board_id: string | null;
  task_id: string;
  task_title: string;
  board_name: string;
  worked: number;
  interrupted: number;
  allotted: number;
  days: Set<number>;
};

function taskWeeks(hub: Hub, userId: number, from: number, to: number, scope: BoardScope, zone: string): Map<string, TaskWeek> {
  const tasks = new Map<string, TaskWeek>();
  // Per card and slot of the zone's hours: keys and privacy; names and allotted minutes; then the sums.
  const grain = slotGrain(zone, from, to);
  const group = ["connection_id", "board_id", "task_id", `started_at / ${grain}`, "private"];
  for (const r of sums(hub, userId, from, to, scope, group, ["MAX(task_title)", "MAX(board_name)", "SUM(allotted_minutes)"])) {
    if (r[2] === null || r[4] === 1) continue;
    const k = `${r[0]}:${r[1]}:${r[2]}`;
    const t = tasks.get(k) ?? {
      connection_id: r[0] === null ? null : String(r[0]),
      board_id: r[1] === null ? null : String(r[1]),
      task_id: String(r[2]),
      task_title: String(r[5] ?? ""),
      board_name: String(r[6] ?? ""),
      worked: 0,
      interrupted: 0,
      allotted: 0,
      days: new Set<number>(),
    };
    t.worked += Number(r[8]);
    t.interrupted += Number(r[10]);
    t.allotted += Number(r[7]) * 60;
    t.days.add(zonedDay(zone, Number(r[3]) * grain));
    tasks.set(k, t);
  }
  return tasks;
}

/**
 * The week's flags, one rule per kind, on cards (sessions with a task) only:
 * - well_over: allotted timers on the card ran to more than 1.5 × their allotments together;
 * - keeps_coming_back: the card was worked on four or more days of the week;
 * - bigger_than_usual: the card took at least 2 h and three times what a card usually takes in a
 *   week, over the four weeks before (needs cards in those weeks);
 * - mostly_interrupted: interruptions outlasted the work on the card, with at least 30 min of both.
 * A flag's key is the kind and the card, so waving it away holds for good.
 */
export function weekFlags(tasks: ReadonlyMap<string, TaskWeek>, before: { cards: number; worked: number }, dismissed: ReadonlySet<string>): WeekFlag[] {
  const usual = before.cards > 0 ? before.worked / before.cards : null;
  const flags: WeekFlag[] = [];
  const flag = (kind: string, t: TaskWeek, sentence: string) => {
    const key = `${kind}:${t.connection_id}:${t.board_id}:${t.task_id}`;
    if (dismissed.has(key)) return;
    flags.push({
      key,
      kind,
      sentence,
      task_title: t.task_title,
      board_name: t.board_name,
      connection_id: t.connection_id,
      board_id: t.board_id,
      task_id: t.task_id,
    });
  };
  const byWorked = [...tasks.values()].sort((a, b) => b.worked - a.worked);
  for (const t of byWorked)
    if (t.allotted > 0 && t.worked > 1.5 * t.allotted) {
      flag("well_over", t, `${formatDuration(t.worked)} against ${formatDuration(t.allotted)} allotted.`);
    }
  for (const t of byWorked) if (t.days.size >= 4) flag("keeps_coming_back", t, `Worked on ${t.days.size} days this week.`);
  if (usual !== null)
    for (const t of byWorked)
      if (t.worked >= 7200 && t.worked >= 3 * usual) {
        flag("bigger_than_usual", t, `${formatDuration(t.worked)} this week; a card usually takes ${formatDuration(usual)}.`);
      }
  for (const t of byWorked)
    if (t.interrupted > t.worked && t.worked >= 1800 && t.interrupted >= 1800) {
      flag("mostly_interrupted", t, `${formatDuration(t.interrupted)} interrupted against ${formatDuration(t.worked)} worked.`);
    }
  return flags;
}

// ── Answers ────────────────────────────────────────────────────────────────

export function weekAnswer(hub: Hub, userId: number, startDay: number, zone: string, scope: BoardScope): Week {
  const from = dayStartIn(zone, startDay);
  const to = dayStartIn(zone, startDay + 7);
  const days: WeekDay[] = Array.from({ length: 7 }, (_, i) => ({ key: dayKey(startDay + i), ...emptyWeek() }));
  const totals = emptyWeek();
  const grain = slotGrain(zone, from, to);
  for (const r of sums(hub, userId, from, to, scope, [`started_at / ${grain}`])) {
    const i = zonedDay(zone, Number(r[0]) * grain) - startDay;
    if (i >= 0 && i < 7) addSums(days[i], r, 1);
    addSums(totals, r, 1);
  }
  const previous = emptyWeek();
  for (const r of sums(hub, userId, dayStartIn(zone, startDay - 7), from, scope)) addSums(previous, r);
  const dismissed = settingsOf(hub, userId).week_dismissed;
  return {
    start: dayKey(startDay),
    end: dayKey(startDay + 6),
    totals,
    days,
    previous: { worked_seconds: previous.worked_seconds, entries: previous.entries },
    boards: boardRows(hub, userId, from, to, scope),
    reasons: reasonsOf(hub, userId, from, to, scope),
    worth_a_look: weekFlags(
      taskWeeks(hub, userId, from, to, scope, zone),
      // Only what a card took on average in the four weeks before: their cards and time, added up in SQL.
      cardTotals(hub, userId, dayStartIn(zone, startDay - 28), from, scope),
      new Set(Array.isArray(dismissed) ? dismissed : []),
    ),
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

/** One row of `spanDays` (after its day number) added into a span's figures. */
function addDay(to: SpanFigures, r: readonly number[]): void {
  to.worked_seconds += r[1];
  to.billed_seconds += r[2];
  to.private_seconds += r[3];
  to.interrupted_seconds += r[4];
  to.break_seconds += r[5];
  to.blocks_completed += r[6];
  to.stopped_early += r[7];
  to.interruptions += r[8];
  to.entries += r[9];
}

export function spanAnswer(hub: Hub, userId: number, fromDay: number, toDay: number, zone: string, scope: BoardScope): SpanStats {
  const from = dayStartIn(zone, fromDay);
  const to = dayStartIn(zone, toDay + 1);
  const days: Record<string, SpanFigures> = {};
  const totals = emptySpan();
  const grain = slotGrain(zone, from, to);
  for (const r of spanDays(hub, userId, from, to, scope, zone, grain)) {
    addDay((days[dayKey(r[0])] ??= emptySpan()), r);
    addDay(totals, r);
  }
  const [pf, pt] = previousSpan(fromDay, toDay);
  const previous = workedIn(hub, userId, dayStartIn(zone, pf), dayStartIn(zone, pt + 1), scope);
  const hotspots: HotspotCell[][] = hourSums(hub, userId, from, to, scope, zone, grain).map((row) =>
    row.map(([f, x]) => ({ focus_seconds: Math.round(f / 1000), interrupted_seconds: Math.round(x / 1000) })),
  );
  return {
    from: dayKey(fromDay),
    to: dayKey(toDay),
    totals,
    days,
    previous: { worked_seconds: previous },
    hotspots,
    reasons: reasonsOf(hub, userId, from, to, scope),
    groups: groupsOf(hub, userId, from, to, scope),
  };
}

/**
 * By board, client and task, from one read grouped by card (with its board, client and privacy):
 * the three lists are sums of those rows.
 */
function groupsOf(hub: Hub, userId: number, from: number, to: number, scope: BoardScope): SpanStats["groups"] {
  const board = new Map<string, GroupRow>();
  const client = new Map<string, GroupRow>();
  const task = new Map<string, GroupRow>();
  const add = (groups: Map<string, GroupRow>, key: string, name: string, boardName: string | null, r: unknown[]) => {
    const g = groups.get(key) ?? { key, name, board_name: boardName, worked_seconds: 0, billed_seconds: 0, entries: 0 };
    // A board read card by card keeps the greatest of its names, as one read of the board would.
    if (name > g.name) g.name = name;
    if (boardName !== null && (g.board_name === null || boardName > g.board_name)) g.board_name = boardName;
    g.worked_seconds += Number(r[7]);
    g.billed_seconds += Number(r[8]);
    g.entries += Number(r[9]);
    groups.set(key, g);
  };
  const text = (v: unknown) => (v === null || v === undefined ? "" : String(v));
  // A board whose money is kept from the user names no client here either.
  const seen = new Map<string, boolean>();
  const seesMoney = (connection: unknown, boardId: unknown) => {
    if (connection === null || boardId === null) return true;
    const key = `${text(connection)}:${text(boardId)}`;
    if (!seen.has(key)) seen.set(key, seesBoardPrices(hub, userId, text(connection), text(boardId)));
    return seen.get(key)!;
  };
  for (const r of cardSums(hub, userId, from, to, scope)) {
    const [connection, boardId, taskId, isPrivate, rawClient, title, boardName] = r;
    const clientName = rawClient !== null && seesMoney(connection, boardId) ? rawClient : null;
    if (isPrivate === 1) {
      add(task, "private", "Private", null, r);
      continue;
    }
    if (boardId !== null) add(board, `${text(connection)}:${text(boardId)}`, text(boardName), text(boardName), r);
    if (clientName !== null) add(client, text(clientName), text(clientName), null, r);
    if (taskId !== null) add(task, `${text(connection)}:${text(boardId)}:${text(taskId)}`, text(title), text(boardName), r);
  }
  const sorted = (groups: Map<string, GroupRow>) => [...groups.values()].sort((a, b) => b.worked_seconds - a.worked_seconds || a.name.localeCompare(b.name));
  return { board: sorted(board), client: sorted(client), task: sorted(task) };
}
