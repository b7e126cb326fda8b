// Calendar dates, wall clocks in IANA time zones, and the date texts shown for ranges and job days.
// Zones go through Intl only; nothing here reads the clock or the machine's zone unless asked to.
export const dayWords = {
  today: "Today",
  tomorrow: "Tomorrow",
} as const;

export interface CalendarDate {
  y: number;
  /** 1-12 */
  m: number;
  d: number;
}

export interface Clock {
  h: number;
  mi: number;
}

export const dayMs = 86_400_000;

export const weekdayNames = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"] as const;
export const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"] as const;

export function pad2(n: number): string {
  return n >= 0 && n < 10 ? `0${n}` : String(n);
}

/** The UTC instant of a wall-clock reading, without the two-digit-year quirk of Date.UTC. */
function utcOf(y: number, m: number, d: number, h = 0, mi = 0, s = 0): number {
  const t = new Date(0);
  t.setUTCFullYear(y, m - 1, d);
  t.setUTCHours(h, mi, s, 0);
  return t.getTime();
}

/**
 * Days since 1970-01-01, counted as Date counts them (the Gregorian calendar carried back). Whole
 * dates within 100,000 years are counted in plain arithmetic (long lists run this for every day);
 * anything else goes through Date, which rolls a month or day outside its range into the next.
 */
export function dayNumberOf(date: CalendarDate): number {
  const { y, m, d } = date;
  if (!Number.isInteger(y) || !Number.isInteger(m) || !Number.isInteger(d) || m < 1 || m > 12 || Math.abs(y) > 100_000 || Math.abs(d) > 1_000_000) {
    return Math.round(utcOf(y, m, d) / dayMs);
  }
  // Years counted from March, so that the leap day falls last; 400 years are 146,097 days.
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const doy = Math.floor((153 * ((m + 9) % 12) + 2) / 5) + d - 1;
  return era * 146_097 + yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy - 719_468;
}

export function dateOfDayNumber(n: number): CalendarDate {
  const t = new Date(n * dayMs);
  return { y: t.getUTCFullYear(), m: t.getUTCMonth() + 1, d: t.getUTCDate() };
}

export function addDays(date: CalendarDate, n: number): CalendarDate {
  return dateOfDayNumber(dayNumberOf(date) + n);
}

/** 0 = Sunday … 6 = Saturday. */
/** The weekday (0 Sunday to 6 Saturday) of a day counted since 1970-01-01, a Thursday. */
export const weekdayOfDayNumber = (n: number): number => (((n + 4) % 7) + 7) % 7;

export function weekdayOf(date: CalendarDate): number {
  return weekdayOfDayNumber(dayNumberOf(date));
}

