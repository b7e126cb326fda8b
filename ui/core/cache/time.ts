// Time zones and the date texts of the screens. Pure: every function that needs the current time
// takes `now`. A zone is an IANA time-zone name; an unknown zone reads as the device's zone.
import { isKnownZone, isValidDate, wallParts, zoneInstant, type WallParts } from "../model/dates.ts";

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"] as const;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"] as const;
const DAY_MS = 86_400_000;

export function deviceTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

/** The wall-clock reading of an instant in a zone; an unknown zone reads as the device's. */
function wallOf(ms: number, zone: string): WallParts {
  return wallParts(ms, isKnownZone(zone) ? zone : deviceTimeZone());
}

const pad = (n: number) => String(n).padStart(2, "0");
const isoDate = (w: Pick<WallParts, "y" | "m" | "d">) => `${String(w.y).padStart(4, "0")}-${pad(w.m)}-${pad(w.d)}`;

export type TimeInput = string | number | Date | null | undefined;

/** Milliseconds since 1970, or null when the value is not a readable time. */
export function readTime(value: TimeInput): number | null {
  if (value === null || value === undefined || value === "") return null;
  const ms = value instanceof Date ? value.getTime() : typeof value === "number" ? value : Date.parse(value);
  return Number.isFinite(ms) ? ms : null;
}

/** {date YYYY-MM-DD, time HH:MM} of a time in the zone; a 10-character text is a date at "00:00". */
export function zonedParts(time: TimeInput, zone: string): { date: string; time: string } | null {
  if (typeof time === "string" && time.length === 10) return { date: time, time: "00:00" };
  const ms = readTime(time);
  if (ms === null) return null;
  const w = wallOf(ms, zone);
  return { date: isoDate(w), time: `${pad(w.h)}:${pad(w.mi)}` };
}

/**
 * The instant (ISO text) of a wall time in a zone. A wall time the zone skips gives the instant
 * just past the gap; one it passes twice gives the later instant. A date the calendar does not
 * have (30 February) gives null rather than rolling over into the next month.
 */
export function zonedToIso(date: string, time: string, zone: string): string | null {
  const dm = /^(\d{1,6})-(\d{1,2})-(\d{1,2})$/.exec(date.trim());
  if (!dm) return null;
  const tm = time.trim() === "" ? ["", "0", "0"] : /^(\d{1,2}):(\d{2})$/.exec(time.trim());
  if (!tm) return null;
  const [y, m, d] = [Number(dm[1]), Number(dm[2]), Number(dm[3])];
  const [h, mi] = [Number(tm[1]), Number(tm[2])];
  if (!isValidDate(y, m, d) || h > 23 || mi > 59) return null;
  if (!Number.isFinite(Date.UTC(y, m - 1, d, h, mi))) return null;
  const result = new Date(zoneInstant({ y, m, d }, { h, mi }, isKnownZone(zone) ? zone : deviceTimeZone()));
  return Number.isFinite(result.getTime()) ? result.toISOString() : null;
}

/** Whole days from the calendar date a to the calendar date b (YYYY-MM-DD). */
function daysBetween(a: string, b: string): number {
  const [ay, am, ad] = a.split("-").map(Number) as [number, number, number];
  const [by, bm, bd] = b.split("-").map(Number) as [number, number, number];
  return Math.round((Date.UTC(by, bm - 1, bd) - Date.UTC(ay, am - 1, ad)) / DAY_MS);
}

/** Weekday, day and month names of a calendar date. */
function dateNames(date: string): { weekday: string; day: number; month: string; year: number } {
  const [y, m, d] = date.split("-").map(Number) as [number, number, number];
  return { weekday: WEEKDAYS[new Date(Date.UTC(y, m - 1, d)).getUTCDay()]!, day: d, month: MONTHS[m - 1]!, year: y };
}

/** The due date as the board shows it: "14:30", "Today", "Tomorrow", "Wed 12", "12 Mar", "12 Mar 2027". */
export function formatDue(time: string, hasTime: boolean, zone: string, now: number = Date.now()): string {
  const due = zonedParts(time, zone);
  const today = zonedParts(now, zone);
  if (!due || !today || !/^\d{4}-\d{2}-\d{2}$/.test(due.date)) return time;
  const diff = daysBetween(today.date, due.date);
  const at = hasTime ? due.time : "";
  if (diff === 0) return hasTime ? at : "Today";
  const names = dateNames(due.date);
  let text: string;
  if (diff === 1) text = "Tomorrow";
  else if (diff >= 2 && diff <= 6) text = `${names.weekday} ${names.day}`;
  else text = Math.abs(diff) > 300 ? `${names.day} ${names.month} ${names.year}` : `${names.day} ${names.month}`;
  return hasTime ? `${text} ${at}` : text;
}

/** "Wed 12 Mar" (with the year when not this year in the zone), and ", 14:30" with the time. */
export function formatDay(time: TimeInput, withTime: boolean, zone: string, now: number = Date.now()): string {
  const parts = zonedParts(time, zone);
  const today = zonedParts(now, zone);
  if (!parts || !today) return typeof time === "string" ? time : "";
  const names = dateNames(parts.date);
  const sameYear = parts.date.slice(0, 4) === today.date.slice(0, 4);
  const day = `${names.weekday} ${names.day} ${names.month}${sameYear ? "" : ` ${names.year}`}`;
  return withTime ? `${day}, ${parts.time}` : day;
}

/** Whether the day comes before the month in the user's locale's numeric dates; true when unknown. */
export function localeDayFirst(locale?: string): boolean {
  try {
    const parts = new Intl.DateTimeFormat(locale, { day: "numeric", month: "numeric", year: "numeric" }).formatToParts(new Date(Date.UTC(2020, 11, 31, 12)));
    const day = parts.findIndex((p) => p.type === "day");
    const month = parts.findIndex((p) => p.type === "month");
    return day === -1 || month === -1 ? true : day < month;
  } catch {
    return true;
  }
}

const localDate = (ms: number) => {
  const d = new Date(ms);
  return isoDate({ y: d.getFullYear(), m: d.getMonth() + 1, d: d.getDate() });
};

/** How long ago: "now", "5m", "3h", "2d", then the local date ("12 Mar"); null when unreadable. */
export function formatAge(time: TimeInput, now: number): string | null {
  const ms = readTime(time);
  if (ms === null) return null;
  const minutes = Math.max(0, Math.floor((now - ms) / 60_000));
  if (minutes < 1) return "now";
  if (minutes < 60) return `${minutes}m`;
  if (minutes < 1440) return `${Math.floor(minutes / 60)}h`;
  if (minutes < 10_080) return `${Math.floor(minutes / 1440)}d`;
  const names = dateNames(localDate(ms));
  return `${names.day} ${names.month}`;
}

export type AgeGroup = "Today" | "Yesterday" | "This week" | "Older";

/** The group of a time by local calendar days before now. */
export function ageGroup(time: TimeInput, now: number): AgeGroup {
  const ms = readTime(time);
  if (ms === null) return "Older";
  const days = daysBetween(localDate(ms), localDate(now));
  if (days <= 0) return "Today";
  if (days === 1) return "Yesterday";
  if (days < 7) return "This week";
  return "Older";
}
