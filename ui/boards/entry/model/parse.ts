// The task-entry syntax: one typed line becomes a title and task fields. Pure: the current time,
// the zone and the day order come in with the context; zone arithmetic goes through zoneClock and
// zoneInstant only. Every reader answers any string and never throws.
import {
  addDays,
  dayNumberOf,
  daysInMonth,
  isValidDate,
  monthNames,
  pad2,
  weekdayNames,
  weekdayOf,
  zoneClock,
  zoneInstant,
  type CalendarDate,
  type Clock,
} from "../../../core/model/dates.ts";
import type { TimerMode } from "../../../core/hub/sessionTypes.ts";
import { canBegin, endsClean, isWordChar, matchAt, namePatterns, numberEndsClean, type NamedRef, type NamePattern } from "./words.ts";

export type TokenKind = "start" | "due" | "duration" | "label" | "board" | "column" | "mode";

export interface Token {
  kind: TokenKind;
  start: number;
  end: number;
  /** The chip text. */
  label: string;
  at?: string;
  hasTime?: boolean;
  now?: boolean;
  minutes?: number;
  /** A length meant as "until then". */
  until?: boolean;
  name?: string;
  ref?: string;
  mode?: TimerMode;
  /** The day number of a start or due date, for choosing. */
  day?: number;
}

export interface ParseOptions {
  now: number;
  timezone: string;
  dayFirst: boolean;
  boards?: readonly NamedRef[];
  columns?: readonly NamedRef[];
}

export interface ParsedToken {
  kind: TokenKind;
  text: string;
  start: number;
  end: number;
  label: string;
}

export interface QuickAddResult {
  title: string;
  start_at: string | null;
  start_has_time: boolean;
  start_now: boolean;
  due_at: string | null;
  due_has_time: boolean;
  due_now: boolean;
  allotted_minutes: number | null;
  until: boolean;
  labels: string[];
  board_key: string | null;
  column_id: string | null;
  timer_mode: TimerMode | null;
  timer_minutes: number | null;
  tokens: ParsedToken[];
}

export interface QuickStartReading {
  at: string;
  has_time: boolean;
  label: string;
  filled: "both" | "date" | "time";
}

interface Ctx {
  text: string;
  now: number;
  zone: string;
  dayFirst: boolean;
  today: CalendarDate;
  todayNo: number;
  boards: NamePattern[];
  columns: NamePattern[];
  memo: Map<number, Token | null>;
  instants: Map<string, number>;
}

/** Instants already worked out, by zone, date and clock: the same few come up keystroke after keystroke. */
const instantMemo = new Map<string, number>();

/** The instant of a local date and clock in the context's zone. */
function instantOf(ctx: Ctx, date: CalendarDate, clock: Clock): number {
  const key = `${ctx.zone}|${date.y}-${date.m}-${date.d}-${clock.h}-${clock.mi}`;
  let known = ctx.instants.get(key) ?? instantMemo.get(key);
  if (known === undefined) {
    known = zoneInstant(date, clock, ctx.zone);
    if (instantMemo.size >= 512) instantMemo.delete(instantMemo.keys().next().value!);
    instantMemo.set(key, known);
  }
  ctx.instants.set(key, known);
  return known;
}

const lower = (c: string | undefined) => (c === undefined ? "" : c.toLowerCase());
const DIGIT_RE = /[0-9]/;

// ---- word tables ---------------------------------------------------------------------------------

const WEEKDAY_WORDS: readonly [string, number][] = [
  ["monday", 1],
  ["mon", 1],
  ["tuesday", 2],
  ["tues", 2],
  ["tue", 2],
  ["wednesday", 3],
  ["weds", 3],
  ["wed", 3],
  ["thursday", 4],
  ["thurs", 4],
  ["thur", 4],
  ["thu", 4],
  ["friday", 5],
  ["fri", 5],
  ["saturday", 6],
  ["sat", 6],
  ["sunday", 0],
  ["sun", 0],
];
const MONTH_WORDS: readonly [string, number][] = [
  ["january", 1],
  ["jan", 1],
  ["february", 2],
  ["feb", 2],
  ["march", 3],
  ["mar", 3],
  ["april", 4],
  ["apr", 4],
  ["may", 5],
  ["june", 6],
  ["jun", 6],
  ["july", 7],
  ["jul", 7],
  ["august", 8],
  ["aug", 8],
  ["september", 9],
  ["sept", 9],
  ["sep", 9],
  ["october", 10],
  ["oct", 10],
  ["november", 11],
  ["nov", 11],
  ["december", 12],
  ["dec", 12],
];
const weekdayOfWord = new Map(WEEKDAY_WORDS);
const monthOfWord = new Map(MONTH_WORDS);
const WEEKDAYS = WEEKDAY_WORDS.map(([w]) => w).join("|");
const MONTHS = MONTH_WORDS.map(([w]) => w).join("|");

