// Pure rules of the Stats screen: wording, comparisons, the usual day, report filters, and the
// geometry of every drawing. No React and no clock: today comes in as a date text.
import type { ReportFilter } from "../../core/hub/records.ts";
import { addDays, dayNumberOf, dateOfDayNumber, monthNames, pad2, parseDateText, weekdayNames, weekdayOf, type CalendarDate } from "../../core/model/dates.ts";
import { adviceTexts } from "../../ledger/model/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { statsTexts as T } from "./texts.ts";
import type { DayFigures, HotspotCell, PresetNudge, Report, Space, WeekDay } from "./types.ts";

export const minus = "\u2212";

// ── Wording ────────────────────────────────────────────────────────────────

export interface SpaceWording {
  label: string;
  verb: string;
  noun: string;
}

export function spaceWording(space: Space): SpaceWording {
  if (space === "personal") return { label: "Focused", verb: "focused", noun: "Focus" };
  if (space === "all") return { label: "Time tracked", verb: "tracked", noun: "Time" };
  return { label: "Worked", verb: "worked", noun: "Work" };
}

export const dateText = (d: CalendarDate): string => `${String(d.y).padStart(4, "0")}-${pad2(d.m)}-${pad2(d.d)}`;

function dateOf(text: string): CalendarDate {
  const d = parseDateText(text);
  if (d === null) throw new RangeError(`Not a date: ${text}`);
  return d;
}

/** "3 Mar" */
export const dayMonth = (text: string): string => {
  const d = dateOf(text);
  return `${d.d} ${monthNames[d.m - 1]}`;
};
/** "Tue 3 Mar" */
export const weekdayDayMonth = (text: string): string => `${weekdayNames[weekdayOf(dateOf(text))]} ${dayMonth(text)}`;
/** "Tue, 3 Mar" */
export const weekdayCommaDayMonth = (text: string): string => `${weekdayNames[weekdayOf(dateOf(text))]}, ${dayMonth(text)}`;
export const weekdayShort = (text: string): string => weekdayNames[weekdayOf(dateOf(text))];

export const plural = (n: number, one: string, many = `${one}s`): string => `${n} ${n === 1 ? one : many}`;

// ── Comparisons ────────────────────────────────────────────────────────────

export type Tone = "more" | "less" | "same" | "none";

/**
 * This period's worked time against the one before. `nothingBefore` is the view's own test (the week
 * view: no entries before; month and year: no worked time before).
 */
export function comparison(worked: number, previousWorked: number, period: "week" | "month" | "year", nothingBefore: boolean): { text: string; tone: Tone } {
  if (nothingBefore) return { text: `nothing the ${period} before`, tone: "none" };
  const d = worked - previousWorked;
  if (d === 0) return { text: `the same as the ${period} before`, tone: "same" };
  return { text: `${formatDuration(Math.abs(d))} ${d > 0 ? "more" : "less"} than the ${period} before`, tone: d > 0 ? "more" : "less" };
}

// ── The usual day ──────────────────────────────────────────────────────────

export const usualFields = [
  "worked_seconds",
  "billed_seconds",
  "private_seconds",
  "interrupted_seconds",
  "break_seconds",
  "entries",
  "blocks_completed",
  "stopped_early",
  "interruptions",
] as const;
export type UsualDay = Record<(typeof usualFields)[number], number>;

/** Each figure averaged (rounded) over the days with worked time, when there are at least two. */
export function usualDay(days: readonly DayFigures[]): UsualDay | null {
  const worked = days.filter((d) => d.worked_seconds > 0);
  if (worked.length < 2) return null;
  const usual = {} as UsualDay;
  for (const field of usualFields) {
    const sum = worked.reduce((s, d) => s + (Number(d[field]) || 0), 0);
    usual[field] = Math.round(sum / worked.length);
  }
  return usual;
}

export function timeAgainstUsual(value: number, usual: number): string {
  const d = value - usual;
  if (Math.abs(d) < 60) return T.aboutUsual;
  return `${d > 0 ? "+" : minus}${formatDuration(Math.abs(d))} on a usual day`;
}

export function countAgainstUsual(value: number, usual: number): string {
  const d = value - usual;
  if (d === 0) return T.aboutUsual;
  return `${d > 0 ? "+" : minus}${Math.abs(d)} on a usual day`;
}

