// One tick of the timer sync: the timing flag, the standalone break's end, the bells and break ends
// of the running session, and the menu bar. The hook (useTimerSync) calls it; so do the tests and the
// benchmark, with their own clock, storage and outlets.
import type { Break, Session } from "../../core/hub/records.ts";
import { sessionStateAt } from "../model/fold.ts";
import type { TimerState } from "../../core/hub/sessionTypes.ts";
import { appendBell, bellListKey, lateMs, readBellList, rhythmBellKey, trayPayload, type TrayPayload } from "./model/tray.ts";
import type { ChimeKind } from "./chime.ts";
import { syncTexts } from "./texts.ts";

/** Where the sync's effects go. */
export interface SyncOutlets {
  storage: Pick<Storage, "getItem" | "setItem">;
  chime: (kind: ChimeKind) => void;
  notify: (title: string, body: string) => void;
  setTiming: (active: boolean) => void;
  setTrayState: (payload: TrayPayload) => void;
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
}

export const freshMemory = (): SyncMemory => ({ watched: null, announcedBreakEnd: null, belled: new Set() });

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
export function syncTick(
  session: Session | null,
  brk: Break | null,
  now: number,
  memory: SyncMemory,
  out: SyncOutlets,
): number | null {
  out.setTiming(session !== null || brk !== null);
  const breakAhead = session ? null : standaloneBreakStep(brk, now, memory, out);
  let state: TimerState | null = null;
  if (session) {
    state = sessionStateAt(session, now);
    sessionBells(session, state, now, memory, out);
  } else {
    memory.watched = null;
  }
  out.setTrayState(trayPayload(state, session ? null : brk?.until ?? null, now));
  return breakAhead;
}