const RE = {
  mode: /\/(pomodoro|pomo|open|allotted|allot)/iy,
  now: /(right\s+now|now)/iy,
  dueWord: /(due\s+by|due|by|until|before|deadline)(?:\s*:\s*|\s+)/iy,
  on: /on\s+/iy,
  sep: /\s*,\s*|\s+/y,
  simpleDay: /(today|tonight|tomorrow|tmrw|tmr)/iy,
  nextThis: new RegExp(`(next|this)\\s+(week|month|${WEEKDAYS})`, "iy"),
  weekday: new RegExp(`(${WEEKDAYS})`, "iy"),
  inAmount: /in\s+(\d{1,3})\s*(months|month|minutes|minute|mins|min|m|hours|hour|hrs|hr|h|days|day|weeks|week|wks|wk)/iy,
  isoDate: /(\d{4})-(\d{1,2})-(\d{1,2})/y,
  dmy: /(\d{1,2})-(\d{1,2})-(\d{4})/y,
  slash: /(\d{1,2})\/(\d{1,2})(?:\/(\d{4}|\d{2}))?/y,
  dayMonth: new RegExp(`(\\d{1,2})(st|nd|rd|th)?\\s*(?:of\\s+)?(${MONTHS})`, "iy"),
  monthDay: new RegExp(`(${MONTHS})\\.?\\s*(\\d{1,2})(st|nd|rd|th)?`, "iy"),
  year: /(?:\s*,\s*|\s+)(20\d\d)/y,
  timePrefix: /at\s+|@/iy,
  namedTime: /(noon|midday|midnight)/iy,
  ampm: /(\d{1,2})(?:[:.](\d{2}))?\s*(am|pm)/iy,
  colon: /(\d{1,2}):(\d{2})/y,
  dot: /(\d{1,2})\.(\d{2})/y,
  four: /(\d{4})/y,
  hour: /(\d{1,2})/y,
  // "for the next", "the next", "for next" or "next" make a length meant as "until then".
  lengthLead: /(?:(?:for\s+)?(?:the\s+)?next\s+)|(?:for\s+)/iy,
  hours: /(\d{1,4}(?:\.\d{1,2})?)\s*(hours|hour|hrs|hr|h)/iy,
  minutesAfter: /\s*(?:and\s+)?(\d{1,2})\s*(minutes|minute|mins|min|m)/iy,
  compactMinutes: /(\d{1,2})/y,
  minutes: /(\d{1,4})\s*(minutes|minute|mins|min|m)/iy,
  bareNumber: /(\d{1,4})/y,
  space: /\s+/y,
  label: /#([A-Za-z0-9_\u00C0-\u024F-]+)/y,
  boardSign: /@|on\s+/iy,
  columnSign: /in\s+/iy,
};

/** What an ending short weekday may be followed by while still meaning the day. */
const FOLLOWERS_OK = new Set([
  "at",
  "on",
  "in",
  "by",
  "due",
  "for",
  "until",
  "before",
  "deadline",
  "noon",
  "midday",
  "midnight",
  "am",
  "pm",
  ...MONTH_WORDS.map(([w]) => w),
]);
const SAT_NOT_BEFORE = new Set(["down", "nav", "with", "through", "beside", "behind", "back", "still", "up", "there", "here"]);
const SUN_NOT_AFTER = new Set(["the", "a", "in", "of", "no", "some"]);
const SUN_NOT_BEFORE = new Set(["cream", "screen", "shade", "room", "roof", "bed", "lounger", "hat", "light", "glasses", "tan", "block"]);

// ---- small helpers -------------------------------------------------------------------------------

const iso = (ms: number) => new Date(ms).toISOString();
const clockText = (c: Clock) => `${pad2(c.h)}:${pad2(c.mi)}`;

/** "45 min", "2 h", "1 h 30 min". */
export function lengthText(minutes: number): string {
  if (minutes < 60) return `${minutes} min`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return m === 0 ? `${h} h` : `${h} h ${m} min`;
}

/** "Today", "Tomorrow", else "Fri 18 Dec" with the year when it is not this year. */
export function dayText(date: CalendarDate, today: CalendarDate): string {
  const diff = dayNumberOf(date) - dayNumberOf(today);
  if (diff === 0) return "Today";
  if (diff === 1) return "Tomorrow";
  const head = `${weekdayNames[weekdayOf(date)]} ${date.d} ${monthNames[date.m - 1]}`;
  return date.y === today.y ? head : `${head} ${date.y}`;
}

function wordBefore(text: string, p: number): string {
  let i = p - 1;
  while (i >= 0 && /\s/.test(text[i])) i -= 1;
  const end = i + 1;
  while (i >= 0 && isWordChar(text[i])) i -= 1;
  return text.slice(i + 1, end);
}

function wordAfter(text: string, p: number): string {
  let i = p;
  while (i < text.length && /\s/.test(text[i])) i += 1;
  if (i === p) return "";
  const start = i;
  while (i < text.length && isWordChar(text[i])) i += 1;
  return text.slice(start, i);
}

