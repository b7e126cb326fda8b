// Which release notes a platform has not seen yet, and how a note's date reads.
import { releaseNotes, type ReleaseNote } from "../releaseNotes.ts";

/** Notes newer than `seen` (all when null), in list order, that carry an item for the platform. */
export function notesSince(platform: "mac" | "phone", seen: string | null, notes: readonly ReleaseNote[] = releaseNotes): ReleaseNote[] {
  return notes.filter((note) => (seen === null || note.id > seen) && (note[platform]?.length ?? 0) > 0);
}

/** A note's date, read at noon local time: the day's number and the month's full name. */
export function noteDate(date: string, locale?: string): string {
  const at = new Date(`${date}T12:00:00`);
  if (Number.isNaN(at.getTime())) return date;
  return at.toLocaleDateString(locale, { day: "numeric", month: "long" });
}

/** The marker only moves forward: an older build's newest id never takes it back. */
export function nextSeen(seen: string | null, newest: string): string | null {
  if (newest === "") return seen;
  return seen === null || newest > seen ? newest : seen;
}
