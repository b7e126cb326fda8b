// Due dates against the clock and the user's time zone.
import type { Task } from "../../core/hub/records.ts";
import { dayNumberOf, zoneClock, zoneInstant, type CalendarDate } from "../../core/model/dates.ts";

/** With a time, the due instant has passed; date-only, the due day in the zone is before today. */
export function isOverdue(task: Pick<Task, "due_at" | "due_has_time">, timezone: string, now: number): boolean {
  if (!task.due_at) return false;
  const due = Date.parse(task.due_at);
  if (Number.isNaN(due)) return false;
  if (task.due_has_time) return due < now;
  return dayNumberOf(zoneClock(due, timezone).date) < dayNumberOf(zoneClock(now, timezone).date);
}

/** A date without a time is kept as the start of that day in the user's zone (and marked as having no time). */
export function dateOnlyValue(date: CalendarDate, timezone: string): string {
  return new Date(zoneInstant(date, { h: 0, mi: 0 }, timezone)).toISOString();
}