/** The first existing day and month from today on, at most 8 years ahead. */
function nextOccurrence(ctx: Ctx, m: number, d: number): CalendarDate | null {
  if (m < 1 || m > 12 || d < 1 || d > 31) return null;
  for (let y = ctx.today.y; y <= ctx.today.y + 8; y += 1) {
    if (isValidDate(y, m, d) && dayNumberOf({ y, m, d }) >= ctx.todayNo) return { y, m, d };
  }
  return null;
}

function mondayOf(date: CalendarDate): CalendarDate {
  return addDays(date, -((weekdayOf(date) + 6) % 7));
}

function addMonths(date: CalendarDate, n: number): CalendarDate {
  const index = date.y * 12 + (date.m - 1) + n;
  const y = Math.floor(index / 12);
  const m = (index % 12) + 1;
  return { y, m, d: Math.min(date.d, daysInMonth(y, m)) };
}

// ---- dates ---------------------------------------------------------------------------------------

interface DateHit {
  date: CalendarDate;
  clock?: Clock;
  instant?: number;
  end: number;
}

function dateAt(ctx: Ctx, p: number): DateHit | null {
  const { text } = ctx;
  const c = lower(text[p]);
  if (c === "") return null;
  if (DIGIT_RE.test(c)) return numericDateAt(ctx, p);
  if (!"tnmwfsidjaod".includes(c)) return null;
  let m = c === "t" ? matchAt(RE.simpleDay, text, p) : null;
  if (m && endsClean(text, p + m[0].length)) {
    const w = m[1].toLowerCase();
    const end = p + m[0].length;
    if (w === "today") return { date: ctx.today, end };
    if (w === "tonight") return { date: ctx.today, clock: { h: 20, mi: 0 }, end };
    return { date: addDays(ctx.today, 1), end };
  }
  m = c === "n" || c === "t" ? matchAt(RE.nextThis, text, p) : null;
  if (m && endsClean(text, p + m[0].length)) {
    const which = m[1].toLowerCase();
    const what = m[2].toLowerCase();
    const end = p + m[0].length;
    const monday = mondayOf(ctx.today);
    if (what === "week") return which === "next" ? { date: addDays(monday, 7), end } : null;
    if (what === "month") return which === "next" ? { date: addMonths({ ...ctx.today, d: 1 }, 1), end } : null;
    const wd = weekdayOfWord.get(what)!;
    const offset = (wd + 6) % 7;
    if (which === "next") return { date: addDays(monday, 7 + offset), end };
    const thisWeek = addDays(monday, offset);
    return { date: dayNumberOf(thisWeek) < ctx.todayNo ? addDays(thisWeek, 7) : thisWeek, end };
  }
  m = "mtwfs".includes(c) ? matchAt(RE.weekday, text, p) : null;
  if (m && endsClean(text, p + m[0].length)) {
    const word = m[1].toLowerCase();
    const end = p + m[0].length;
    if (weekdayMeansDay(text, p, end, word)) {
      const wd = weekdayOfWord.get(word)!;
      const ahead = (wd - weekdayOf(ctx.today) + 7) % 7 || 7;
      return { date: addDays(ctx.today, ahead), end };
    }
  }
  m = c === "i" ? matchAt(RE.inAmount, text, p) : null;
  if (m && endsClean(text, p + m[0].length)) {
    const n = Number(m[1]);
    const unit = m[2].toLowerCase();
    const end = p + m[0].length;
    if (n >= 1) {
      if (unit.startsWith("h") || (unit.startsWith("m") && !unit.startsWith("mo"))) {
        const step = unit.startsWith("h") ? 3_600_000 : 60_000;
        const instant = Math.floor(ctx.now / 60_000) * 60_000 + n * step;
        return { date: zoneClock(instant, ctx.zone).date, instant, end };
      }
      if (unit.startsWith("d")) return { date: addDays(ctx.today, n), end };
      if (unit.startsWith("w")) return { date: addDays(ctx.today, 7 * n), end };
      return { date: addMonths(ctx.today, n), end };
    }
  }
  m = "jfmasond".includes(c) ? matchAt(RE.monthDay, text, p) : null;
  if (m) {
    const end = p + m[0].length;
    const clean = m[3] !== undefined ? endsClean(text, end) : numberEndsClean(text, end);
    if (clean) return withYear(ctx, monthOfWord.get(m[1].toLowerCase())!, Number(m[2]), end);
  }
  return null;
}

