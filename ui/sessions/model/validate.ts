// The check a new session event passes before it is added: the session is folded at the event's
// own time and the event must make sense there. Refusals carry the sentence shown to the user.
import { SessionFold } from "./fold.ts";
import { sessionEventMessages as msg } from "./texts.ts";
import type { Phase, Rhythm, SessionEvent, TimerMode } from "../../core/hub/sessionTypes.ts";

export class SessionEventError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SessionEventError";
  }
}

function refuse(message: string): never {
  throw new SessionEventError(message);
}

function isOneOf(phase: Phase, phases: readonly Phase[]): boolean {
  return phases.includes(phase);
}

/**
 * Returns the event list with `event` appended, or throws `SessionEventError` with the reason.
 * The given list is left as it was.
 */
export function validateSessionEvent(
  events: readonly SessionEvent[],
  event: SessionEvent,
  workMinutes: number,
  mode: TimerMode = "pomodoro",
  rhythm: Rhythm | null = null,
): SessionEvent[] {
  const at = event.at;
  // A time that is not a number has no place in the order either.
  if (typeof at !== "number" || !Number.isFinite(at)) refuse(msg.outOfOrder);
  if (events.length > 0 && at < events[events.length - 1].at) refuse(msg.outOfOrder);

  const state = SessionFold(events, workMinutes, at, mode, rhythm);
  const phase = state.phase;
  const withRhythm = state.rhythm !== null;
  const active = !isOneOf(phase, ["idle", "stopped", "parked"]);

  switch (event.type) {
    case "start":
      if (phase !== "idle") refuse(msg.alreadyStarted);
      break;
    case "pause":
      if (!isOneOf(phase, ["focus", "bell", "overtime"])) refuse(msg.pauseNotRunning);
      break;
    case "resume":
      if (phase !== "paused") refuse(msg.notPaused);
      break;
    case "label":
      if (state.interruptions.length === 0) refuse(msg.nothingToLabel);
      break;
    case "overtime":
      if (mode !== "pomodoro") refuse(msg.overtimeNotPomodoro);
      if (phase !== "bell" && !(phase === "focus" && withRhythm)) refuse(msg.overtimeTooEarly);
      break;
    case "break":
      if (!withRhythm) refuse(msg.breakWithoutRhythm);
      if (!isOneOf(phase, ["bell", "overtime"])) refuse(msg.breakTooEarly);
      break;
    case "focus":
      if (!isOneOf(phase, ["break", "break_over"])) refuse(msg.focusNotFromBreak);
      break;
    case "kept_working":
      if (!isOneOf(phase, ["break", "break_over"]) && state.missedBreakSince === null) {
        refuse(msg.keptWorkingNoBreak);
      }
      break;
    case "back_late": {
      const autoStartedAt = state.autoStartedAt;
      if (autoStartedAt === null || phase !== "focus") refuse(msg.backLateNotAuto);
      const back = event.back_at;
      if (typeof back !== "number" || !Number.isFinite(back)) refuse(msg.backLateNoTime);
      if (back < autoStartedAt) refuse(msg.backLateBeforeBlock);
      if (back > at) refuse(msg.backLateInFuture);
      for (const i of state.interruptions) {
        if (i.block === state.block && i.start_at < back) refuse(msg.backLateBeforeInterruption);
      }
      break;
    }
    case "idle": {
      if (phase === "idle" || phase === "stopped") refuse(msg.idleNotActive);
      const seconds = event.seconds;
      if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds <= 0) refuse(msg.idleNoSeconds);
      break;
    }
    case "park":
      if (!withRhythm) refuse(msg.parkWithoutRhythm);
      if (!active) refuse(msg.parkNotActive);
      break;
    case "unpark":
      if (phase !== "parked") refuse(msg.unparkNotParked);
      break;
    case "stop":
      if (phase === "idle" || phase === "stopped") refuse(msg.stopNotActive);
      break;
    default:
      refuse(msg.unknownType);
  }
  return [...events, event];
}
