// The menu-bar title and menu for a timer state, and the bell list's rules. Pure: `now` is passed in.
import { formatClock } from "../../model/format.ts";
import type { TimerState } from "../../../core/hub/sessionTypes.ts";
import type { TrayPayload } from "../../../core/bridge/index.ts";
import { syncTexts } from "../texts.ts";

export type { TrayPayload };

/** A bell or break end found later than this is recorded without sound or notice. */
export const lateMs = 15_000;

/** The menu-bar title: the timer's phase and clock, or the standalone break's, or nothing. */
export function trayTitle(state: TimerState | null, breakEnd: number | null, now: number): string {
  if (state) {
    switch (state.phase) {
      case "focus":
        return state.mode === "open" ? `↑ ${formatClock(state.activeMs)}` : `● ${formatClock(state.remainingMs)}`;
      case "paused":
        return `❚❚ ${formatClock((state.current?.duration_seconds ?? 0) * 1000)}`;
      case "bell":
        return syncTexts.blockDone;
      case "overtime":
        return `+${formatClock(state.rhythm ? state.blockOvertimeMs : state.overtimeMs)}`;
      case "break":
        return `☕ ${formatClock((state.breakEndsAt ?? now) - now)}`;
      case "break_over":
        return syncTexts.breakOverTitle;
      default:
        return "";
    }
  }
  if (breakEnd !== null) return breakEnd > now ? `☕ ${formatClock(breakEnd - now)}` : syncTexts.breakOverTitle;
  return "";
}

/** What the menu bar shows: a running state (not stopped or idle) drives it; else the standalone break. */
export function trayPayload(state: TimerState | null, breakEnd: number | null, now: number): TrayPayload {
  const running = state !== null && state.phase !== "stopped" && state.phase !== "idle";
  const phase = running ? state.phase : null;
  return {
    title: trayTitle(running ? state : null, running ? null : breakEnd, now),
    toggle_label:
      phase === "paused" ? syncTexts.resume : phase === "break" || phase === "break_over" ? syncTexts.startBlock((state?.block ?? 0) + 1) : syncTexts.pause,
    toggle_enabled: running,
    stop_enabled: running,
  };
}

export const sameTrayPayload = (a: TrayPayload, b: TrayPayload): boolean =>
  a.title === b.title && a.toggle_label === b.toggle_label && a.toggle_enabled === b.toggle_enabled && a.stop_enabled === b.stop_enabled;

/** The local-storage key of the bells already announced. */
export const bellListKey = "vantle.belled";
/** Entries kept before a new one is appended. */
export const bellListKeep = 20;

/** The stored list; anything but a JSON list of strings counts as empty. */
export function readBellList(raw: string | null): string[] {
  if (raw === null) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    return Array.isArray(parsed) && parsed.every((e) => typeof e === "string") ? parsed : [];
  } catch {
    return [];
  }
}

/** The last 20 entries and the new one. */
export function appendBell(list: readonly string[], entry: string): string[] {
  return [...list.slice(-bellListKeep), entry];
}

/** A bell's key in the list: "<session id>:<bellAt>" with a rhythm, the bare id without. */
export const rhythmBellKey = (sessionId: number, bellAt: number) => `${sessionId}:${bellAt}`;