/** Dates that begin with a digit: 2026-12-16, 16-12-2026, 16/12, 16 December. */
function numericDateAt(ctx: Ctx, p: number): DateHit | null {
  const { text } = ctx;
  let m: RegExpExecArray | null;
  m = matchAt(RE.isoDate, text, p);
  if (m && numberEndsClean(text, p + m[0].length)) {
    const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
    return isValidDate(y, mo, d) ? { date: { y, m: mo, d }, end: p + m[0].length } : null;
  }
  m = matchAt(RE.dmy, text, p);
  if (m && numberEndsClean(text, p + m[0].length)) {
    const [d, mo, y] = [Number(m[1]), Number(m[2]), Number(m[3])];
    return isValidDate(y, mo, d) ? { date: { y, m: mo, d }, end: p + m[0].length } : null;
  }
  m = matchAt(RE.slash, text, p);
  if (m && numberEndsClean(text, p + m[0].length)) {
    const a = Number(m[1]);
    const b = Number(m[2]);
    const [d, mo] = ctx.dayFirst ? [a, b] : [b, a];
    const end = p + m[0].length;
    if (m[3] !== undefined) {
      const y = m[3].length === 2 ? 2000 + Number(m[3]) : Number(m[3]);
      return isValidDate(y, mo, d) ? { date: { y, m: mo, d }, end } : null;
    }
    if (m[0] === "24/7") return null;
    const date = nextOccurrence(ctx, mo, d);
    return date ? { date, end } : null;
  }
  m = matchAt(RE.dayMonth, text, p);
  if (m && endsClean(text, p + m[0].length)) {
    return withYear(ctx, monthOfWord.get(m[3].toLowerCase())!, Number(m[1]), p + m[0].length);
  }
  return null;
}

function withYear(ctx: Ctx, mo: number, d: number, end: number): DateHit | null {
  const y = matchAt(RE.year, ctx.text, end);
  if (y && numberEndsClean(ctx.text, end + y[0].length)) {
    const year = Number(y[1]);
    return isValidDate(year, mo, d) ? { date: { y: year, m: mo, d }, end: end + y[0].length } : null;
  }
  const date = nextOccurrence(ctx, mo, d);
  return date ? { date, end } : null;
}

function weekdayMeansDay(text: string, start: number, end: number, word: string): boolean {
  const before = wordBefore(text, start).toLowerCase();
  const after = wordAfter(text, end);
  const afterLower = after.toLowerCase();
  if (word === "friday" && (before === "black" || before === "good")) return false;
  const fullName = word.endsWith("day");
  if (!fullName && after !== "" && /^[A-Z\u00C0-\u00DE]/.test(after) && !FOLLOWERS_OK.has(afterLower)) return false;
  if (word === "sat" && SAT_NOT_BEFORE.has(afterLower)) return false;
  if (word === "sun" && (SUN_NOT_AFTER.has(before) || SUN_NOT_BEFORE.has(afterLower))) return false;
  if (word === "wed" && before === "to") return false;
  return true;
}

// ---- times ---------------------------------------------------------------------------------------

interface TimeHit {
  clock: Clock;
  end: number;
  bare: boolean;
}

function timeAt(ctx: Ctx, p: number, bareAllowed: boolean): TimeHit | null {
  const { text } = ctx;
  const lead = matchAt(RE.timePrefix, text, p);
  const q = lead ? p + lead[0].length : p;
  const loose = bareAllowed || lead !== null;
  const c = lower(text[q]);
  const digit = DIGIT_RE.test(c);
  if (!digit && c !== "n" && c !== "m") return null;
  let m = digit ? null : matchAt(RE.namedTime, text, q);
  if (m && endsClean(text, q + m[0].length)) {
    const w = m[1].toLowerCase();
    return { clock: w === "midnight" ? { h: 0, mi: 0 } : { h: 12, mi: 0 }, end: q + m[0].length, bare: false };
  }
  if (!digit) return null;
  m = matchAt(RE.ampm, text, q);
  if (m && endsClean(text, q + m[0].length)) {
    let h = Number(m[1]);
    const mi = m[2] === undefined ? 0 : Number(m[2]);
    if (h >= 1 && h <= 12 && mi <= 59) {
      const pm = m[3].toLowerCase() === "pm";
      if (pm && h < 12) h += 12;
      if (!pm && h === 12) h = 0;
      return { clock: { h, mi }, end: q + m[0].length, bare: false };
    }
  }
  m = matchAt(RE.colon, text, q) ?? (loose ? matchAt(RE.dot, text, q) : null);
  if (m && numberEndsClean(text, q + m[0].length)) {
    let h = Number(m[1]);
    const mi = Number(m[2]);
    if (h <= 23 && mi <= 59) {
      if (m[1].length === 1 && h >= 1 && h <= 7) h += 12;
      return { clock: { h, mi }, end: q + m[0].length, bare: false };
    }
    return null;
  }
  if (!loose) return null;
  m = matchAt(RE.four, text, q);
  if (m && numberEndsClean(text, q + 4)) {
    const h = Number(m[1].slice(0, 2));
    const mi = Number(m[1].slice(2));
    return h <= 23 && mi <= 59 ? { clock: { h, mi }, end: q + 4, bare: true } : null;
  }
  m = matchAt(RE.hour, text, q);
  if (m && numberEndsClean(text, q + m[0].length)) {
    let h = Number(m[1]);
    if (h > 23) return null;
    if (m[1].length === 1 && h >= 1 && h <= 7) h += 12;
    return { clock: { h, mi: 0 }, end: q + m[0].length, bare: true };
  }
  return null;
}

