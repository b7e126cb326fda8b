// One tick of the timer sync: the timing flag, the standalone break's end, the bells and break ends
// of the running session, and the menu bar. The hook (useTimerSync) calls it; so do the tests and the
// benchmark, with their own clock, storage and outlets.
import type { TrayStep } from "../../core/bridge/index.ts";
import type { Break, Session } from "../../core/hub/records.ts";
import { sessionStateAt } from "../model/fold.ts";
import type { TimerState } from "../../core/hub/sessionTypes.ts";
import { nextSyncDelay } from "../ticking.ts";
import { appendBell, bellListKey, lateMs, readBellList, rhythmBellKey, sameTrayPayload, trayPayload, type TrayPayload } from "./model/tray.ts";
import type { ChimeKind } from "./chime.ts";
import { syncTexts } from "./texts.ts";

/** Where the sync's effects go. */
export interface SyncOutlets {
  storage: Pick<Storage, "getItem" | "setItem">;
  chime: (kind: ChimeKind) => void;
  notify: (title: string, body: string) => void;
  setTiming: (active: boolean) => void;
  /** The menu bar now, and its states to come at their times. */
  setTrayState: (payload: TrayPayload, next: TrayStep[]) => void;
}

/** The break seen at the last tick. */
export interface WatchedBreak {
  sessionId: number;
  block: number;
  start: number;
  end: number;
}

/** What one window remembers between ticks. */
export interface SyncMemory {
  watched: WatchedBreak | null;
  /** The `until` of the standalone break already announced. */
  announcedBreakEnd: number | null;
  /**
   * Bell-list entries this window already found or put in the list. A bell stays the running
   * session's last one for the rest of its block (or of an allotted timer's overrun), so without
   * this every tick would read and parse the stored list again.
   */
  belled: Set<string>;
  /** What the menu bar was last handed; null when it must be handed its states again. */
  tray: TrayPlan | null;
}

export const freshMemory = (): SyncMemory => ({ watched: null, announcedBreakEnd: null, belled: new Set(), tray: null });

/** More remembered entries than this are dropped at once: the stored list answers for them again. */
const belledKeep = 64;

// ---- the bell list ------------------------------------------------------------------------------

function bellList(storage: SyncOutlets["storage"]): string[] {
  try {
    return readBellList(storage.getItem(bellListKey));
  } catch {
    return [];
  }
}

/** Adds an entry; answers false when it was there already (another window, an earlier run or an earlier tick). */
function recordBell(storage: SyncOutlets["storage"], entry: string, memory: SyncMemory): boolean {
  if (memory.belled.has(entry)) return false;
  if (memory.belled.size >= belledKeep) memory.belled.clear();
  memory.belled.add(entry);
  const list = bellList(storage);
  if (list.includes(entry)) return false;
  try {
    storage.setItem(bellListKey, JSON.stringify(appendBell(list, entry)));
  } catch {
    // a full storage only risks a second notice
  }
  return true;
}

// ---- the menu bar -------------------------------------------------------------------------------

// The menu bar's title turns each second all day. It is handed to the host a minute at a time: the
// state now and each later one, at the instants this sync would tick, so that the host turns it with
// no message from the page each second. A new minute goes before the last 10 s of the one before run
// out, and at once when the session or break changes or the title is not what was handed over.

/** How far ahead the menu bar's states are handed over. */
export const trayAheadMs = 60_000;
/** A new plan goes when less than this is left of the last one. */
export const trayRefillMs = 10_000;

/** The menu bar's states as last handed over: for which session and break, and until when. */
export interface TrayPlan {
  session: Session | null;
  brk: Break | null;
  /** Each state and the instant it shows from, the first at the plan's start. */
  steps: Array<{ at: number; payload: TrayPayload }>;
  until: number;
}

/**
 * The menu bar's states from `now` (where it shows `first`) until `until`: one at each of the sync's
 * ticks where it changes. `breakEnd` is the standalone break's end, counted only with no session.
 */
export function trayStates(session: Session | null, breakEnd: number | null, first: TrayPayload, now: number, until: number): TrayPlan["steps"] {
  const steps = [{ at: now, payload: first }];
  for (let t = now + nextSyncDelay(session, now); t <= until; t += nextSyncDelay(session, t)) {
    const payload = trayPayload(session ? sessionStateAt(session, t) : null, breakEnd, t);
    if (!sameTrayPayload(payload, steps[steps.length - 1].payload)) steps.push({ at: t, payload });
  }
  return steps;
}

/** The state a plan shows at `now`. */
function plannedAt(plan: TrayPlan, now: number): TrayPayload {
  let shown = plan.steps[0].payload;
  for (const step of plan.steps) {
    if (step.at > now) break;
    shown = step.payload;
  }
  return shown;
}