function isLeapYear(y: number): boolean {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

const monthLengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** Days in the month (28-31); 0 for a month number outside 1-12. */
export function daysInMonth(y: number, m: number): number {
  if (!Number.isInteger(m) || m < 1 || m > 12) return 0;
  return m === 2 && isLeapYear(y) ? 29 : monthLengths[m - 1];
}

export function isValidDate(y: number, m: number, d: number): boolean {
  return Number.isInteger(y) && Number.isInteger(d) && d >= 1 && d <= daysInMonth(y, m);
}

/** One formatter per zone name; null for a name Intl does not know. */
const formatters = new Map<string, Intl.DateTimeFormat | null>();

function knownFormatter(zone: string): Intl.DateTimeFormat | null {
  const known = formatters.get(zone);
  if (known !== undefined) return known;
  let made: Intl.DateTimeFormat | null = null;
  // No zone at all would read the machine's own zone; it counts as unknown.
  if (typeof zone === "string" && zone !== "") {
    try {
      made = new Intl.DateTimeFormat("en-US", {
        timeZone: zone,
        hourCycle: "h23",
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
        second: "2-digit",
      });
    } catch {
      made = null;
    }
  }
  formatters.set(zone, made);
  return made;
}

/** Whether Intl knows the IANA zone name (an empty name is not a zone). */
export function isKnownZone(zone: string): boolean {
  return knownFormatter(zone) !== null;
}

function formatterFor(zone: string): Intl.DateTimeFormat {
  return knownFormatter(zone) ?? knownFormatter("UTC")!;
}

export interface WallParts {
  y: number;
  /** 1-12 */
  m: number;
  d: number;
  h: number;
  mi: number;
  s: number;
}

/** The reading straight from Intl, to the second. */
export function intlWallParts(instant: number, zone: string): WallParts {
  const out: WallParts = { y: 1970, m: 1, d: 1, h: 0, mi: 0, s: 0 };
  for (const p of formatterFor(zone).formatToParts(instant)) {
    switch (p.type) {
      case "year":
        out.y = Number(p.value);
        break;
      case "month":
        out.m = Number(p.value);
        break;
      case "day":
        out.d = Number(p.value);
        break;
      case "hour":
        out.h = Number(p.value) % 24;
        break;
      case "minute":
        out.mi = Number(p.value);
        break;
      case "second":
        out.s = Number(p.value);
        break;
    }
  }
  return out;
}

// Reading a clock through Intl is slow next to arithmetic, and a board reads hundreds of dates per
// draw. A zone's offset from UTC is looked up per quarter hour of UTC: when it is the same at both
// ends of the quarter it holds all through it (no zone changes its offset twice in 15 minutes), and
// the reading is the instant moved by it; otherwise Intl reads that instant itself.
const QUARTER = 15 * 60_000;
const LAST_SECOND = QUARTER - 1000;
const offsets = new Map<string, number | null>();
const OFFSETS_KEPT = 20_000;

function offsetAt(second: number, zone: string): number {
  const w = intlWallParts(second, zone);
  return Date.UTC(w.y, w.m - 1, w.d, w.h, w.mi, w.s) - second;
}

function quarterOffset(quarter: number, zone: string): number | null {
  const key = `${zone}\n${quarter}`;
  const known = offsets.get(key);
  if (known !== undefined) return known;
  const start = quarter * QUARTER;
  const first = offsetAt(start, zone);
  const offset = offsetAt(start + LAST_SECOND, zone) === first ? first : null;
  if (offsets.size >= OFFSETS_KEPT) offsets.clear();
  offsets.set(key, offset);
  return offset;
}

/** The wall-clock reading of an instant in an IANA zone, to the second (an unknown zone reads as UTC). */
export function wallParts(instant: number, zone: string): WallParts {
  const offset = Number.isFinite(instant) ? quarterOffset(Math.floor(instant / QUARTER), zone) : null;
  if (offset === null) return intlWallParts(instant, zone);
  const t = new Date(Math.floor(instant / 1000) * 1000 + offset);
  const y = t.getUTCFullYear();
  // Outside the years Intl writes as plain digits, Intl reads them itself.
  if (y < 1000 || y > 9999) return intlWallParts(instant, zone);
  return { y, m: t.getUTCMonth() + 1, d: t.getUTCDate(), h: t.getUTCHours(), mi: t.getUTCMinutes(), s: t.getUTCSeconds() };
}

/** The wall-clock date and time of an instant in an IANA zone (an unknown zone reads as UTC). */
export function zoneClock(instant: number, zone: string): { date: CalendarDate; clock: Clock } {
  const w = wallParts(instant, zone);
  return { date: { y: w.y, m: w.m, d: w.d }, clock: { h: w.h, mi: w.mi } };
}

/** How far the zone's wall clock is ahead of UTC at an instant, in ms. */
function zoneOffset(instant: number, zone: string): number {
  const w = wallParts(instant, zone);
  const wholeSecond = instant - (((instant % 1000) + 1000) % 1000);
  return utcOf(w.y, w.m, w.d, w.h, w.mi, w.s) - wholeSecond;
}

/**
 * The instant whose wall clock in the zone reads `date` at `clock`. A reading that happens twice
 * (clocks going back) gives the later one; one that never happens (clocks going forward) gives the
 * instant that far past the last reading before the change.
 */
export function zoneInstant(date: CalendarDate, clock: Clock, zone: string): number {
  const wall = utcOf(date.y, date.m, date.d, clock.h, clock.mi);
  const guess = wall - zoneOffset(wall, zone);
  const offset = zoneOffset(guess, zone);
  return guess + offset === wall ? guess : wall - offset;
}

/** The local date and time as the value of a date-and-time input: YYYY-MM-DDTHH:MM. */
export function localDateTime(instant: number, zone?: string): string {
  let y: number, m: number, d: number, h: number, mi: number;
  if (zone !== undefined) {
    const w = zoneClock(instant, zone);
    ({ y, m, d } = w.date);
    ({ h, mi } = w.clock);
  } else {
    const t = new Date(instant);
    y = t.getFullYear();
    m = t.getMonth() + 1;
    d = t.getDate();
    h = t.getHours();
    mi = t.getMinutes();
  }
  return `${String(y).padStart(4, "0")}-${pad2(m)}-${pad2(d)}T${pad2(h)}:${pad2(mi)}`;
}

/**
 * A YYYY-MM-DD text (anything after the day is ignored) as a calendar date, or null. Read character
 * by character (long lists read one for every row): each digit's code less "0" is 0-9, anything
 * else falls below 0 or above 9.
 */
export function parseDateText(text: string | null | undefined): CalendarDate | null {
  if (typeof text !== "string" || text.length < 10 || text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45) return null;
  const y0 = text.charCodeAt(0) - 48;
  const y1 = text.charCodeAt(1) - 48;
  const y2 = text.charCodeAt(2) - 48;
  const y3 = text.charCodeAt(3) - 48;
  const m0 = text.charCodeAt(5) - 48;
  const m1 = text.charCodeAt(6) - 48;
  const d0 = text.charCodeAt(8) - 48;
  const d1 = text.charCodeAt(9) - 48;
  if ((y0 | y1 | y2 | y3 | m0 | m1 | d0 | d1) < 0 || y0 > 9 || y1 > 9 || y2 > 9 || y3 > 9 || m0 > 9 || m1 > 9 || d0 > 9 || d1 > 9) return null;
  const y = y0 * 1000 + y1 * 100 + y2 * 10 + y3;
  const m = m0 * 10 + m1;
  const d = d0 * 10 + d1;
  return isValidDate(y, m, d) ? { y, m, d } : null;
}

/** Which day of a job `day` is, counting its start as day 1; null without a start. */
export function dayNumber(start: string | null | undefined, day: string | null | undefined): number | null {
  const s = parseDateText(start);
  if (s === null) return null;
  const d = parseDateText(day);
  if (d === null) return 1;
  const between = dayNumberOf(d) - dayNumberOf(s);
  return between > 0 ? between + 1 : 1;
}

function dayLabel(date: CalendarDate, today: CalendarDate | null, withMonth: boolean): string {
  if (today !== null) {
    const diff = dayNumberOf(date) - dayNumberOf(today);
    if (diff === 0) return dayWords.today;
    if (diff === 1) return dayWords.tomorrow;
  }
  const head = `${weekdayNames[weekdayOf(date)]} ${date.d}`;
  return withMonth ? `${head} ${monthNames[date.m - 1]}` : head;
}

/** "Today", "Tomorrow", "Tue 3 Dec", or a range such as "Mon 2 – Fri 6 Dec"; null without a start. */
export function dateRangeLabel(start: string | null | undefined, end: string | null | undefined, today: string | null | undefined): string | null {
  const s = parseDateText(start);
  if (s === null) return null;
  const t = parseDateText(today);
  const e = parseDateText(end);
  if (e === null || dayNumberOf(e) <= dayNumberOf(s)) return dayLabel(s, t, true);
  const sameMonth = s.y === e.y && s.m === e.m;
  return `${dayLabel(s, t, !sameMonth)} – ${dayLabel(e, t, true)}`;
}