// ---- when-phrases --------------------------------------------------------------------------------

interface WhenHit {
  date?: CalendarDate;
  clock?: Clock;
  instant?: number;
  end: number;
  /** A time without a date, given bare. */
  bareAlone: boolean;
}

function whenAt(ctx: Ctx, p: number, bareAllowed: boolean): WhenHit | null {
  const { text } = ctx;
  const on = matchAt(RE.on, text, p);
  const q = on ? p + on[0].length : p;
  const date = dateAt(ctx, q);
  if (date) {
    if (date.instant !== undefined) return { date: date.date, instant: date.instant, end: date.end, bareAlone: false };
    const sep = matchAt(RE.sep, text, date.end);
    if (sep) {
      const time = timeAt(ctx, date.end + sep[0].length, bareAllowed);
      if (time) return { date: date.date, clock: time.clock, end: time.end, bareAlone: false };
    }
    return { date: date.date, clock: date.clock, end: date.end, bareAlone: false };
  }
  if (on) return null;
  const time = timeAt(ctx, p, bareAllowed);
  if (!time) return null;
  const sep = matchAt(RE.sep, text, time.end);
  if (sep) {
    const r = time.end + sep[0].length;
    const on2 = matchAt(RE.on, text, r);
    const after = dateAt(ctx, on2 ? r + on2[0].length : r);
    if (after && after.instant === undefined) return { date: after.date, clock: time.clock, end: after.end, bareAlone: false };
  }
  return { clock: time.clock, end: time.end, bareAlone: time.bare };
}

/** The next time a clock comes: today when still ahead, else tomorrow. */
function nextClock(ctx: Ctx, clock: Clock): { date: CalendarDate; instant: number } {
  const today = instantOf(ctx, ctx.today, clock);
  if (today > ctx.now) return { date: ctx.today, instant: today };
  const date = addDays(ctx.today, 1);
  return { date, instant: instantOf(ctx, date, clock) };
}

// ---- tokens --------------------------------------------------------------------------------------

const TIMER_LABELS: Record<TimerMode, string> = { open: "Open timer", pomodoro: "Pomodoro", allotted: "Allotted" };

function modeAt(ctx: Ctx, p: number): Token | null {
  const { text } = ctx;
  if (text[p] !== "/") return null;
  const m = matchAt(RE.mode, text, p);
  if (!m || !endsClean(text, p + m[0].length)) return null;
  const word = m[1].toLowerCase();
  const mode: TimerMode = word.startsWith("pomo") ? "pomodoro" : word === "open" ? "open" : "allotted";
  let end = p + m[0].length;
  let minutes: number | undefined;
  if (mode !== "open") {
    const space = matchAt(RE.space, text, end);
    if (space) {
      const q = end + space[0].length;
      const length = lengthAt(ctx, q);
      let found: { minutes: number; end: number } | null = null;
      if (length && !length.until) found = { minutes: length.minutes!, end: length.end };
      else {
        const n = matchAt(RE.bareNumber, text, q);
        if (n && numberEndsClean(text, q + n[0].length)) found = { minutes: Number(n[1]), end: q + n[0].length };
      }
      const [lo, hi] = mode === "pomodoro" ? [5, 180] : [1, 1440];
      if (found && found.minutes >= lo && found.minutes <= hi) {
        minutes = found.minutes;
        end = found.end;
      }
    }
  }
  const label = minutes === undefined ? TIMER_LABELS[mode] : `${TIMER_LABELS[mode]} ${lengthText(minutes)}`;
  return { kind: "mode", start: p, end, label, mode, minutes };
}

function nowAt(ctx: Ctx, p: number): Token | null {
  const { text } = ctx;
  const c = lower(text[p]);
  if (c !== "n" && c !== "r") return null;
  const m = matchAt(RE.now, text, p);
  if (!m || !endsClean(text, p + m[0].length)) return null;
  const end = p + m[0].length;
  const alone = /^[\s,]*$/.test(text.slice(0, p)) || onlyTokensFollow(ctx, end);
  if (!alone) return null;
  return { kind: "start", start: p, end, label: "Now", at: iso(ctx.now), hasTime: true, now: true, day: ctx.todayNo };
}

/** What follows is nothing but tokens separated by white space and , . ! ? ; (or nothing at all). */
function onlyTokensFollow(ctx: Ctx, from: number): boolean {
  const { text } = ctx;
  let q = from;
  for (;;) {
    while (q < text.length && /[\s,.!?;]/.test(text[q])) q += 1;
    if (q >= text.length) return true;
    const token = tokenAt(ctx, q);
    if (!token) return false;
    q = token.end;
  }
}

