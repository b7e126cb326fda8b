// The Tracked tab's tree without React: day rollups merged, then years, months, weeks (Monday to
// Sunday, cut at month ends) and days, each adding up its days' figures.
import { addDays, dayNumberOf, daysInMonth, parseDateText, weekdayOf, type CalendarDate } from "../../core/model/dates.ts";

export interface RollupBucket {
  key: string;
  worked_seconds: number;
  entries: number;
  boards?: { connection_id: string | number; board_id: string }[];
}

export interface RollupAnswer {
  buckets?: RollupBucket[];
}

/** One date's figures: tracked worked time, entries and boards, and the converted time waiting under Billing. */
export interface DayFigures {
  date: string;
  worked: number;
  entries: number;
  unbilled: number;
  boards: string[];
}

export type NodeKind = "year" | "month" | "week" | "day";

export interface TreeNode {
  key: string;
  kind: NodeKind;
  label: string;
  from: string;
  to: string;
  worked: number;
  entries: number;
  unbilled: number;
  boards: Set<string>;
  children: TreeNode[];
}

const bucketsOf = (answer: RollupAnswer | RollupBucket[] | null | undefined): RollupBucket[] => (Array.isArray(answer) ? answer : answer?.buckets) ?? [];

/** The two rollups by date, newest first: tracked gives worked, entries and boards; unbilled adds its time. */
export function mergeRollups(
  tracked: RollupAnswer | RollupBucket[] | null | undefined,
  unbilled: RollupAnswer | RollupBucket[] | null | undefined,
): DayFigures[] {
  const days = new Map<string, DayFigures>();
  const day = (date: string) => {
    let d = days.get(date);
    if (!d) {
      d = { date, worked: 0, entries: 0, unbilled: 0, boards: [] };
      days.set(date, d);
    }
    return d;
  };
  for (const b of bucketsOf(tracked)) {
    if (!parseDateText(b.key)) continue;
    const d = day(b.key);
    d.worked += b.worked_seconds ?? 0;
    d.entries += b.entries ?? 0;
    for (const board of b.boards ?? []) {
      const key = `${board.connection_id}:${board.board_id}`;
      if (!d.boards.includes(key)) d.boards.push(key);
    }
  }
  for (const b of bucketsOf(unbilled)) if (parseDateText(b.key)) day(b.key).unbilled += b.worked_seconds ?? 0;
  return [...days.values()].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

const pad = (n: number) => String(n).padStart(2, "0");
export const isoOf = (d: CalendarDate) => `${String(d.y).padStart(4, "0")}-${pad(d.m)}-${pad(d.d)}`;

const formats = new Map<string, Intl.DateTimeFormat>();
function format(locale: string | undefined, options: Intl.DateTimeFormatOptions, tag: string): Intl.DateTimeFormat {
  const key = `${locale ?? ""}|${tag}`;
  let f = formats.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, { ...options, timeZone: "UTC" });
    formats.set(key, f);
  }
  return f;
}
const utc = (d: CalendarDate) => new Date(Date.UTC(d.y, d.m - 1, d.d, 12));

export const monthLabel = (d: CalendarDate, locale?: string) => format(locale, { month: "long" }, "month").format(utc(d));
const shortMonth = (d: CalendarDate, locale?: string) => format(locale, { month: "short" }, "short").format(utc(d));

type Labeler = (d: CalendarDate, weekday: number) => string;
const labelers = new Map<string, Labeler>();

/**
 * "Mon 28 Apr" in the locale's own order and words. The pattern, the names and the day numbers are
 * read from the locale once; each label is then put together without asking Intl again.
 */
function dayLabeler(locale?: string): Labeler {
  const key = locale ?? "";
  const known = labelers.get(key);
  if (known) return known;
  const f = format(locale, { weekday: "short", day: "numeric", month: "short" }, "day");
  const pattern = f.formatToParts(utc({ y: 2025, m: 4, d: 28 })).map((p) => [p.type, p.value] as const);
  const part = (type: string, d: CalendarDate) => f.formatToParts(utc(d)).find((p) => p.type === type)?.value ?? "";
  // 2023-01-01 was a Sunday: its week gives the weekday names, in the order of weekdayOf.
  const weekdays = Array.from({ length: 7 }, (_, i) => part("weekday", { y: 2023, m: 1, d: 1 + i }));
  const months = Array.from({ length: 12 }, (_, i) => part("month", { y: 2023, m: i + 1, d: 1 }));
  const numbers = Array.from({ length: 32 }, (_, i) => (i === 0 ? "" : part("day", { y: 2023, m: 1, d: i })));
  const made: Labeler = (d, weekday) => {
    let out = "";
    for (const [type, value] of pattern) {
      out += type === "weekday" ? weekdays[weekday] : type === "day" ? numbers[d.d] : type === "month" ? months[d.m - 1] : value;
    }
    return out;
  };
  labelers.set(key, made);
  return made;
}