// ── Strength and drawings ──────────────────────────────────────────────────

/** 0 for nothing, else 0.12 + 0.88 × min(1, value ÷ max(largest, floor)). */
export function strength(value: number, largest: number, floor: number): number {
  if (!(value > 0)) return 0;
  return 0.12 + 0.88 * Math.min(1, value / Math.max(largest, floor));
}

export const columnHeight = 160;

export interface DayColumn {
  key: string;
  weekday: string;
  isToday: boolean;
  worked: number;
  /** Heights in px from the bottom: billed, worked not billed, travel, interrupted, breaks. */
  billed: number;
  unbilled: number;
  travel: number;
  interrupted: number;
  breaks: number;
  tooltip: string;
}

const dayTotal = (d: WeekDay) => d.worked_seconds + d.travel_seconds + d.interrupted_seconds + d.break_seconds;

/** The week's stacked columns, scaled to the largest day total and at least an hour. */
export function dayColumns(days: readonly WeekDay[], today: string, verb: string): DayColumn[] {
  const scale = Math.max(3600, ...days.map(dayTotal));
  const px = (s: number) => (s / scale) * columnHeight;
  return days.map((d) => {
    const billed = Math.min(d.billed_seconds, d.worked_seconds);
    const extras = [
      [d.interrupted_seconds, "interrupted"],
      [d.break_seconds, "on breaks"],
      [d.travel_seconds, "travelling"],
    ] as const;
    const tail = extras
      .filter(([s]) => s > 0)
      .map(([s, w]) => `, ${formatDuration(s)} ${w}`)
      .join("");
    return {
      key: d.key,
      weekday: weekdayShort(d.key),
      isToday: d.key === today,
      worked: d.worked_seconds,
      billed: px(billed),
      unbilled: px(d.worked_seconds - billed),
      travel: px(d.travel_seconds),
      interrupted: px(d.interrupted_seconds),
      breaks: px(d.break_seconds),
      tooltip: `${weekdayDayMonth(d.key)}: ${formatDuration(d.worked_seconds)} ${verb}${tail}`,
    };
  });
}

export interface HeatCell {
  key: string;
  column: number;
  row: number;
  inSpan: boolean;
  isToday: boolean;
  strength: number;
  worked: number;
  tooltip: string;
}
export interface HeatMap {
  columns: number;
  small: boolean;
  cellSize: number;
  gap: number;
  cells: HeatCell[];
  monthHeads: { column: number; label: string }[];
}

export const legendSteps = [0.08, 0.3, 0.55, 0.8, 1] as const;

/** The day heat map: one column per week from the Monday on or before `from` through `to`. */
export function heatCells(
  from: string,
  to: string,
  days: Readonly<Record<string, { worked_seconds: number; billed_seconds?: number; interrupted_seconds?: number }>>,
  today: string,
): HeatMap {
  const first = dateOf(from);
  const last = dayNumberOf(dateOf(to));
  const start = dayNumberOf(first) - ((weekdayOf(first) + 6) % 7);
  const columns = Math.floor((last - start) / 7) + 1;
  const largest = Math.max(0, ...Object.values(days).map((d) => d.worked_seconds));
  const small = columns > 10;
  const cells: HeatCell[] = [];
  const monthHeads: { column: number; label: string }[] = [];
  const fromNumber = dayNumberOf(first);
  for (let n = start; n < start + columns * 7; n++) {
    const date = dateOfDayNumber(n);
    const key = dateText(date);
    const column = Math.floor((n - start) / 7);
    const inSpan = n >= fromNumber && n <= last;
    const figures = inSpan ? days[key] : undefined;
    const worked = figures?.worked_seconds ?? 0;
    if (inSpan && (date.d === 1 || n === fromNumber)) monthHeads.push({ column, label: monthNames[date.m - 1] });
    let tooltip = `${weekdayCommaDayMonth(key)}: ${worked > 0 ? formatDuration(worked) : T.nothing}`;
    if ((figures?.billed_seconds ?? 0) > 0) tooltip += `, ${formatDuration(figures!.billed_seconds!)} billed`;
    if ((figures?.interrupted_seconds ?? 0) > 0) tooltip += `, ${formatDuration(figures!.interrupted_seconds!)} interrupted`;
    cells.push({ key, column, row: (n - start) % 7, inSpan, isToday: key === today, strength: inSpan ? strength(worked, largest, 1800) : 0, worked, tooltip });
  }
  return { columns, small, cellSize: small ? 11 : 26, gap: small ? 3 : 4, cells, monthHeads };
}