function startOrDueAt(ctx: Ctx, p: number): Token | null {
  const { text } = ctx;
  const due = matchAt(RE.dueWord, text, p);
  const dueWord = due ? due[1].toLowerCase().replace(/\s+/g, " ") : null;
  const q = due ? p + due[0].length : p;
  const kind = due ? "due" : "start";
  if (dueWord === "due" || dueWord === "due by" || dueWord === "deadline") {
    const now = matchAt(RE.now, text, q);
    if (now && endsClean(text, q + now[0].length)) {
      return { kind: "due", start: p, end: q + now[0].length, label: "Due now", at: iso(ctx.now), hasTime: true, now: true, day: ctx.todayNo };
    }
  }
  const when = whenAt(ctx, q, false);
  if (!when) return null;
  if (when.bareAlone && !canEndToken(ctx, when.end)) return null;
  let date: CalendarDate;
  let instant: number;
  if (when.instant !== undefined) {
    date = when.date!;
    instant = when.instant;
  } else if (when.date) {
    date = when.date;
    instant = instantOf(ctx, date, when.clock ?? { h: 0, mi: 0 });
  } else {
    ({ date, instant } = nextClock(ctx, when.clock!));
  }
  const hasTime = when.clock !== undefined || when.instant !== undefined;
  const dayNo = dayNumberOf(date);
  if (dueWord === "until" && when.clock && when.instant === undefined && dayNo === ctx.todayNo && instant > ctx.now) {
    const minutes = Math.ceil((instant - ctx.now) / 60_000);
    if (minutes >= 1 && minutes <= 1440) {
      const label = `Until ${clockText(when.clock)} (${lengthText(minutes)})`;
      return { kind: "duration", start: p, end: when.end, label, minutes, until: true };
    }
  }
  const shownClock = when.clock ?? (when.instant !== undefined ? zoneClock(instant, ctx.zone).clock : undefined);
  const day = dayText(date, ctx.today) + (hasTime && shownClock ? ` ${clockText(shownClock)}` : "");
  return { kind, start: p, end: when.end, label: kind === "due" ? `Due ${day}` : day, at: iso(instant), hasTime, day: dayNo };
}

function lengthAt(ctx: Ctx, p: number): Token | null {
  const { text } = ctx;
  const lead = matchAt(RE.lengthLead, text, p);
  const until = lead !== null && /next/i.test(lead[0]);
  const q = lead ? p + lead[0].length : p;
  if (!DIGIT_RE.test(text[q] ?? "")) return null;
  let minutes: number | null = null;
  let end = q;
  const hours = matchAt(RE.hours, text, q);
  if (hours) {
    const afterUnit = q + hours[0].length;
    const compact = hours[2].toLowerCase() === "h" && /\d$/.test(text.slice(q, afterUnit - 1));
    const extra = matchAt(RE.minutesAfter, text, afterUnit);
    const glued = compact ? matchAt(RE.compactMinutes, text, afterUnit) : null;
    if (extra && endsClean(text, afterUnit + extra[0].length)) {
      minutes = Math.round(Number(hours[1]) * 60) + Number(extra[1]);
      end = afterUnit + extra[0].length;
    } else if (glued && numberEndsClean(text, afterUnit + glued[0].length)) {
      minutes = Math.round(Number(hours[1]) * 60) + Number(glued[1]);
      end = afterUnit + glued[0].length;
    } else if (endsClean(text, afterUnit)) {
      minutes = Math.round(Number(hours[1]) * 60);
      end = afterUnit;
    }
  }
  if (minutes === null) {
    const mins = matchAt(RE.minutes, text, q);
    if (mins && endsClean(text, q + mins[0].length)) {
      minutes = Number(mins[1]);
      end = q + mins[0].length;
    }
  }
  if (minutes === null || minutes < 1 || minutes > 1440) return null;
  const label = until ? `Next ${lengthText(minutes)}` : lengthText(minutes);
  return { kind: "duration", start: p, end, label, minutes, until };
}

function labelAt(ctx: Ctx, p: number): Token | null {
  if (ctx.text[p] !== "#") return null;
  const m = matchAt(RE.label, ctx.text, p);
  if (!m || /^\d+$/.test(m[1])) return null;
  return { kind: "label", start: p, end: p + m[0].length, label: `#${m[1]}`, name: m[1] };
}

function namedAt(ctx: Ctx, p: number, sign: RegExp, patterns: NamePattern[], kind: "board" | "column"): Token | null {
  if (patterns.length === 0) return null;
  const { text } = ctx;
  const lead = matchAt(sign, text, p);
  if (!lead) return null;
  const q = p + lead[0].length;
  for (const pattern of patterns) {
    const m = matchAt(pattern.re, text, q);
    if (!m) continue;
    const end = q + m[0].length;
    if (!endsClean(text, end) || !canEndToken(ctx, end)) continue;
    return { kind, start: p, end, label: pattern.name, ref: pattern.ref, name: pattern.name };
  }
  return null;
}