export const dayLabel = (d: CalendarDate, locale?: string) => dayLabeler(locale)(d, weekdayOf(d));

/** The week a date falls in, cut to its month: key "YYYY-MM:w:<Monday>", its first and last day and its label. */
export function weekOf(date: CalendarDate, locale?: string): { key: string; from: string; to: string; label: string } {
  const monday = addDays(date, -((weekdayOf(date) + 6) % 7));
  const sunday = addDays(monday, 6);
  const first: CalendarDate = { y: date.y, m: date.m, d: 1 };
  const last: CalendarDate = { y: date.y, m: date.m, d: daysInMonth(date.y, date.m) };
  const from = dayNumberOf(monday) < dayNumberOf(first) ? first : monday;
  const to = dayNumberOf(sunday) > dayNumberOf(last) ? last : sunday;
  const label = from.d === to.d ? `${from.d} ${shortMonth(from, locale)}` : `${from.d}–${to.d} ${shortMonth(from, locale)}`;
  return { key: `${date.y}-${pad(date.m)}:w:${isoOf(monday)}`, from: isoOf(from), to: isoOf(to), label };
}

/** The keys of the year, month, week and day rows on the way to a date. */
export function pathKeys(dateText: string): string[] {
  const date = parseDateText(dateText);
  if (!date) return [];
  return [String(date.y), `${date.y}-${pad(date.m)}`, weekOf(date).key, isoOf(date)];
}

function node(kind: NodeKind, key: string, label: string, from: string, to: string): TreeNode {
  return { key, kind, label, from, to, worked: 0, entries: 0, unbilled: 0, boards: new Set(), children: [] };
}

/** Years, months, weeks and days, newest first, every node adding up the days under it. */
/** Days since 1970-01-01 of a calendar date, in plain arithmetic (the tree runs this for every day). */
function dayIndex(y: number, m: number, d: number): number {
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const doy = Math.floor((153 * ((m + 9) % 12) + 2) / 5) + d - 1;
  return era * 146097 + yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy - 719468;
}

/** Years, months, weeks and days, newest first, every node adding up the days under it. */
export function buildTrackedTree(days: readonly DayFigures[], locale?: string): TreeNode[] {
  const label = dayLabeler(locale);
  const years: TreeNode[] = [];
  let year: TreeNode | null = null;
  let month: TreeNode | null = null;
  let week: TreeNode | null = null;
  let weekMonday = NaN;
  const sorted = [...days].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  for (const day of sorted) {
    const date = parseDateText(day.date);
    if (!date) continue;
    const yearKey = String(date.y);
    if (year?.key !== yearKey) {
      year = node("year", yearKey, yearKey, `${yearKey}-01-01`, `${yearKey}-12-31`);
      years.push(year);
      month = null;
    }
    const monthKey = day.date.slice(0, 7);
    if (month?.key !== monthKey) {
      month = node("month", monthKey, monthLabel(date, locale), `${monthKey}-01`, `${monthKey}-${pad(daysInMonth(date.y, date.m))}`);
      year.children.push(month);
      week = null;
    }
    const index = dayIndex(date.y, date.m, date.d);
    const weekday = (((index + 4) % 7) + 7) % 7;
    const monday = index - ((weekday + 6) % 7);
    if (week === null || weekMonday !== monday) {
      const w = weekOf(date, locale);
      week = node("week", w.key, w.label, w.from, w.to);
      weekMonday = monday;
      month.children.push(week);
    }
    const leaf = node("day", day.date, label(date, weekday), day.date, day.date);
    week.children.push(leaf);
    for (const n of [year, month, week, leaf]) {
      n.worked += day.worked;
      n.entries += day.entries;
      n.unbilled += day.unbilled;
      for (const b of day.boards) n.boards.add(b);
    }
  }
  return years;
}
