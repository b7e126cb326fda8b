// The Tracked tab's tree without React: day rollups merged, then years, months, weeks (Monday to
// Sunday, cut at month ends) and days, each adding up its days' figures.
import { addDays, dayNumberOf, daysInMonth, parseDateText, weekdayOf, weekdayOfDayNumber, type CalendarDate } from "../../core/model/dates.ts";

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
  return [...days.values()].sort(newestFirst);
}

const newestFirst = (a: DayFigures, b: DayFigures) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0);

/** The days newest first: as they came where they already are (as the merged rollups are), else a sorted copy. */
function newestFirstOf(days: readonly DayFigures[]): readonly DayFigures[] {
  for (let i = 1; i < days.length; i++) if (newestFirst(days[i - 1], days[i]) > 0) return [...days].sort(newestFirst);
  return days;
}

const pad = (n: number) => String(n).padStart(2, "0");
export const isoOf = (d: CalendarDate) => `${String(d.y).padStart(4, "0")}-${pad(d.m)}-${pad(d.d)}`;

const utc = (d: CalendarDate) => new Date(Date.UTC(d.y, d.m - 1, d.d, 12));

type Labeler = (d: CalendarDate, weekday: number) => string;

/** A locale's words for the tree: day labels, month names and short month names. */
interface LocaleWords {
  day: Labeler;
  month: (d: CalendarDate) => string;
  shortMonth: (d: CalendarDate) => string;
}

const localeWords = new Map<string, LocaleWords>();

