// The entry editor's rules without React: the form a session starts from, and the changes (with
// the old values Undo sends back) that a save reads out of it.
import type { Session } from "../../core/hub/records.ts";
import { localDateTime, parseDateText, zoneInstant } from "../../core/model/dates.ts";
import { entryTexts } from "../texts.ts";

export interface CardPick {
  connection_id: string | number;
  board_id: string;
  board_name: string | null;
  task_id: string;
  task_title: string | null;
}

export interface EntryForm {
  note: string;
  /** Date and time to the minute in the zone, as "YYYY-MM-DDTHH:MM". */
  started: string;
  ended: string;
  card: CardPick | null;
}

export const maxNoteLength = 255;

export const hasRhythm = (session: Pick<Session, "rhythm">): boolean => !!session.rhythm;

export function entryForm(session: Session, zone: string): EntryForm {
  return {
    note: session.description ?? session.task_title ?? "",
    started: localDateTime(session.started_at, zone),
    ended: localDateTime(session.ended_at ?? session.started_at, zone),
    card: null,
  };
}

/** "YYYY-MM-DDTHH:MM" in the zone as ms, or null. */
export function readLocal(text: string, zone: string): number | null {
  const found = /^(\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2})$/.exec(text.trim());
  if (!found) return null;
  const date = parseDateText(found[1]);
  const [h, mi] = [Number(found[2]), Number(found[3])];
  if (!date || h > 23 || mi > 59) return null;
  return zoneInstant(date, { h, mi }, zone);
}

const toMinute = (ms: number) => Math.floor(ms / 60_000) * 60_000;

export type EntrySave = { error: string } | { changes: Record<string, unknown>; old: Record<string, unknown> } | { changes: null };

/** What a save sends: only what differs (times read to the minute), with the old values for Undo. */
export function entryChanges(session: Session, form: EntryForm, zone: string): EntrySave {
  const changes: Record<string, unknown> = {};
  const old: Record<string, unknown> = {};
  const note = form.note.trim();
  if ([...note].length > maxNoteLength) return { error: entryTexts.longNote };
  if (note !== "" && note !== (session.description ?? session.task_title ?? "")) {
    changes.description = note;
    old.description = session.description;
  }
  if (!hasRhythm(session)) {
    const start = readLocal(form.started, zone);
    const end = readLocal(form.ended, zone);
    if (start === null || end === null) return { error: entryTexts.pickTimes };
    if (!(end > start)) return { error: entryTexts.endAfterStart };
    if (start !== toMinute(session.started_at)) {
      changes.started_at = start;
      old.started_at = session.started_at;
    }
    const oldEnd = session.ended_at ?? session.started_at;
    if (end !== toMinute(oldEnd)) {
      changes.ended_at = end;
      old.ended_at = session.ended_at;
    }
  }
  if (form.card) {
    changes.task = { ...form.card };
    old.task = {
      connection_id: session.connection_id,
      board_id: session.board_id,
      board_name: session.board_name,
      task_id: session.task_id,
      task_title: session.task_title,
    };
  }
  return Object.keys(changes).length === 0 ? { changes: null } : { changes, old };
}
