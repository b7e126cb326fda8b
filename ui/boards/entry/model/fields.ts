// Which parsed fields a board can keep, as the task fields to send and the kinds it cannot store.
import { zoneClock, zoneInstant } from "../../../core/model/dates.ts";
import type { Board } from "../../../core/hub/records.ts";
import { boardDates, boardStoresDate } from "../../model/capabilities.ts";
import type { QuickAddResult } from "./parse.ts";

export type UnsupportedKind = "start" | "due" | "label" | "duration";

export interface EntryFields {
  start_at?: string;
  start_has_time?: boolean;
  due_at?: string;
  due_has_time?: boolean;
  labels?: string[];
  allotted_minutes?: number;
  assignees?: (string | number)[];
}

export type FieldsBoard = Pick<Board, "provider" | "dates">;

function dayStart(at: string, timezone: string): string {
  const ms = Date.parse(at);
  return new Date(zoneInstant(zoneClock(ms, timezone).date, { h: 0, mi: 0 }, timezone)).toISOString();
}

/**
 * The task fields of a parsed line on a board: what the board stores goes into the fields, the rest
 * is reported. A length that becomes a timer's length is not reported.
 */
export function taskDatesFromParse(
  result: QuickAddResult,
  board: FieldsBoard | null | undefined,
  timezone: string,
  forTimer = false,
): { fields: EntryFields; unsupported: UnsupportedKind[] } {
  const fields: EntryFields = {};
  const unsupported: UnsupportedKind[] = [];
  const length = result.allotted_minutes !== null && !result.until;
  if (!board) {
    if (result.start_at) unsupported.push("start");
    if (result.due_at) unsupported.push("due");
    if (result.labels.length > 0) unsupported.push("label");
    if (length && !forTimer) unsupported.push("duration");
    return { fields, unsupported };
  }
  const dates = boardDates(board);
  for (const which of ["start", "due"] as const) {
    const at = which === "start" ? result.start_at : result.due_at;
    const hasTime = which === "start" ? result.start_has_time : result.due_has_time;
    if (!at || Number.isNaN(Date.parse(at))) continue;
    if (!dates[which]) {
      unsupported.push(which);
      continue;
    }
    const keepsTime = hasTime && boardStoresDate(board, which, true);
    fields[`${which}_at`] = keepsTime ? at : dayStart(at, timezone);
    fields[`${which}_has_time`] = keepsTime;
  }
  const native = board.provider === "native";
  if (result.labels.length > 0) {
    if (native) fields.labels = [...result.labels];
    else unsupported.push("label");
  }
  if (length) {
    if (native) fields.allotted_minutes = result.allotted_minutes!;
    else if (!forTimer) unsupported.push("duration");
  }
  return { fields, unsupported };
}
