// The memory of timers started for calendar events ("vantle.eventStarts"): which event a task's timer
// began for, so the Focus screen can say how late it started.
import type { AppleEvent } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import type { EventStart } from "./model/events.ts";

export const EVENT_STARTS_KEY = "vantle.eventStarts";
const KEEP = 20;
const RECENT_MS = 5 * 60_000;

type TaskRef = { connection_id: string | number; board_id: string; id?: string; task_id?: string };
export const taskKey = (task: TaskRef) => `${task.connection_id}:${task.board_id}:${task.id ?? task.task_id ?? ""}`;

function isStart(v: unknown): v is EventStart {
  if (!v || typeof v !== "object") return false;
  const r = v as Record<string, unknown>;
  return [r.start_at, r.end_at, r.started_at].every((n) => typeof n === "number" && Number.isFinite(n));
}

function readStarts(): Record<string, EventStart> {
  try {
    const raw = JSON.parse(localStorage.getItem(EVENT_STARTS_KEY) ?? "{}") as unknown;
    if (!raw || typeof raw !== "object" || Array.isArray(raw)) return {};
    return Object.fromEntries(Object.entries(raw as Record<string, unknown>).filter(([, v]) => isStart(v))) as Record<string, EventStart>;
  } catch {
    return {};
  }
}

export function rememberEventStart(task: TaskRef, event: Pick<AppleEvent, "start_at" | "end_at">, time: number = Date.now()): void {
  const starts = readStarts();
  starts[taskKey(task)] = { start_at: event.start_at, end_at: event.end_at, started_at: time };
  const kept = Object.entries(starts)
    .sort(([, a], [, b]) => b.started_at - a.started_at)
    .slice(0, KEEP);
  try {
    localStorage.setItem(EVENT_STARTS_KEY, JSON.stringify(Object.fromEntries(kept)));
  } catch {
    // storage full or refused: the late-start line is a nicety
  }
}

export function eventStartedRecently(task: TaskRef, time: number): EventStart | null {
  const record = readStarts()[taskKey(task)];
  return record && Math.abs(time - record.started_at) < RECENT_MS ? record : null;
}

export function isEventCard(task: TaskRef): boolean {
  return calendarSettingsStore.getState().eventCards.includes(taskKey(task));
}
