// The session write chain of this window and its counters, and the three cache entries of the
// running session.
import type { ActiveState, Break, Session } from "../core/hub/records.ts";
import { onLiveEvent } from "../core/realtime/links.ts";
import { useLiveStatusStore } from "../core/stores/liveStatusStore.ts";
import { activeSessionKey, heldSessionKey, sessionBreakKey } from "./keys.ts";
import { timerDeps } from "./links.ts";

let chain: Promise<unknown> = Promise.resolve();
let inFlight = 0;
let skipping = 0;
/** When the writes under way began (the first of them, from none): their announcements come after it. */
let writesSince = 0;
/**
 * A pushed state's session was set aside while writes ran (see `receiveActiveState`); it stays so
 * until a read of the hub lands or a later push is taken.
 */
let setAside = false;
/**
 * Counts what this window did to the running session's entries: each write begun, each entry set
 * (an optimistic patch, an answer, a pushed state). A read of the hub that one of them overtook
 * answers from before it (see `landRead`).
 */
let changes = 0;
const changed = () => void (changes += 1);

/**
 * Appends a hub write to the chain: it starts once every earlier one has settled, whether it
 * succeeded or not, and its own failure does not hold up the ones after it.
 */
export function inChain<T>(write: () => Promise<T>): Promise<T> {
  const result = chain.then(write);
  chain = result.catch(() => undefined);
  return result;
}

/** Counts a session write as under way (polls and live updates leave the cache alone meanwhile). */
export function beginWrite(): void {
  noteWriteBegun();
  changed();
  inFlight += 1;
  // A read already on its way may predate this write; its answer must not land over it.
  void timerDeps().qc.cancelQueries({ queryKey: activeSessionKey, exact: true });
}

export function endWrite(): void {
  inFlight = Math.max(0, inFlight - 1);
  // A state pushed while the writes ran may say what they could not (the session stopped on another
  // device): the writes' own answers land first, then the hub is read again, and again after the
  // next writes should they overtake that read.
  if (inFlight === 0 && setAside) queueMicrotask(invalidateRunning);
}

export const writesInFlight = (): number => inFlight;

function noteWriteBegun(): void {
  if (inFlight === 0 && skipping === 0) writesSince = timerDeps().now();
}

export function beginSkip(): void {
  noteWriteBegun();
  changed();
  skipping += 1;
}

export function endSkip(): void {
  skipping = Math.max(0, skipping - 1);
}

/** Read by the live link, which ignores "session.changed" while local writes run. */
export function sessionWritesPending(): { inFlight: boolean; skipping: boolean } {
  return { inFlight: inFlight > 0, skipping: skipping > 0 };
}

/** Back to a fresh window (tests). */
export function resetWriteChain(): void {
  chain = Promise.resolve();
  inFlight = 0;
  skipping = 0;
  writesSince = 0;
  setAside = false;
  changes = 0;
}

// ---- Cache entries -------------------------------------------------------------------------

const qc = () => timerDeps().qc;

export function ensureSessionDefaults(): void {
  const cache = qc();
  // The break and held entries are filled only by the timer: they never go stale nor away.
  for (const key of [sessionBreakKey, heldSessionKey]) {
    cache.setQueryDefaults(key, { staleTime: Infinity, gcTime: Infinity });
  }
  cache.setQueryDefaults(activeSessionKey, { gcTime: Infinity });
}

export const cachedActiveSession = (): Session | null => qc().getQueryData<Session | null>(activeSessionKey) ?? null;
export const cachedBreak = (): Break | null => qc().getQueryData<Break | null>(sessionBreakKey) ?? null;
export const cachedHeldSession = (): Session | null => qc().getQueryData<Session | null>(heldSessionKey) ?? null;

function put(key: readonly unknown[], value: Session | Break | null): void {
  ensureSessionDefaults();
  qc().setQueryData(key, value);
}

export function setRunning(session: Session | null): void {
  changed();
  put(activeSessionKey, session);
}

export function setHeld(session: Session | null): void {
  changed();
  put(heldSessionKey, session);
}

export function setBreak(value: Break | null): void {
  changed();
  put(sessionBreakKey, value);
}

/** Where the entries stand, for a read of the hub that leaves now: hand it to `landRead` with the answer. */
export const entriesMark = (): number => changes;

/**
 * A read of the hub's active state lands; answers the running session to cache. Anything this
 * window did to the entries since the read left is newer than its answer (the hub may have answered
 * before a stop that another device made and this window was told of), so such an answer changes
 * nothing. While writes are under way the running session and the held run stay theirs, and a break
 * being skipped stays gone.
 */
export function landRead(mark: number, state: Partial<ActiveState>): Session | null {
  const cached = qc().getQueryData<Session | null>(activeSessionKey);
  if (mark !== changes && cached !== undefined) return cached;
  put(sessionBreakKey, skipping > 0 ? null : (state.break ?? null));
  if (inFlight > 0) return cached !== undefined ? cached : (state.session ?? null);
  setAside = false;
  put(heldSessionKey, state.held ?? null);
  return state.session ?? null;
}

export function invalidate(...keys: ReadonlyArray<readonly unknown[]>): void {
  for (const queryKey of keys) void qc().invalidateQueries({ queryKey });
}

export function invalidateRunning(): void {
  invalidate(activeSessionKey);
}

/**
 * The live link is told a write landed: an event should follow within its quiet limit, unless one
 * already came after the writes began (the hub's event for a write may well arrive before its answer).
 */
export function expectLiveEvent(): void {
  useLiveStatusStore.getState().expectLiveEvent(writesSince);
}

/** A pushed active state ("session.changed"): local writes under way keep their entries. */
export function receiveActiveState(state: Partial<ActiveState>): void {
  const pending = sessionWritesPending();
  if (!pending.skipping) setBreak(state.break ?? null);
  if (!pending.inFlight) {
    setRunning(state.session ?? null);
    setHeld(state.held ?? null);
    setAside = false;
  } else setAside = true;
}

// Whichever window keeps the timer's entries takes the pushed ones too.
onLiveEvent("activeState", receiveActiveState);
