// The calendar mirror: tasks starting within a week, on boards the user chose, kept as events in a
// calendar. It only ever touches events it made (`mirrored`), and never says anything: a step that
// fails is tried again on the next pass.
import { useEffect } from "react";
import { useStore } from "zustand";
import { inDesktopShell } from "../core/bridge/index.ts";
import { getHub } from "../core/hub/index.ts";
import { linkSet } from "../core/links/index.ts";
import type { Task } from "../core/hub/records.ts";
import { appleErrorOf, createAppleEvent, deleteAppleEvent, updateAppleEvent } from "./bridge.ts";
import { calendarSettingsStore, clearMirroredEvents, type MirrorRecord } from "./calendarSettings.ts";
import { isEventCard } from "./eventStarts.ts";
import { localMidnight } from "./model/events.ts";

export const MIRROR_EVERY_MS = 5 * 60_000;
export const MIRROR_DAYS = 7;
export const MIRROR_DEFAULT_MINUTES = 30;

type Starting = { data: Task[]; boards?: unknown; complete?: unknown };

export type MirrorDeps = {
  inShell: () => boolean;
  starting: (from: string, to: string) => Promise<Starting>;
  create: typeof createAppleEvent;
  update: typeof updateAppleEvent;
  remove: typeof deleteAppleEvent;
  now: () => number;
};
export const mirrorDeps = linkSet<MirrorDeps>({
  inShell: () => inDesktopShell,
  starting: (from, to) => getHub().startingTasksCovered(from, to, 200),
  create: createAppleEvent,
  update: updateAppleEvent,
  remove: deleteAppleEvent,
  now: () => Date.now(),
});

const boardKeyOf = (taskKey: string) => taskKey.split(":").slice(0, 2).join(":");
const codeOf = (failure: unknown) => appleErrorOf(failure).code;
const settings = () => calendarSettingsStore.getState();

type Wanted = Omit<MirrorRecord, "event_id">;

/** The event a task should be, or null when it is not mirrored. */
export function wantedEvent(task: Task & { board_name?: string | null }, boards: Record<string, string>, defaultCalendar: string | null): Wanted | null {
  const choice = boards[`${task.connection_id}:${task.board_id}`];
  const calendar = choice === "default" ? defaultCalendar : choice;
  if (!calendar || calendar === "none") return null;
  if (!task.start_at || isEventCard(task)) return null;
  const start = Date.parse(task.start_at);
  if (!Number.isFinite(start)) return null;
  const minutes = task.allotted_minutes && task.allotted_minutes > 0 ? task.allotted_minutes : MIRROR_DEFAULT_MINUTES;
  const notes = `From Vantle · ${task.board_name ?? ""}${task.url ? `\n${task.url}` : ""}`;
  return { calendar_id: calendar, title: task.title, notes, start_at: start, end_at: start + minutes * 60_000 };
}

const same = (a: Wanted, b: Wanted) =>
  a.calendar_id === b.calendar_id && a.title === b.title && a.notes === b.notes && a.start_at === b.start_at && a.end_at === b.end_at;

let running = false;

/** One pass; a call while a pass runs returns at once. */
export async function runCalendarMirror(): Promise<void> {
  if (!mirrorDeps().inShell() || running) return;
  const { enabled, mirror } = settings();
  if (!enabled || !mirror) return;
  running = true;
  try {
    const today = localMidnight(mirrorDeps().now());
    const end = today + MIRROR_DAYS * 24 * 3_600_000;
    const answer = await mirrorDeps().starting(new Date(today).toISOString(), new Date(end).toISOString());
    const { mirrorBoards, mirrorCalendarId } = settings();
    const wanted = new Map<string, Wanted>();
    for (const task of answer.data ?? []) {
      const event = wantedEvent(task, mirrorBoards, mirrorCalendarId);
      if (event) wanted.set(`${task.connection_id}:${task.board_id}:${task.id}`, event);
    }
    for (const [key, event] of wanted) await mirrorOne(key, event);

    const covered = new Set(Array.isArray(answer.boards) ? answer.boards.map(String) : []);
    const complete = answer.complete === true;
    for (const [key, record] of Object.entries(settings().mirrored)) {
      if (wanted.has(key)) continue;
      if (record.start_at < today) {
        settings().setMirrored(key, null);
      } else if (complete && covered.has(boardKeyOf(key))) {
        try {
          await mirrorDeps().remove(record.event_id);
          settings().setMirrored(key, null);
        } catch (failure) {
          if (codeOf(failure) === "not_found") settings().setMirrored(key, null);
        }
      }
    }
  } catch {
    // the hub could not be read: the next pass tries again
  } finally {
    running = false;
  }
}

async function mirrorOne(key: string, event: Wanted): Promise<void> {
  try {
    const previous = settings().mirrored[key];
    if (previous && previous.calendar_id === event.calendar_id) {
      if (same(previous, event)) return;
      try {
        const answer = await mirrorDeps().update({
          event_id: previous.event_id,
          title: event.title,
          notes: event.notes,
          start_at: event.start_at,
          end_at: event.end_at,
        });
        settings().setMirrored(key, { ...event, event_id: answer?.event_id ?? previous.event_id });
        return;
      } catch (failure) {
        // Only an event the user deleted is made again; any other failure keeps the record for the
        // next pass rather than leaving a second event behind.
        if (codeOf(failure) !== "not_found") return;
      }
    } else if (previous) {
      try {
        await mirrorDeps().remove(previous.event_id);
      } catch (failure) {
        if (codeOf(failure) !== "not_found") return; // the old event stays remembered until it goes
      }
      settings().setMirrored(key, null);
    }
    const made = await mirrorDeps().create({
      calendar_id: event.calendar_id,
      title: event.title,
      notes: event.notes,
      start_at: event.start_at,
      end_at: event.end_at,
    });
    if (made?.event_id) settings().setMirrored(key, { ...event, event_id: made.event_id });
  } catch {
    // this task waits for the next pass
  }
}

/** Switching off, and retrying on the timer the deletes that failed then. */
export const clearMirror = () => clearMirroredEvents((id) => mirrorDeps().remove(id), mirrorDeps().now());

/** The main window's mirror: a pass at once, then every 5 minutes and on focus, re-armed on a change of choices. */
export function useCalendarMirror(): void {
  const enabled = useStore(calendarSettingsStore, (s) => s.enabled);
  const mirror = useStore(calendarSettingsStore, (s) => s.mirror);
  const calendarId = useStore(calendarSettingsStore, (s) => s.mirrorCalendarId);
  const boards = useStore(calendarSettingsStore, (s) => s.mirrorBoards);
  const on = enabled && mirror;
  useEffect(() => {
    const pass = () => {
      if (on) void runCalendarMirror();
      else if (!mirror && Object.keys(settings().mirrored).length > 0 && mirrorDeps().inShell()) void clearMirror();
    };
    pass();
    const timer = setInterval(pass, MIRROR_EVERY_MS);
    const onFocus = () => (on ? pass() : undefined);
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [on, mirror, calendarId, boards]);
}
