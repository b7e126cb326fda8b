// Date texts of the Ledger's rows, in the user's time zone.
import { parseDateText } from "../../core/model/dates.ts";
import { zonedDate } from "../model/ledger.ts";
import { dayLabel } from "../model/tracked.ts";

/** "Mon 28 Apr" for the zoned date of an instant. */
export function rowDate(ms: number, zone: string, locale?: string): string {
  const date = parseDateText(zonedDate(ms, zone));
  return date ? dayLabel(date, locale) : "";
}

/** "28 Apr 2025" for the zoned date of an instant. */
export function billedDate(ms: number, zone: string, locale?: string): string {
  const date = parseDateText(zonedDate(ms, zone));
  if (!date) return "";
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(
    new Date(Date.UTC(date.y, date.m - 1, date.d, 12)),
  );
}

/** "14:05" in the zone. */
export function clockTime(ms: number, zone: string, locale?: string): string {
  try {
    return new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", timeZone: zone }).format(new Date(ms));
  } catch {
    return new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" }).format(new Date(ms));
  }
}
