// Reading a typed line on the board page with the task-entry syntax: the title and the fields the
// board keeps, and the reader the tray's date fields use.
import type { Board } from "../../core/hub/records.ts";
import { parseQuickAdd, parseQuickStart, taskDatesFromParse, type NamedRef, type QuickAddResult, type TokenKind } from "../entry/model/index.ts";
import type { ReadTyped } from "../model/index.ts";

/** Whether the user's locale writes the day before the month (5/10 is 5 October). */
export function localeDayFirst(): boolean {
  try {
    const parts = new Intl.DateTimeFormat(undefined, { day: "numeric", month: "numeric" }).formatToParts(new Date(2020, 11, 31));
    return parts.findIndex((p) => p.type === "day") < parts.findIndex((p) => p.type === "month");
  } catch {
    return true;
  }
}

export function readEntry(
  text: string,
  board: Pick<Board, "provider" | "dates">,
  options: { now: number; zone: string; boards?: NamedRef[]; columns?: NamedRef[]; excluded?: TokenKind[] },
): { parsed: QuickAddResult; fields: Record<string, unknown> } {
  const parsed = parseQuickAdd(
    text,
    { now: options.now, timezone: options.zone, dayFirst: localeDayFirst(), boards: options.boards, columns: options.columns },
    options.excluded ?? [],
  );
  const { fields } = taskDatesFromParse(parsed, board, options.zone);
  return { parsed, fields: { ...fields } };
}

/** The tray's date reader over the task-entry syntax, keeping the value's day or time the way the field shows it. */
export function typedDateReader(zone: string, current: { at: string; has_time: boolean } | null): ReadTyped {
  return (text, at) => {
    const reading = parseQuickStart(text, { now: at, timezone: zone, dayFirst: localeDayFirst() }, current);
    if (!reading) return null;
    return { at: Date.parse(reading.at), hasTime: reading.filled === "date" ? false : reading.has_time, hasDay: reading.filled !== "time" };
  };
}
