// Today's events as the screens show them, and the task an event becomes. Pure: the time is given;
// clock times and all-day dates are the device's.
import { zonedToIso } from "../../core/cache/time.ts";
import type { AppleEvent } from "../bridge.ts";

type Timed = Pick<AppleEvent, "start_at" | "end_at" | "all_day">;

export const eventTexts = {
  allDay: "All day",
  now: "Now",
  untitled: "Calendar event",
  location: "Location: ",
} as const;

const clock = (ms: number) => new Date(ms).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });

export function eventStartLabel(event: Timed, now: number): string {
  if (event.all_day) return eventTexts.allDay;
  if (event.start_at <= now) return eventTexts.now;
  return clock(event.start_at);
}

export function eventTimeRange(event: Timed): string {
  if (event.all_day) return eventTexts.allDay;
  return `${clock(event.start_at)} – ${clock(event.end_at)}`;
}

/** The end time as the range writes it; null for an all-day event. */
export function eventEndLabel(event: Timed): string | null {
  return event.all_day ? null : clock(event.end_at);
}

/** Minutes to the event's end rounded up, between 5 and 1440; null for an all-day or ended event. */
export function minutesLeftInEvent(event: Timed, now: number): number | null {
  if (event.all_day || !(event.end_at > now)) return null;
  return Math.min(1440, Math.max(5, Math.ceil((event.end_at - now) / 60_000)));
}

export type EventTaskFields = {
  start_at: string | null;
  start_has_time: boolean;
  due_at: string | null;
  due_has_time: boolean;
  allotted_minutes: number | null;
  description?: string;
};

const pad = (n: number) => String(n).padStart(2, "0");
const localDate = (ms: number) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

export function taskFieldsFromEvent(event: Timed, zone: string): EventTaskFields {
  if (!event.all_day) {
    const minutes = Math.round((event.end_at - event.start_at) / 60_000);
    return {
      start_at: Number.isFinite(event.start_at) ? new Date(event.start_at).toISOString() : null,
      start_has_time: true,
      due_at: null,
      due_has_time: false,
      allotted_minutes: minutes > 0 ? minutes : null,
    };
  }
  const last = Math.max(event.start_at, event.end_at - 1);
  return {
    start_at: zonedToIso(localDate(event.start_at), "00:00", zone),
    start_has_time: false,
    due_at: zonedToIso(localDate(last), "00:00", zone),
    due_has_time: false,
    allotted_minutes: null,
  };
}

export function taskFromEvent(
  event: Pick<AppleEvent, "title" | "notes" | "location" | "url">,
  fields: EventTaskFields,
): { title: string; fields: EventTaskFields } {
  const title = (event.title ?? "").trim() || eventTexts.untitled;
  const parts: string[] = [];
  const notes = (event.notes ?? "").trim();
  if (notes) parts.push(notes);
  const where: string[] = [];
  const location = (event.location ?? "").trim();
  if (location) where.push(eventTexts.location + location.replace(/[ \t]*(?:\r\n|\r|\n)[ \t]*/g, ", "));
  const url = (event.url ?? "").trim();
  if (url) where.push(url);
  if (where.length) parts.push(where.join("  \n"));
  return { title, fields: parts.length ? { ...fields, description: parts.join("\n\n") } : { ...fields } };
}

export type EventStart = { start_at: number; end_at: number; started_at: number };

/** Whole minutes between the event's start and the timer's, when that is a minute or more. */
export function lateStartMinutes(record: EventStart): number {
  const late = record.started_at - record.start_at;
  return late >= 60_000 ? Math.round(late / 60_000) : 0;
}

export type TodayEvents = { on: boolean; events: AppleEvent[]; pending: boolean; error: string | null; elsewhere: number };

/** The events still to come or running today, shown calendars only; timed first, then all-day. */
export function todayEventsFrom(events: readonly AppleEvent[], now: number, nextMidnight: number, hidden: readonly string[]) {
  let elsewhere = 0;
  const kept: AppleEvent[] = [];
  for (const e of events) {
    if (!(e.end_at > now) || !(e.start_at < nextMidnight)) continue;
    if (hidden.includes(e.calendar_id)) elsewhere += 1;
    else kept.push(e);
  }
  kept.sort((a, b) => Number(a.all_day) - Number(b.all_day) || a.start_at - b.start_at || a.end_at - b.end_at);
  return { events: kept, elsewhere };
}

/** The next local midnight after `now`. */
export function nextLocalMidnight(now: number): number {
  const d = new Date(now);
  d.setHours(24, 0, 0, 0);
  return d.getTime();
}

/** Local midnight of `now`'s day. */
export function localMidnight(now: number): number {
  const d = new Date(now);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}