export interface HotspotGrid {
  rows: { weekday: string; cells: { hour: number; value: number; strength: number; tooltip: string }[] }[];
  empty: boolean;
}

const mondayFirst = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"] as const;

/** The hourly grid: 7 rows (Monday first) by 24 cells, strength against the largest cell, floor 900 s. */
export function hotspotCells(hotspots: readonly (readonly HotspotCell[])[], kind: "focus" | "interruptions", verb: string): HotspotGrid {
  const valueOf = (c: HotspotCell | undefined) => (kind === "focus" ? c?.focus_seconds : c?.interrupted_seconds) ?? 0;
  let largest = 0;
  for (const row of hotspots) for (const c of row) largest = Math.max(largest, valueOf(c));
  const word = kind === "focus" ? verb : "interrupted";
  const rows = mondayFirst.map((weekday, r) => ({
    weekday,
    cells: Array.from({ length: 24 }, (_, hour) => {
      const value = valueOf(hotspots[r]?.[hour]);
      const time = value > 0 ? formatDuration(value) : T.nothing;
      return { hour, value, strength: strength(value, largest, 900), tooltip: `${weekday} ${pad2(hour)}:00 to ${pad2(hour + 1)}:00: ${time} ${word}` };
    }),
  }));
  return { rows, empty: largest === 0 };
}

export interface Bar {
  key: string;
  label: string;
  seconds: number;
  share: number;
  tooltip: string;
}

/** The report's bars: one per day up to 62 days, else one per week from its Monday. */
export function rangeBars(days: readonly { key: string; worked_seconds: number }[], from: string, to: string): { title: string; bars: Bar[] } {
  const first = dayNumberOf(dateOf(from));
  const last = dayNumberOf(dateOf(to));
  const worked = new Map(days.map((d) => [d.key, d.worked_seconds]));
  const byDay = last - first + 1 <= 62;
  const buckets: { key: string; label: string; seconds: number }[] = [];
  if (byDay) {
    for (let n = first; n <= last; n++) {
      const key = dateText(dateOfDayNumber(n));
      buckets.push({ key, label: dayMonth(key), seconds: worked.get(key) ?? 0 });
    }
  } else {
    const monday = first - ((weekdayOf(dateOfDayNumber(first)) + 6) % 7);
    for (let w = monday; w <= last; w += 7) {
      const key = dateText(dateOfDayNumber(w));
      let seconds = 0;
      for (let n = Math.max(w, first); n < w + 7 && n <= last; n++) seconds += worked.get(dateText(dateOfDayNumber(n))) ?? 0;
      buckets.push({ key, label: `w/c ${dayMonth(key)}`, seconds });
    }
  }
  const largest = Math.max(0, ...buckets.map((b) => b.seconds));
  return {
    title: byDay ? "Hours a day" : "Hours a week",
    bars: buckets.map((b) => ({ ...b, share: largest > 0 ? b.seconds / largest : 0, tooltip: `${b.label}: ${formatDuration(b.seconds)}` })),
  };
}

/** The first `limit` rows with their bar shares against the largest row, and how many are left. */
export function rankBars<R>(rows: readonly R[], value: (r: R) => number, limit: number): { rows: { row: R; share: number }[]; more: number } {
  const shown = rows.slice(0, limit);
  const largest = Math.max(0, ...shown.map(value));
  return { rows: shown.map((row) => ({ row, share: largest > 0 ? value(row) / largest : 0 })), more: Math.max(0, rows.length - limit) };
}

// ── Periods ────────────────────────────────────────────────────────────────

export const shiftDays = (day: string, n: number): string => dateText(addDays(dateOf(day), n));