/** The words of a locale (undefined: the page's own), read from Intl once and kept. */
function wordsOf(locale?: string): LocaleWords {
  const key = locale ?? "";
  let words = localeWords.get(key);
  if (!words) {
    const made = (options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(locale, { ...options, timeZone: "UTC" });
    words = {
      day: dayLabeler(made({ weekday: "short", day: "numeric", month: "short" })),
      month: monthNamer(made({ month: "long" })),
      shortMonth: monthNamer(made({ month: "short" })),
    };
    localeWords.set(key, words);
  }
  return words;
}

/**
 * Names and numbers can be read once only where the locale counts in the Gregorian calendar; in
 * another (Persian, Islamic, ...) the month and day shown depend on the whole date.
 */
const gregorian = (f: Intl.DateTimeFormat) => f.resolvedOptions().calendar === "gregory";

/** A month's name: in the Gregorian calendar read once for each month, otherwise asked each time. */
function monthNamer(f: Intl.DateTimeFormat): (d: CalendarDate) => string {
  const asked = (d: CalendarDate) => f.format(utc(d));
  if (!gregorian(f)) return asked;
  const names = Array.from({ length: 12 }, (_, i) => asked({ y: 2023, m: i + 1, d: 1 }));
  return (d) => names[d.m - 1] ?? asked(d);
}

export const monthLabel = (d: CalendarDate, locale?: string) => wordsOf(locale).month(d);
const shortMonth = (d: CalendarDate, locale?: string) => wordsOf(locale).shortMonth(d);

/**
 * "Mon 28 Apr" in the locale's own order and words. The pattern, the names and the day numbers are
 * read from the locale once; each label is then put together without asking Intl again, and kept
 * (a weekday, month and day give one label: a long list of days reuses them).
 */
function dayLabeler(f: Intl.DateTimeFormat): Labeler {
  if (!gregorian(f)) return (d) => f.format(utc(d));
  const pattern = f.formatToParts(utc({ y: 2025, m: 4, d: 28 })).map((p) => [p.type, p.value] as const);
  const part = (type: string, d: CalendarDate) => f.formatToParts(utc(d)).find((p) => p.type === type)?.value ?? "";
  // 2023-01-01 was a Sunday: its week gives the weekday names, in the order of weekdayOf.
  const weekdays = Array.from({ length: 7 }, (_, i) => part("weekday", { y: 2023, m: 1, d: 1 + i }));
  const months = Array.from({ length: 12 }, (_, i) => part("month", { y: 2023, m: i + 1, d: 1 }));
  const numbers = Array.from({ length: 32 }, (_, i) => (i === 0 ? "" : part("day", { y: 2023, m: 1, d: i })));
  const compose: Labeler = (d, weekday) => {
    let out = "";
    for (const [type, value] of pattern) {
      out += type === "weekday" ? weekdays[weekday] : type === "day" ? numbers[d.d] : type === "month" ? months[d.m - 1] : value;
    }
    return out;
  };
  const kept: (string | undefined)[] = [];
  return (d, weekday) => {
    const slot = (weekday * 12 + d.m - 1) * 32 + d.d;
    let label = kept[slot];
    if (label === undefined) {
      label = compose(d, weekday);
      if (d.m >= 1 && d.m <= 12 && d.d >= 1 && d.d <= 31) kept[slot] = label;
    }
    return label;
  };
}

export const dayLabel = (d: CalendarDate, locale?: string) => wordsOf(locale).day(d, weekdayOf(d));

/** The week a date falls in, cut to its month: key "YYYY-MM:w:<Monday>", its first and last day and its label. */
export function weekOf(date: CalendarDate, locale?: string): { key: string; from: string; to: string; label: string } {
  const sinceMonday = (weekdayOf(date) + 6) % 7;
  const monday = date.d > sinceMonday ? { y: date.y, m: date.m, d: date.d - sinceMonday } : addDays(date, -sinceMonday);
  const from: CalendarDate = { y: date.y, m: date.m, d: Math.max(1, date.d - sinceMonday) };
  const to: CalendarDate = { y: date.y, m: date.m, d: Math.min(daysInMonth(date.y, date.m), date.d - sinceMonday + 6) };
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

/** A day's own row, with its figures. */
function dayNode(day: DayFigures, label: string): TreeNode {
  const { date, worked, entries, unbilled } = day;
  return { key: date, kind: "day", label, from: date, to: date, worked, entries, unbilled, boards: new Set(day.boards), children: [] };
}

/** Adds a day's figures to a row above it. */
function addUp(n: TreeNode, day: DayFigures): void {
  n.worked += day.worked;
  n.entries += day.entries;
  n.unbilled += day.unbilled;
  const boards = day.boards;
  for (let i = 0; i < boards.length; i++) n.boards.add(boards[i]);
}

/** Years, months, weeks and days, newest first, every node adding up the days under it. */
export function buildTrackedTree(days: readonly DayFigures[], locale?: string): TreeNode[] {
  const label = wordsOf(locale).day;
  const years: TreeNode[] = [];
  let year: TreeNode | null = null;
  let yearNumber = 0;
  let month: TreeNode | null = null;
  let monthNumber = 0;
  let week: TreeNode | null = null;
  let weekMonday = NaN;
  const sorted = newestFirstOf(days);
  for (let i = 0; i < sorted.length; i++) {
    const day = sorted[i];
    const date = parseDateText(day.date);
    if (!date) continue;
    if (year === null || yearNumber !== date.y) {
      yearNumber = date.y;
      const yearKey = String(date.y);
      year = node("year", yearKey, yearKey, `${yearKey}-01-01`, `${yearKey}-12-31`);
      years.push(year);
      month = null;
    }
    if (month === null || monthNumber !== date.m) {
      monthNumber = date.m;
      const monthKey = day.date.slice(0, 7);
      month = node("month", monthKey, monthLabel(date, locale), `${monthKey}-01`, `${monthKey}-${pad(daysInMonth(date.y, date.m))}`);
      year.children.push(month);
      week = null;
    }
    const index = dayNumberOf(date);
    const weekday = weekdayOfDayNumber(index);
    const monday = index - ((weekday + 6) % 7);
    if (week === null || weekMonday !== monday) {
      const w = weekOf(date, locale);
      week = node("week", w.key, w.label, w.from, w.to);
      weekMonday = monday;
      month.children.push(week);
    }
    week.children.push(dayNode(day, label(date, weekday)));
    addUp(year, day);
    addUp(month, day);
    addUp(week, day);
  }
  return years;
}
