// Small rules about timer modes and the break a session without a rhythm would earn.
import type { TimerMode, TimerState } from "../../core/hub/sessionTypes.ts";
import { workedMs } from "../../core/model/worked.ts";

/** The rhythm lengths of the user's settings that decide a break. */
export interface BreakSettings {
  short_break_minutes: number;
  long_break_minutes: number;
  long_break_every: number;
  flow_break_ratio: number;
}

function count(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) ? v : 0;
}

/** The break, in minutes, that a pomodoro session without a rhythm earns after block `block`. */
export function nextBreakMinutes(state: TimerState, settings: BreakSettings, block: number): number {
  if (state.mode !== "pomodoro") return 0;
  const every = count(settings.long_break_every);
  let minutes = every > 0 && block > 0 && block % every === 0 ? count(settings.long_break_minutes) : count(settings.short_break_minutes);
  const ratio = count(settings.flow_break_ratio);
  if (state.overtimeMs > 0 && ratio > 0) {
    minutes = Math.max(minutes, Math.round(workedMs(state) / 60_000 / ratio));
  }
  return minutes;
}

/** The timer modes a start may offer: pomodoro only while focus blocks are on or already chosen. */
export function allowedModes(blocksOn: boolean, chosen: TimerMode | null = null): TimerMode[] {
  return blocksOn || chosen === "pomodoro" ? ["pomodoro", "open", "allotted"] : ["open", "allotted"];
}

/** Whether focus blocks are on: a team space's own choice when it has one, else the user's. */
export function focusBlocksOn(settings: { blocks?: boolean | null } | null | undefined, space: { blocks?: boolean | null } | null | undefined = null): boolean {
  if (space !== null && space !== undefined && typeof space.blocks === "boolean") return space.blocks;
  return settings?.blocks === true;
}