/** After a bare time, a board or a column name: the text can end here. */
function canEndToken(ctx: Ctx, p: number): boolean {
  const rest = ctx.text.slice(p);
  if (/^\s*(?:[.!?;]\s*)?$/.test(rest)) return true;
  if (/^\s*,/.test(rest)) return true;
  const space = matchAt(RE.space, ctx.text, p);
  return space !== null && tokenAt(ctx, p + space[0].length) !== null;
}

function findToken(ctx: Ctx, p: number): Token | null {
  return (
    modeAt(ctx, p) ??
    nowAt(ctx, p) ??
    startOrDueAt(ctx, p) ??
    lengthAt(ctx, p) ??
    labelAt(ctx, p) ??
    namedAt(ctx, p, RE.boardSign, ctx.boards, "board") ??
    namedAt(ctx, p, RE.columnSign, ctx.columns, "column")
  );
}

function tokenAt(ctx: Ctx, p: number): Token | null {
  if (p >= ctx.text.length || !canBegin(ctx.text, p)) return null;
  const known = ctx.memo.get(p);
  if (known !== undefined) return known;
  const found = findToken(ctx, p);
  ctx.memo.set(p, found);
  return found;
}

// ---- the context ---------------------------------------------------------------------------------

const patternCache = new WeakMap<readonly NamedRef[], NamePattern[]>();

function patternsOf(list: readonly NamedRef[] | undefined): NamePattern[] {
  if (!list || !Array.isArray(list)) return [];
  const known = patternCache.get(list);
  if (known) return known;
  const made = namePatterns(list);
  patternCache.set(list, made);
  return made;
}

let lastToday: { now: number; zone: string; today: CalendarDate } | null = null;

function contextOf(text: string, options: ParseOptions): Ctx {
  const now = Number.isFinite(options.now) ? options.now : 0;
  const zone = typeof options.timezone === "string" ? options.timezone : "UTC";
  if (!lastToday || lastToday.now !== now || lastToday.zone !== zone) lastToday = { now, zone, today: zoneClock(now, zone).date };
  const today = lastToday.today;
  return {
    text,
    now,
    zone,
    dayFirst: options.dayFirst !== false,
    today,
    todayNo: dayNumberOf(today),
    boards: patternsOf(options.boards),
    columns: patternsOf(options.columns),
    memo: new Map(),
    instants: new Map(),
  };
}

/** Long lines are read from the end first, so that looking ahead never goes deep. */
function fillFromEnd(ctx: Ctx): void {
  for (let p = ctx.text.length - 1; p >= 0; p -= 1) if (canBegin(ctx.text, p)) tokenAt(ctx, p);
}

function scan(ctx: Ctx): Token[] {
  if (ctx.text.length > 300) fillFromEnd(ctx);
  const out: Token[] = [];
  let p = 0;
  while (p < ctx.text.length) {
    const token = tokenAt(ctx, p);
    if (token && token.end > p) {
      out.push(token);
      p = token.end;
    } else p += 1;
  }
  return out;
}

// ---- choosing and the title ----------------------------------------------------------------------

const SINGLE_KINDS: readonly TokenKind[] = ["start", "due", "duration", "board", "column", "mode"];

function choose(found: Token[], excluded: readonly TokenKind[], todayNo: number): { counted: Token[]; absorbed: Token[] } {
  let list = found;
  let absorbed: Token[] = [];
  const nowStart = list.find((t) => t.kind === "start" && t.now);
  if (nowStart && !excluded.includes("start")) {
    const others = list.filter((t) => t.kind === "start" && t !== nowStart);
    const keepsOwn = others.some((t) => t.hasTime || t.day !== todayNo);
    if (keepsOwn) list = list.filter((t) => t !== nowStart);
    else {
      absorbed = others;
      list = list.filter((t) => !others.includes(t));
    }
  }
  list = list.filter((t) => !excluded.includes(t.kind));
  const seen = new Set<TokenKind>();
  const counted: Token[] = [];
  for (const t of list) {
    if (SINGLE_KINDS.includes(t.kind)) {
      if (seen.has(t.kind)) continue;
      seen.add(t.kind);
    }
    counted.push(t);
  }
  return { counted, absorbed };
}

/** Words left dangling before a phrase that was taken out. */
const TRAILING = /(^|[\s,])(on|at|by|for|due|until|before|deadline|@)$/i;

function cleanTitle(text: string, removed: Token[]): string {
  const sorted = [...removed].sort((a, b) => a.start - b.start);
  let out = "";
  let p = 0;
  for (const t of sorted) {
    out += text.slice(p, t.start) + " ";
    p = Math.max(p, t.end);
  }
  out += text.slice(p);
  const tidy = (s: string) =>
    s
      .replace(/^[\s,]+|[\s,]+$/g, "")
      .replace(/\s+/g, " ")
      .replace(/ ,/g, ",")
      .replace(/,{2,}/g, ",")
      .replace(/ ([.!?;])(?=\s|$)/g, "$1")
      .replace(/^[\s,]+|[\s,]+$/g, "");
  let title = tidy(out);
  const last = sorted.length > 0 ? Math.max(...sorted.map((t) => t.end)) : -1;
  if (last >= 0 && /^[\s,.!?;]*$/.test(text.slice(last))) {
    for (let guard = 0; guard < 50; guard += 1) {
      const m = TRAILING.exec(title);
      if (!m) break;
      title = tidy(title.slice(0, m.index + m[1].length));
    }
  }
  return title;
}