/** Step 6: the menu bar, handed over again only when what it was handed no longer holds. */
export function syncTray(session: Session | null, brk: Break | null, state: TimerState | null, now: number, memory: SyncMemory, out: SyncOutlets): void {
  const breakEnd = session ? null : (brk?.until ?? null);
  const shown = trayPayload(state, breakEnd, now);
  const plan = memory.tray;
  if (plan && plan.session === session && plan.brk === brk && now + trayRefillMs <= plan.until && sameTrayPayload(plannedAt(plan, now), shown)) return;
  const until = now + trayAheadMs;
  const steps = trayStates(session, breakEnd, shown, now, until);
  memory.tray = { session, brk, steps, until };
  out.setTrayState(
    shown,
    steps.slice(1).map(({ at, payload }) => ({ ...payload, after: at - now })),
  );
}

// ---- the standalone break -----------------------------------------------------------------------

export function announceBreakEnd(brk: Break, memory: SyncMemory, out: SyncOutlets): void {
  memory.announcedBreakEnd = brk.until;
  out.chime("break");
  out.notify(syncTexts.breakOver, brk.task_title ? syncTexts.nextBlockOn(brk.task_title) : syncTexts.backToIt);
}

/**
 * The standalone break's end at this tick: announced now when it passed less than 15 s ago, only
 * remembered when it is older. Answers the time to announce it at when it still lies ahead.
 */
export function standaloneBreakStep(brk: Break | null, now: number, memory: SyncMemory, out: SyncOutlets): number | null {
  if (!brk || !Number.isFinite(brk.until) || brk.until === memory.announcedBreakEnd) return null;
  if (brk.until > now) return brk.until;
  if (now - brk.until < lateMs) announceBreakEnd(brk, memory, out);
  else memory.announcedBreakEnd = brk.until;
  return null;
}

// ---- a run's bells and break ends ---------------------------------------------------------------

/** Bells and break ends of a session with a rhythm. */
export function notifyRunBells(session: Session, state: TimerState, now: number, memory: SyncMemory, out: SyncOutlets): void {
  const task = session.task_title;
  if (state.bellAt !== null && recordBell(out.storage, rhythmBellKey(session.id, state.bellAt), memory)) {
    if (state.phase === "bell" || now - state.bellAt < lateMs) {
      out.chime("bell");
      const title = syncTexts.blockNComplete(state.block);
      if (state.phase === "break") out.notify(title, syncTexts.timeForBreak(Math.round(state.breakMs / 60_000)));
      else if (state.phase === "bell") out.notify(title, syncTexts.takeBreakOrRide(task));
      else if (state.phase === "overtime") out.notify(title, syncTexts.ridingTheWave(task));
    }
  }
  if (state.phase === "break" && state.breakStartedAt !== null && state.breakEndsAt !== null) {
    memory.watched = { sessionId: session.id, block: state.block, start: state.breakStartedAt, end: state.breakEndsAt };
    return;
  }
  const watched = memory.watched;
  if (!watched) return;
  memory.watched = null;
  if (watched.sessionId !== session.id) return;
  const endedByHand = session.events.some((e) => e.type === "focus" && e.at >= watched.start);
  if (endedByHand || now < watched.end || now - watched.end >= lateMs) return;
  if (state.phase === "break_over") {
    out.chime("break");
    out.notify(syncTexts.breaksOver, syncTexts.blockWaiting(watched.block + 1, task));
  } else if (state.block > watched.block) {
    out.chime("break");
    out.notify(syncTexts.breaksOver, syncTexts.blockStarted(state.block, task));
  }
}

/** Steps 3 to 5: the running session's bells (its folded state at `now` is given). */
export function sessionBells(session: Session, state: TimerState, now: number, memory: SyncMemory, out: SyncOutlets): void {
  if (session.rhythm) notifyRunBells(session, state, now, memory, out);
  else memory.watched = null;
  if (!session.rhythm && state.phase === "bell" && recordBell(out.storage, String(session.id), memory)) {
    out.chime("bell");
    out.notify(syncTexts.blockComplete, syncTexts.rideOrTearOff(session.task_title));
  }
  if (session.mode === "allotted" && state.bellAt !== null && state.phase !== "stopped" && recordBell(out.storage, String(session.id), memory)) {
    out.notify(syncTexts.allotmentReached, syncTexts.allotmentUsed(session.task_title, session.work_minutes));
  }
}

/**
 * One tick. Answers the moment a standalone break's end lies ahead at (the hook sets a timer for
 * it), or null.
 */
export function syncTick(session: Session | null, brk: Break | null, now: number, memory: SyncMemory, out: SyncOutlets): number | null {
  out.setTiming(session !== null || brk !== null);
  const breakAhead = session ? null : standaloneBreakStep(brk, now, memory, out);
  let state: TimerState | null = null;
  if (session) {
    state = sessionStateAt(session, now);
    sessionBells(session, state, now, memory, out);
  } else {
    memory.watched = null;
  }
  syncTray(session, brk, state, now, memory, out);
  return breakAhead;
}
