// Today's calendar on the Focus screen: the rows, adding an event as a task and starting a timer on it
// until the event ends, and the line that tells how late that timer began.
import { queryClient, queryKeys, useTimeZone } from "../core/cache/index.ts";
import { getHub } from "../core/hub/index.ts";
import { linkSet } from "../core/links/index.ts";
import type { Task } from "../core/hub/records.ts";
import type { CalendarEvent, CalendarLine, CalendarToday } from "../sessions/focus/index.ts";
import { startTimer } from "../sessions/index.ts";
import { cardStartInput, typedTimer } from "../sessions/start/index.ts";
import type { Session } from "../core/hub/sessionTypes.ts";
import type { AppleEvent } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import { eventStartedRecently, rememberEventStart, taskKey } from "./eventStarts.ts";
import { eventEndLabel, eventStartLabel, eventTimeRange, lateStartMinutes, minutesLeftInEvent, taskFieldsFromEvent, taskFromEvent } from "./model/events.ts";
import { useCalendarEvents, useTodayEvents } from "./today.ts";

type BoardRef = { connection_id: string | number; id: string; name?: string };
type MadeTask = NonNullable<CalendarEvent["task"]>;

export type FocusCalendarDeps = {
  createTask: (connectionId: string, boardId: string, body: Record<string, unknown>) => Promise<Task>;
  startTimer: typeof startTimer;
  now: () => number;
};
export const focusCalendarDeps = linkSet<FocusCalendarDeps>({
  createTask: (c, b, body) => getHub().createTask(c, b, body),
  startTimer: (input) => startTimer(input),
  now: () => Date.now(),
});

// The task each event became in this window, so a second "Start" runs the same task.
const madeTasks = new Map<string, MadeTask>();
export const forgetMadeTasks = () => madeTasks.clear();

/** An event as the Focus screen shows it, its times written as the calendar helpers write them. */
export function toCalendarEvent(e: AppleEvent, zone: string): CalendarEvent {
  return {
    id: e.id,
    title: e.title,
    start: e.start_at,
    end: e.end_at,
    allDay: e.all_day,
    colour: e.colour || null,
    task: madeTasks.get(e.id) ?? null,
    startLabel: (now) => eventStartLabel(e, now),
    range: eventTimeRange(e),
    endLabel: eventEndLabel(e),
    begin: (board) => startEventTask(e, board, zone),
  };
}

/** Makes the event a task on the board and remembers it as made from an event. */
export async function addEventAsTask(event: AppleEvent, board: BoardRef, zone: string): Promise<MadeTask> {
  const { title, fields } = taskFromEvent(event, taskFieldsFromEvent(event, zone));
  const task = await focusCalendarDeps().createTask(String(board.connection_id), board.id, { title, ...fields });
  const made: MadeTask = { connection_id: board.connection_id, board_id: board.id, task_id: task.id, title: task.title ?? title };
  calendarSettingsStore.getState().noteEventCard(taskKey(made));
  madeTasks.set(event.id, made);
  void queryClient.invalidateQueries({ queryKey: queryKeys.tasks(board.connection_id, board.id) });
  return made;
}

/**
 * Starts a timer on the event's task (made first when needed): an allotment that runs until the event
 * ends, else the start options.
 */
export async function startEventTask(event: AppleEvent, board: BoardRef | null, zone: string): Promise<void> {
  const made = madeTasks.get(event.id) ?? (board ? await addEventAsTask(event, board, zone) : null);
  if (!made) return;
  const now = focusCalendarDeps().now();
  const minutes = minutesLeftInEvent(event, now);
  const ref = { connection_id: made.connection_id, board_id: made.board_id, board_name: board?.name ?? null, task_id: made.task_id, task_title: made.title };
  const started = await focusCalendarDeps().startTimer(cardStartInput(ref, null, minutes === null ? {} : { typed: typedTimer("allotted", minutes) }).input);
  if (started) rememberEventStart(made, event, now);
}

export function useCalendarToday(): CalendarToday | null {
  const today = useTodayEvents();
  const zone = useTimeZone();
  if (!today.on) return null;
  const byId = new Map(today.events.map((e) => [e.id, e]));
  const find = (e: CalendarEvent) => byId.get(e.id);
  return {
    events: today.events.map((e) => toCalendarEvent(e, zone)),
    unticked: today.elsewhere,
    error: today.error,
    addAsTask: async (e, board) => {
      const event = find(e);
      if (event) await addEventAsTask(event, board, zone);
      return (board as BoardRef).name ?? "";
    },
  };
}

/** Today's events alone, for the running session's calendar hint and the switch dialog. */
export function useFocusCalendarEvents(): CalendarEvent[] {
  const events = useCalendarEvents();
  const zone = useTimeZone();
  return events.map((e) => toCalendarEvent(e, zone));
}

/** The event the running session was started for, when it began within five minutes of it. */
export function calendarLineOf(session: Pick<Session, "connection_id" | "board_id" | "task_id" | "started_at">): CalendarLine | null {
  if (session.connection_id === null || !session.board_id || !session.task_id) return null;
  const record = eventStartedRecently({ connection_id: session.connection_id, board_id: session.board_id, task_id: session.task_id }, session.started_at);
  return record
    ? { start: record.start_at, end: record.end_at, range: eventTimeRange({ ...record, all_day: false }), lateMinutes: lateStartMinutes(record) }
    : null;
}

export const useCalendarLine = (session: Session): CalendarLine | null => calendarLineOf(session);
