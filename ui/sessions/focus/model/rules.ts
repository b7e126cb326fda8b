// What the Focus screen shows, decided from the folded state and `now`: the screen's mode, the ring's
// clock and caption, the controls of each phase and the prompts after a pause or a block that began
// by itself. Pure: no React, no clock.
import { hourMs, minuteMs, sessionStateAt, SessionFold } from "../../model/fold.ts";
import { clockShape, formatClock, formatDuration } from "../../model/format.ts";
import { nextBreakMinutes, type BreakSettings } from "../../model/modes.ts";
import type { Session, TimerState } from "../../../core/hub/sessionTypes.ts";
import { focusTexts as T } from "../texts.ts";

// ---- Constants --------------------------------------------------------------------------------

/** "Ride the wave" is offered once at most this much of the block is left. */
export const RIDE_OFFER_MS = 120_000;
/** "I kept working" is offered during the first min(this, break length) of a break. */
export const KEPT_WORKING_MS = 300_000;
/** The missed-break prompt shows while the block's focus is under this. */
export const MISSED_BREAK_FOCUS_MS = 900_000;
/** The back-late prompt shows during this much of a block that began by itself. */
export const BACK_LATE_WINDOW_MS = 1_200_000;
/** "Forgot to resume" choices, in minutes, each once the pause is longer than it plus 30 s. */
export const FORGOT_CHOICES = [2, 5, 10, 20, 30] as const;
export const FORGOT_GRACE_MS = 30_000;
/** The paused clock takes its long-pause look from this on. */
export const longPauseMs = 300_000;
/** The calendar hint shows events starting within this. */
export const CALENDAR_HINT_MS = 900_000;

// ---- Screen mode ------------------------------------------------------------------------------

export type FocusMode = "timer" | "held" | "receipt" | "break" | "loading" | "idle";

export interface FocusInputs {
  running: boolean;
  held: boolean;
  receipt: boolean;
  standaloneBreak: boolean;
  /** The running-session query has not answered yet. */
  loading: boolean;
}

/** The first mode that applies, in the screen's order. */
export function focusMode(i: FocusInputs): FocusMode {
  if (i.running) return "timer";
  if (i.held) return "held";
  if (i.receipt) return "receipt";
  if (i.standaloneBreak) return "break";
  if (i.loading) return "loading";
  return "idle";
}

/** The quick box goes quiet while something else fills the screen: a run, a held run, a receipt or a break. */
export const quickBoxQuiet = (mode: FocusMode): boolean => mode === "timer" || mode === "held" || mode === "receipt" || mode === "break";

// ---- Small shared texts ----------------------------------------------------------------------

/** An allotment's length for reading: "45m", "1h 30m". */
export const allotmentText = (minutes: number): string => formatDuration((Number.isFinite(minutes) ? minutes : 0) * 60);