/** A month ("YYYY-MM") or a year ("YYYY") as its first and last day. */
export function periodSpan(grain: "month" | "year", period: string): { from: string; to: string } {
  if (grain === "year") return { from: `${period}-01-01`, to: `${period}-12-31` };
  const [y, m] = period.split("-").map(Number);
  const last = dateOfDayNumber(dayNumberOf({ y: m === 12 ? y + 1 : y, m: m === 12 ? 1 : m + 1, d: 1 }) - 1);
  return { from: `${period}-01`, to: dateText(last) };
}
export const periodOf = (grain: "month" | "year", day: string): string => (grain === "year" ? day.slice(0, 4) : day.slice(0, 7));
export function stepPeriod(grain: "month" | "year", period: string, by: number): string {
  if (grain === "year") return String(Number(period) + by);
  const [y, m] = period.split("-").map(Number);
  const index = y * 12 + (m - 1) + by;
  return `${Math.floor(index / 12)}-${pad2((index % 12) + 1)}`;
}
export function periodTitle(grain: "month" | "year", period: string, current: string): string {
  if (period === current) return grain === "year" ? "This year" : "This month";
  if (grain === "year") return period;
  const [y, m] = period.split("-").map(Number);
  return `${monthNames[m - 1]} ${y}`;
}

// ── Report filters ─────────────────────────────────────────────────────────

const listKeys = ["status", "preset_ids", "bundle_ids", "tags"] as const;
const boardKey = (b: { connection_id: string | number; board_id: string }) => `${b.connection_id}:${b.board_id}`;

/** The filter's normal form: a range (this month by default), each list sorted, empty lists left out. */
export function normalFilter(filter: ReportFilter): ReportFilter {
  const out: ReportFilter = { range: filter.range ?? "this_month" };
  if (filter.from) out.from = filter.from;
  if (filter.to) out.to = filter.to;
  for (const key of listKeys) {
    const list = filter[key] as (string | number)[] | undefined;
    if (list && list.length > 0) {
      const sorted = [...new Set(list)].sort((a, b) => (typeof a === "number" && typeof b === "number" ? a - b : String(a).localeCompare(String(b))));
      (out as Record<string, unknown>)[key] = sorted;
    }
  }
  if (filter.boards && filter.boards.length > 0) {
    const seen = new Map(filter.boards.map((b) => [boardKey(b), { connection_id: b.connection_id, board_id: b.board_id }]));
    out.boards = [...seen].sort(([a], [b]) => a.localeCompare(b)).map(([, b]) => b);
  }
  return out;
}

export const sameFilter = (a: ReportFilter, b: ReportFilter): boolean => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));
function canonical(f: ReportFilter) {
  const n = normalFilter(f);
  return {
    ...n,
    preset_ids: n.preset_ids?.map(String),
    bundle_ids: n.bundle_ids?.map(String),
    boards: n.boards?.map(boardKey),
  };
}

/** Whether there is something to save or update. */
export function isChanged(filter: ReportFilter, open: ReportFilter | null): boolean {
  if (open !== null) return !sameFilter(filter, { range: "this_month", ...open });
  const n = normalFilter(filter);
  return Object.keys(n).some((k) => k !== "range");
}

/** "2 presets · 1 board · Call, Scope · billed", or "everything". */
export function filterSummary(filter: ReportFilter, reasonLabel: (tag: string) => string = (t) => t): string {
  const n = normalFilter(filter);
  const parts: string[] = [];
  if (n.preset_ids) parts.push(plural(n.preset_ids.length, "preset"));
  if (n.bundle_ids) parts.push(plural(n.bundle_ids.length, "bundle"));
  if (n.boards) parts.push(plural(n.boards.length, "board"));
  if (n.tags) parts.push(n.tags.map(reasonLabel).join(", "));
  if (n.status) parts.push(n.status.join(", "));
  return parts.length > 0 ? parts.join(" · ") : "everything";
}

/** One item toggled in one of the filter's lists. */
export function toggleIn<T>(list: readonly T[] | undefined, item: T, same: (a: T, b: T) => boolean = Object.is): T[] {
  const now = list ?? [];
  return now.some((x) => same(x, item)) ? now.filter((x) => !same(x, item)) : [...now, item];
}

/**
 * The `week_dismissed` list to send: the cached list plus every key waved away on this screen, so a
 * second quick dismissal never drops the first one still on its way.
 */
export function dismissedList(cached: readonly string[] | undefined, here: Iterable<string>): string[] {
  const all = [...new Set([...(cached ?? []), ...here])];
  // The hub keeps at most this many; the oldest go first (their cards are long done).
  return all.length > maxDismissed ? all.slice(all.length - maxDismissed) : all;
}
export const maxDismissed = 2000;