function emptyResult(title: string): QuickAddResult {
  return {
    title,
    start_at: null,
    start_has_time: false,
    start_now: false,
    due_at: null,
    due_has_time: false,
    due_now: false,
    allotted_minutes: null,
    until: false,
    labels: [],
    board_key: null,
    column_id: null,
    timer_mode: null,
    timer_minutes: null,
    tokens: [],
  };
}

/** Reads one typed line into a title and task fields. Tokens of excluded kinds stay in the title. */
export function parseQuickAdd(text: string, options: ParseOptions, excluded: readonly TokenKind[] = []): QuickAddResult {
  const input = typeof text === "string" ? text : "";
  try {
    const ctx = contextOf(input, options);
    const { counted, absorbed } = choose(scan(ctx), Array.isArray(excluded) ? excluded : [], ctx.todayNo);
    const result = emptyResult(cleanTitle(input, [...counted, ...absorbed]));
    const labels: string[] = [];
    for (const t of counted) {
      if (t.kind === "start") {
        result.start_at = t.at ?? null;
        result.start_has_time = !!t.hasTime;
        result.start_now = !!t.now;
      } else if (t.kind === "due") {
        result.due_at = t.at ?? null;
        result.due_has_time = !!t.hasTime;
        result.due_now = !!t.now;
      } else if (t.kind === "duration") {
        result.allotted_minutes = t.minutes ?? null;
        result.until = !!t.until;
      } else if (t.kind === "label") {
        if (!labels.some((l) => l.toLowerCase() === t.name!.toLowerCase())) labels.push(t.name!);
      } else if (t.kind === "board") result.board_key = t.ref ?? null;
      else if (t.kind === "column") result.column_id = t.ref ?? null;
      else if (t.kind === "mode") {
        result.timer_mode = t.mode ?? null;
        result.timer_minutes = t.minutes ?? null;
      }
    }
    result.labels = labels;
    result.tokens = counted.map((t) => ({ kind: t.kind, text: input.slice(t.start, t.end), start: t.start, end: t.end, label: t.label }));
    return result;
  } catch {
    return emptyResult(input.trim());
  }
}

/** Reads the whole text as one date and/or time; null when it is anything else. */
export function parseQuickStart(
  text: string,
  options: Pick<ParseOptions, "now" | "timezone" | "dayFirst">,
  current: { at: string; has_time: boolean } | null = null,
): QuickStartReading | null {
  const input = typeof text === "string" ? text : "";
  try {
    const ctx = contextOf(input, options);
    let p = /^\s*/.exec(input)![0].length;
    const due = matchAt(RE.dueWord, input, p);
    if (due) p += due[0].length;
    const readBack = (instant: number, hasTime: boolean, filled: QuickStartReading["filled"]): QuickStartReading => {
      const { date, clock } = zoneClock(instant, ctx.zone);
      const label = dayText(date, ctx.today) + (hasTime ? ` ${clockText(clock)}` : "");
      return { at: iso(instant), has_time: hasTime, label, filled };
    };
    const now = matchAt(RE.now, input, p);
    if (now && /^[\s.!?,;]*$/.test(input.slice(p + now[0].length))) return readBack(ctx.now, true, "both");
    const when = whenAt(ctx, p, true);
    if (!when || !/^[\s.!?,;]*$/.test(input.slice(when.end))) return null;
    const currentAt = current ? Date.parse(current.at) : NaN;
    const known = Number.isFinite(currentAt) ? zoneClock(currentAt, ctx.zone) : null;
    if (when.instant !== undefined) return readBack(when.instant, true, "both");
    if (when.date && when.clock) return readBack(zoneInstant(when.date, when.clock, ctx.zone), true, "both");
    if (when.date) {
      if (known && current?.has_time) return readBack(zoneInstant(when.date, known.clock, ctx.zone), true, "date");
      return readBack(zoneInstant(when.date, { h: 0, mi: 0 }, ctx.zone), false, "date");
    }
    if (known) return readBack(zoneInstant(known.date, when.clock!, ctx.zone), true, "time");
    return readBack(nextClock(ctx, when.clock!).instant, true, "both");
  } catch {
    return null;
  }
}

/** Internal readers, for the board suggestions. */
export function readsAsWhen(text: string, p: number, withSign: "@" | "on"): boolean {
  try {
    const ctx = contextOf(text, { now: 0, timezone: "UTC", dayFirst: true });
    if (withSign === "@") return timeAt(ctx, p, false) !== null;
    return dateAt(ctx, p) !== null || timeAt(ctx, p, true) !== null;
  } catch {
    return false;
  }
}
