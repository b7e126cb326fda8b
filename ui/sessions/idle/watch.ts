// Idle watching: while a timer runs and nobody touches the computer, the focus and overtime the timer
// counts meanwhile is reported to the hub as idle time of its block, so the receipt can offer to take
// it out. Runs in the main window of the desktop shell only, once per window.
import { inDesktopShell, systemIdleSeconds } from "../../core/bridge/index.ts";
import { joinResetAll, linkSet } from "../../core/links/index.ts";
import { cachedActiveSession } from "../chain.ts";
import { reportIdle } from "../events.ts";
import { timerDeps, timerLinks } from "../links.ts";
import { blockTimeBetween, sessionStateAt } from "../model/fold.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { useBackLateHint, type BackLateHint } from "./hint.ts";

/** Seconds without input after which a span of absence opens. */
export const SPAN_THRESHOLD_S = 120;
export const POLL_MS = 15_000;
/** A block's idle is reported only from this much on. */
export const MIN_REPORT_MS = 60_000;
/** A back-late hint needs the user to have come back at least this long after the block began. */
export const MIN_BACK_LATE_MS = 60_000;

interface Seen {
  session: Session;
  seen: number;
}

interface Span {
  /** The last input before the span. */
  start: number;
  sessions: Map<number, Seen>;
}

export interface IdleDeps {
  /** The seconds since the last input, or null when they cannot be read. */
  idleSeconds: () => Promise<number | null>;
  inShell: () => boolean;
}

export const idleDeps = linkSet<IdleDeps>({ idleSeconds: systemIdleSeconds, inShell: () => inDesktopShell });
let span: Span | null = null;
/**
 * Time away at the bell: neither focus nor overtime, so not reported when the span closed; if the user
 * then rides the wave, the fold counts that stretch as overtime, and it is reported then.
 */
let atBell: { sessionId: number; block: number; ms: number } | null = null;
let timer: ReturnType<typeof setInterval> | null = null;
/**
 * Where the last span closed at an action taken with the keyboard untouched: the last input the host
 * reports is still the old one, but the time up to the action is reported already, so a span that
 * opens after it starts no earlier than the action.
 */
let closedAtAction: number | null = null;

// A test's reset puts the window back as it started: no span, no poll, the real bridge.
joinResetAll(() => {
  if (timer !== null) clearInterval(timer);
  timer = null;
  span = null;
  atBell = null;
  closedAtAction = null;
  useBackLateHint.getState().set(null);
});

export const idleSpanOpen = (): boolean => span !== null;

function record(s: Span, now: number): void {
  const running = cachedActiveSession();
  if (running) s.sessions.set(running.id, { session: running, seen: now });
}

/**
 * The back-late hint for a session whose current block began by itself while the user was away
 * (the span started no later than the block), or null.
 */
export function backLateHint(session: Session, spanStart: number, spanEnd: number, now: number): BackLateHint | null {
  const state = sessionStateAt(session, now);
  if (state.phase !== "focus" || state.autoStartedAt === null || spanStart > state.autoStartedAt) return null;
  let earliest = state.autoStartedAt;
  for (const i of state.interruptions) {
    if (i.block !== state.block) continue;
    if (i.end_at === null) return null;
    earliest = Math.max(earliest, i.end_at);
  }
  const back = Math.min(now, Math.max(earliest, spanEnd));
  if (back - state.autoStartedAt < MIN_BACK_LATE_MS) return null;
  return { sessionId: session.id, block: state.block, since: spanStart, back };
}

/** Closes the span at `end`: reports each recorded session's idle per block and sets the hint. */
function closeSpan(s: Span, end: number, now: number): Promise<void>[] {
  span = null;
  if (!(end > s.start)) return [];
  record(s, now);
  const running = cachedActiveSession();
  const reports: Promise<void>[] = [];
  for (const [id, { session, seen }] of s.sessions) {
    const until = running?.id === id ? end : Math.min(end, seen);
    const gains = blockTimeBetween(session.events ?? [], session.work_minutes, s.start, until, session.mode, session.rhythm ?? null);
    for (const gain of gains) {
      if (gain.ms >= MIN_REPORT_MS) reports.push(reportIdle(id, gain.block, Math.round(gain.ms / 1000)));
    }
  }
  if (running && running.status === "running") {
    const hint = backLateHint(running, s.start, end, now);
    if (hint) useBackLateHint.getState().set(hint);
    const state = sessionStateAt(running, now);
    if (state.phase === "bell" && state.bellAt !== null) {
      const ms = end - Math.max(s.start, state.bellAt);
      atBell = ms >= MIN_REPORT_MS ? { sessionId: running.id, block: state.block, ms } : null;
    }
  }
  return reports;
}

/**
 * Settles time away at the bell: reported once the block rides the wave after all, forgotten once it
 * moves on any other way.
 */
function settleAtBell(now: number): Promise<void>[] {
  const pending = atBell;
  if (pending === null) return [];
  const running = cachedActiveSession();
  if (!running || running.id !== pending.sessionId) {
    atBell = null;
    return [];
  }
  const state = sessionStateAt(running, now);
  if (state.block !== pending.block) {
    atBell = null;
    return [];
  }
  if (state.overtimeChosen) {
    atBell = null;
    return [reportIdle(pending.sessionId, pending.block, Math.round(pending.ms / 1000))];
  }
  if (state.phase !== "bell") atBell = null;
  return [];
}

/**
 * One reading of the seconds since the last input, at `now`. Answers the idle reports it sent (they
 * are already in the session write chain when this returns).
 */
export function trackIdleSpan(now: number, idleSeconds: number): Promise<void>[] {
  if (!Number.isFinite(idleSeconds) || idleSeconds < 0) return [];
  const lastInput = now - idleSeconds * 1000;
  if (closedAtAction !== null && lastInput >= closedAtAction) closedAtAction = null;
  if (idleSeconds >= SPAN_THRESHOLD_S) {
    span ??= { start: closedAtAction ?? lastInput, sessions: new Map() };
    record(span, now);
    return [];
  }
  if (span === null) return [];
  return closeSpan(span, Math.min(now, lastInput), now);
}

/** Asks the host for the seconds since the last input and tracks them; a failed reading skips the poll. */
export async function pollSystemIdle(): Promise<Promise<void>[]> {
  let seconds: number | null;
  try {
    seconds = await idleDeps().idleSeconds();
  } catch {
    return [];
  }
  const settled = settleAtBell(timerDeps().now());
  if (typeof seconds !== "number" || !Number.isFinite(seconds) || seconds < 0) return settled;
  return [...settled, ...trackIdleSpan(timerDeps().now(), seconds)];
}

/**
 * Before a timer action: with a span open, poll once. An action taken while the keyboard is still
 * untouched (the menu-bar "Stop", a BUSY Bar key) is the user's return too: the span closes at the
 * action, so the idle of the session it stops or pauses reaches the hub before the action's event.
 */
async function beforeAction(): Promise<void> {
  settleAtBell(timerDeps().now());
  if (span === null) return;
  await pollSystemIdle();
  if (span !== null) {
    const now = timerDeps().now();
    closeSpan(span, now, now);
    closedAtAction = now;
  }
}

/** Starts the watch once per window, inside the desktop shell only. */
export function startIdleWatch(): void {
  if (timer !== null || !idleDeps().inShell()) return;
  timer = setInterval(() => void pollSystemIdle(), POLL_MS);
  timerLinks.set({ beforeTimerAction: beforeAction });
}