// ── The report ─────────────────────────────────────────────────────────────

/** "1 Mar to 31 Mar · 2 presets", "All time · everything", or "…" before the first answer. */
export function reportLine(report: Pick<Report, "from" | "to"> | undefined, filter: ReportFilter, reasonLabel?: (tag: string) => string): string {
  if (!report) return "…";
  const span = report.from && report.to ? `${dayMonth(report.from)} to ${dayMonth(report.to)}` : "All time";
  return `${span} · ${filterSummary(filter, reasonLabel)}`;
}

/** The days the report's bars run over: its own span, or for all time the first and last worked days. */
export function reportBarSpan(report: Pick<Report, "from" | "to" | "days">): { from: string; to: string } | null {
  const from = report.from ?? report.days[0]?.key ?? null;
  const to = report.to ?? report.days[report.days.length - 1]?.key ?? null;
  if (from === null || to === null || from >= to) return null;
  return { from, to };
}

export type Tint = "amber" | "green" | null;
export interface Headline {
  key: string;
  value: string;
  caption: string;
  tint: Tint;
}

/** The large figures over a report, each only where it applies. */
export function headlineFigures(report: Report, money: (amount: number) => string): Headline[] {
  const t = report.totals;
  const out: Headline[] = [];
  const travel = t.travel_seconds >= 60 ? `, plus ${formatDuration(t.travel_seconds)} travel` : "";
  out.push({ key: "worked", value: formatDuration(t.worked_seconds), caption: `worked${travel} · ${plural(t.entries, "entry", "entries")}`, tint: null });
  if (t.jobs > 0) {
    out.push({
      key: "jobs",
      value: String(t.jobs),
      caption: `jobs${t.usual_seconds !== null ? ` · usually ${formatDuration(t.usual_seconds)}` : ""}`,
      tint: null,
    });
  }
  if (t.allotted_minutes > 0) {
    const onJobs = report.jobs.reduce((n, j) => n + j.totals.actual_seconds, 0);
    out.push({
      key: "allowance",
      value: `${formatDuration(onJobs)} of ${formatDuration(t.allotted_minutes * 60)}`,
      caption: `worked of the allowance, ${t.jobs === 1 ? "across the job" : `across ${t.jobs} jobs`}`,
      tint: null,
    });
  }
  if (t.over_seconds > 0) out.push({ key: "over", value: formatDuration(t.over_seconds), caption: "past an allowance, added up", tint: "amber" });
  if (t.quote_total !== null) out.push({ key: "quoted", value: money(t.quote_total), caption: "quoted", tint: null });
  if (t.actual_value !== null) {
    let caption = "worked at the rate";
    let tint: Tint = null;
    if (t.quote_total !== null) {
      const cents = Math.round(t.actual_value * 100) - Math.round(t.quote_total * 100);
      const under = cents <= 0;
      caption += ` · ${money(Math.abs(cents) / 100)} ${under ? "under" : "over"} the quotes`;
      tint = under ? "green" : "amber";
    }
    out.push({ key: "value", value: money(t.actual_value), caption, tint });
  }
  if (t.effective_hourly_rate !== null) {
    out.push({ key: "rate", value: `${money(t.effective_hourly_rate)}/h`, caption: "what the quotes work out to", tint: "green" });
  }
  return out;
}

/** A preset's quote advice as one sentence. */
export function quoteAdvice(name: string, quote: number, nudge: PresetNudge, money: (amount: number) => string): string {
  return adviceTexts.quoteAdvice(
    name,
    money(quote),
    formatDuration(nudge.usual_seconds),
    money(nudge.effective_hourly_rate),
    money(nudge.rate),
    money(nudge.suggested_quote),
  );
}

/** A report job's allowance cell: "+<over>" past it, "in time" within it, nothing without one. */
export function jobOverText(job: Report["jobs"][number]): { text: string; over: boolean } | null {
  if (job.totals.over_seconds > 0) return { text: `+${formatDuration(job.totals.over_seconds)}`, over: true };
  if (job.totals.allotted_minutes > 0 && job.totals.actual_seconds > 0) return { text: "in time", over: false };
  return null;
}
