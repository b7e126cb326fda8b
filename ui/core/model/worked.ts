// Worked time is focus plus overtime: breaks, interruptions and idle time are not work. The one rule
// behind every "worked" figure, on the page and at the stand-in hub. Pure.
import type { Session } from "../hub/records.ts";
import type { TimerState } from "../hub/sessionTypes.ts";

/** The worked milliseconds of a fold. */
export const workedMs = (state: Pick<TimerState, "focusMs" | "overtimeMs">): number => state.focusMs + state.overtimeMs;

const secondsOf = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

/**
 * The worked seconds of a stored session: its focus and overtime seconds, in whole seconds and never
 * below 0; a figure that is missing (a running session) or not a number counts as 0.
 */
export function workedSeconds(session: Partial<Pick<Session, "focus_seconds" | "overtime_seconds">>): number {
  return Math.max(0, Math.round(secondsOf(session.focus_seconds) + secondsOf(session.overtime_seconds)));
}