/** A wall-clock time "HH:MM" in the local zone. */
export function clockTime(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

// ---- The ring ---------------------------------------------------------------------------------

export type RingTone = "focus" | "coral" | "amber" | "flow" | "break" | "muted";

export interface RingView {
  clock: string;
  caption: string;
  tone: RingTone;
  /** The bell: the clock pulses. */
  pulse: boolean;
  longPause: boolean;
  /** Long clocks (overtime, open mode past an hour) use a smaller font. */
  small: boolean;
  lap: string | null;
  /** The remaining share of a break, for the ring's break arc. */
  breakFraction: number;
}

export interface RingContext {
  /** The session's own fields the captions read. */
  session: Pick<Session, "events" | "work_minutes" | "mode" | "rhythm" | "kind">;
  settings: BreakSettings;
  /** Today's pomodoros that rang their bell, for the break a session without a rhythm earns. */
  todayBells: number;
}

/** The break a rhythm's block would earn if taken now: the fold with a "break" added now. */
export function breakEarnedNow(session: RingContext["session"], now: number): number {
  const events = [...(session.events ?? []), { type: "break", at: now }];
  const state = SessionFold(events, session.work_minutes, now, session.mode, session.rhythm ?? null);
  return Math.round(state.breakMs / minuteMs);
}

export function ringView(state: TimerState, ctx: RingContext, now: number): RingView {
  const base: RingView = { clock: "", caption: "", tone: "focus", pulse: false, longPause: false, small: false, lap: null, breakFraction: 0 };
  const travel = ctx.session.kind === "travel";
  const allotment = allotmentText(ctx.session.work_minutes);

  if (state.phase === "break" || state.phase === "break_over") {
    const over = state.phase === "break_over";
    const left = state.breakEndsAt !== null ? Math.max(0, state.breakEndsAt - now) : 0;
    return {
      ...base,
      clock: formatClock(left),
      caption: over || state.breakEndsAt === null ? T.readyWhenYouAre : T.stepAway(clockTime(state.breakEndsAt)),
      tone: over ? "muted" : "break",
      breakFraction: over || state.breakMs <= 0 ? 0 : Math.min(1, left / state.breakMs),
    };
  }

  const open = state.mode === "open";
  let caption = travel ? T.travel : open ? T.openTimer : state.mode === "allotted" ? T.allotted(allotment) : T.focus;
  if (state.phase === "focus" && state.overtimeChosen && state.mode !== "allotted") caption = T.ridingPastBell;
  if (travel && caption !== T.travel) caption += T.travelling;
  const laps = open ? Math.floor(state.activeMs / hourMs) : 0;
  const lap = open && laps >= 1 ? T.lap(laps) : null;
  const clock = formatClock(open ? state.activeMs : state.remainingMs);

  switch (state.phase) {
    case "paused": {
      const since = state.current?.start_at ?? now;
      const paused = Math.max(0, now - since);
      return {
        ...base,
        clock: formatClock(paused),
        caption: open ? T.interruptedWorked(formatClock(state.activeMs)) : T.left(formatClock(state.remainingMs)),
        tone: "coral",
        longPause: paused >= longPauseMs,
        lap,
      };
    }
    case "bell":
      return { ...base, clock: "00:00", caption: T.blockComplete, pulse: true };
    case "overtime": {
      if (state.mode === "allotted") {
        return { ...base, clock: `+${formatClock(state.overtimeMs)}`, caption: T.overAllotment(allotment), tone: "amber", small: true };
      }
      const over = state.rhythm ? state.blockOvertimeMs : state.overtimeMs;
      const earned = state.rhythm ? breakEarnedNow(ctx.session, now) : nextBreakMinutes(state, ctx.settings, ctx.todayBells + 1);
      return { ...base, clock: `+${formatClock(over)}`, caption: T.ridingTheWave(earned), tone: "flow", small: true };
    }
    default:
      return { ...base, clock, caption, small: open && state.activeMs >= hourMs, lap };
  }
}

/**
 * Everything a ring's face shows, as one text: it changes exactly when the face looks different (the
 * clock's second, a caption, the colour, the pulse, the long-pause look). The break arc is the ring's.
 */
export function ringFaceText(view: RingView): string {
  const { breakFraction: _ring, ...face } = view;
  return JSON.stringify(face);
}

/** A ring's view with its clock as its shape only: what renders the face, while the digits turn by themselves. */
export function ringShape(view: RingView): RingView {
  return { ...view, clock: clockShape(view.clock) };
}

/**
 * The clock's box: as wide as its characters (the clock's figures all have one width) and as tall as
 * its line, laid out and painted on its own, so a new second repaints only the digits. The box takes
 * the same room as the clock's text did, and the digits sit where they sat.
 */
export function clockBoxStyle(
  clock: string,
  fontSize: number,
): {
  fontSize: number;
  display: "inline-block";
  width: string;
  height: string;
  lineHeight: number;
  margin: string;
  contain: "strict";
  textAlign: "center";
  whiteSpace: "nowrap";
} {
  return {
    fontSize,
    display: "inline-block",
    width: `${Math.max(1, clock.length)}ch`,
    height: "1.1em",
    lineHeight: 1.1,
    margin: "0.2em 0",
    contain: "strict",
    textAlign: "center",
    whiteSpace: "nowrap",
  };
}

/**
 * All the running session's view shows at `now` that time changes, as one text: its phase and block
 * line, its controls and its prompts (the ring and the stats row keep their own time). The view renders
 * again when this text changes, not every second.
 */
export function sessionViewText(state: TimerState, ctx: ControlContext & { rhythm: boolean }, now: number): string {
  return JSON.stringify([
    state.phase,
    state.block,
    ctx.rhythm ? blockDots(state) : null,
    ctx.rhythm ? blockLine(state) : null,
    ctx.rhythm ? runControls(state, ctx, now) : sessionControls(state, ctx),
    state.current ? forgotChoices(state.current.start_at, now) : null,
    missedBreakPrompt(state, now),
    overBreakPrompt(state, now),
    backLateOffered(state, now),
    backLateChoices(state, now).map((c) => c.minutes),
  ]);
}

/** A font size that scales with the ring: min(size, ring × size / largest ring). */
export function ringFontSize(size: number, ring: number, largest = 280): number {
  if (!(largest > 0) || !Number.isFinite(ring)) return size;
  return Math.min(size, (ring * size) / largest);
}

/** The caption's style: min(12.5 px, max(4 % of the ring, min(10 px, 6.67 % of the ring))), no wrapping. */
export function ringCaptionStyle(ring: number): { fontSize: number; whiteSpace: "nowrap" } {
  const r = Number.isFinite(ring) ? ring : 0;
  return { fontSize: Math.min(12.5, Math.max(0.04 * r, Math.min(10, 0.0667 * r))), whiteSpace: "nowrap" };
}

// ---- Controls ---------------------------------------------------------------------------------

export type Control =
  | "interrupt"
  | "resume"
  | "reasons"
  | "switch"
  | "end"
  | "stop"
  | "stopTearOff"
  | "chain"
  | "rideTheWave"
  | "riding"
  | "takeBreak"
  | "startBlock"
  | "keptWorking"
  | "workedThroughBreak"
  | "forgot"
  | "tearOffCard"
  | "rideCard"
  | "chainCard"
  | "breakOverText"
  | "smallEnd";

export interface ControlContext {
  /** A job chain runs on the board: the chain button stands in for the end. */
  chain: boolean;
}

/** The controls of a session with a rhythm, in order, by phase. */
export function runControls(state: TimerState, ctx: ControlContext, now: number): Control[] {
  const end: Control = ctx.chain ? "chain" : "end";
  switch (state.phase) {
    case "focus": {
      const out: Control[] = ["interrupt", "switch", end];
      const changeover = state.rhythm?.changeover ?? "manual";
      if (state.overtimeChosen) out.push("riding");
      else if (changeover !== "manual" && state.remainingMs <= RIDE_OFFER_MS) out.push("rideTheWave");
      return out;
    }
    case "paused":
      return ["reasons", "resume", "switch", end, "forgot"];
    case "bell":
      return ["takeBreak", "rideTheWave", "smallEnd"];
    case "overtime":
      return ["interrupt", "takeBreak", end];
    case "break":
    case "break_over": {
      const out: Control[] = [];
      if (state.phase === "break_over") out.push("breakOverText");
      out.push("startBlock", "switch");
      if (keptWorkingOffered(state, now)) out.push("keptWorking");
      if (state.phase === "break_over") out.push("workedThroughBreak");
      out.push("smallEnd");
      return out;
    }
    default:
      return [];
  }
}

/** The controls of a session without a rhythm, in order, by phase. */
export function sessionControls(state: TimerState, ctx: ControlContext): Control[] {
  switch (state.phase) {
    case "focus":
      return ctx.chain ? ["interrupt", "chain"] : ["interrupt", "stop"];
    case "overtime":
      return ctx.chain ? ["interrupt", "chain"] : ["interrupt", "stopTearOff"];
    case "paused":
      return ["reasons", "resume", ctx.chain ? "chain" : "stop", "forgot"];
    case "bell":
      return ctx.chain ? ["rideCard", "chainCard"] : ["rideCard", "tearOffCard"];
    default:
      return [];
  }
}

/** "I kept working": during the first min(5 minutes, break length) of a running break. */
export function keptWorkingOffered(state: TimerState, now: number): boolean {
  if (state.phase !== "break" || state.breakStartedAt === null) return false;
  return now - state.breakStartedAt < Math.min(KEPT_WORKING_MS, state.breakMs);
}

// ---- Prompts ----------------------------------------------------------------------------------

/** The "<m> min ago" choices of a pause that began at `pauseStart`. */
export function forgotChoices(pauseStart: number, now: number): number[] {
  const paused = now - pauseStart;
  return FORGOT_CHOICES.filter((m) => paused > m * minuteMs + FORGOT_GRACE_MS);
}

/** The missed-break question's minutes and block, or null when it is not offered. */
export function missedBreakPrompt(state: TimerState, now: number): { minutes: number; block: number; since: number } | null {
  if (state.phase !== "focus" || state.missedBreakSince === null) return null;
  if (state.blockFocusMs >= MISSED_BREAK_FOCUS_MS) return null;
  return { minutes: Math.max(1, Math.round((now - state.missedBreakSince) / minuteMs)), block: state.block - 1, since: state.missedBreakSince };
}

/** After a break is over, the same question for the current block since the break began. */
export function overBreakPrompt(state: TimerState, now: number): { minutes: number; block: number } | null {
  if (state.phase !== "break_over" || state.breakStartedAt === null) return null;
  return { minutes: Math.max(1, Math.round((now - state.breakStartedAt) / minuteMs)), block: state.block };
}

/** When the user can have come back at the earliest: the block's start raised to its interruptions' ends. */
export function earliestReturn(state: TimerState): number | null {
  if (state.autoStartedAt === null) return null;
  let earliest = state.autoStartedAt;
  for (const i of state.interruptions) {
    if (i.block !== state.block) continue;
    if (i.end_at === null) return null;
    earliest = Math.max(earliest, i.end_at);
  }
  return earliest;
}

/** The back-late prompt: shown in focus during the first 20 minutes of a block that began by itself. */
export function backLateOffered(state: TimerState, now: number): boolean {
  return state.phase === "focus" && state.autoStartedAt !== null && now - state.autoStartedAt < BACK_LATE_WINDOW_MS;
}

/** The quick choices "Just now", "5 min ago", "10 min ago" that are not earlier than the earliest return. */
export function backLateChoices(state: TimerState, now: number): { minutes: number; at: number }[] {
  const earliest = earliestReturn(state);
  if (earliest === null) return [];
  return [0, 5, 10].map((m) => ({ minutes: m, at: now - m * minuteMs })).filter((c) => c.at >= earliest);
}

/**
 * A typed back time ("HH:MM", today; more than a minute ahead of now means yesterday), accepted from one
 * minute before the earliest return up to now and clamped into that range; null when unacceptable.
 */
export function parseBackTime(text: string, now: number, earliest: number): number | null {
  const m = /^\s*(\d{1,2})[:.](\d{2})\s*$/.exec(text);
  if (!m) return null;
  const hours = Number(m[1]);
  const minutes = Number(m[2]);
  if (hours > 23 || minutes > 59) return null;
  const d = new Date(now);
  d.setHours(hours, minutes, 0, 0);
  let at = d.getTime();
  if (at > now + minuteMs) {
    const y = new Date(now);
    y.setDate(y.getDate() - 1);
    y.setHours(hours, minutes, 0, 0);
    at = y.getTime();
  }
  if (at < earliest - minuteMs || at > now + minuteMs) return null;
  return Math.min(now, Math.max(earliest, at));
}

// ---- Session view -----------------------------------------------------------------------------

/** The block dots: the latest blocks up to the current one, at most 12, filled when completed. */
export function blockDots(state: TimerState): boolean[] {
  const current = Math.max(1, Math.floor(Number.isFinite(state.block) ? state.block : 1));
  const first = Math.max(1, current - 11);
  // The current block's own bell: it stays rung while the block is paused in overtime or in its break.
  const record = state.blocks.find((b) => b.index === state.block);
  const rang = state.phase === "bell" || state.phase === "overtime" || (record !== undefined && record.bell_at !== null);
  const dots: boolean[] = [];
  for (let b = first; b <= current; b++) dots.push(b < current || rang);
  return dots;
}

/** "Block <n>", "Block <n> done" in a break, and " <m> minute break" during one. */
export function blockLine(state: TimerState): string {
  const inBreak = state.phase === "break" || state.phase === "break_over";
  if (!inBreak) return T.block(state.block);
  const head = T.blockDone(state.block);
  return state.phase === "break" ? head + T.minuteBreak(Math.round(state.breakMs / minuteMs)) : head;
}

/** The interruptions' count and total time, open ones counted to now. */
export function interruptionTotals(state: TimerState, now: number): { count: number; ms: number } {
  let ms = 0;
  for (const i of state.interruptions) ms += Math.max(0, (i.end_at ?? now) - i.start_at);
  return { count: state.interruptions.length, ms };
}

/**
 * The held run's block: the events before the last park folded at that park. A session that was not
 * focusing or paused then resumes with a fresh block; otherwise with the same block and its focus so far.
 */
export function heldBlockState(session: Pick<Session, "events" | "work_minutes" | "mode" | "rhythm">): { block: number; focusMs: number; fresh: boolean } {
  const events = session.events ?? [];
  let park = -1;
  for (let i = events.length - 1; i >= 0; i--) {
    if (events[i].type === "park") {
      park = i;
      break;
    }
  }
  const before = park >= 0 ? events.slice(0, park) : events;
  const at = park >= 0 ? events[park].at : (events[events.length - 1]?.at ?? 0);
  const state = sessionStateAt({ ...session, events: before }, at);
  if (state.phase !== "focus" && state.phase !== "paused") return { block: state.block + 1, focusMs: 0, fresh: true };
  return { block: state.block, focusMs: state.blockFocusMs, fresh: false };
}

/** The held run's heading: held outside focus the next block starts with the card, else it carries on. */
export function heldHeading(session: Pick<Session, "events" | "work_minutes" | "mode" | "rhythm">): string {
  const held = heldBlockState(session);
  return held.fresh ? T.heldOutsideFocus(held.block) : T.heldInto(held.block, formatClock(held.focusMs));
}
