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
/** A pushed state's session was set aside while writes ran (see `receiveActiveState`). */
let setAside = false;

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
  inFlight += 1;
  // A read already on its way may predate this write; its answer must not land over it.
  void timerDeps().qc.cancelQueries({ queryKey: activeSessionKey, exact: true });
}

export function endWrite(): void {
  inFlight = Math.max(0, inFlight - 1);
  // A state pushed while the writes ran may say what they could not (the session stopped on another
  // device): the writes' own answers land first, then the hub is read again.
  if (inFlight === 0 && setAside) {
    setAside = false;
    queueMicrotask(invalidateRunning);
  }
}

export const writesInFlight = (): number => inFlight;

function noteWriteBegun(): void {
  if (inFlight === 0 && skipping === 0) writesSince = timerDeps().now();
}

export function beginSkip(): void {
  noteWriteBegun();
  skipping += 1;
}

export function endSkip(): void {
  skipping = Math.max(0, skipping - 1);
}

/** Read by the live link, which ignores "session.changed" while local writes run. */
export function sessionWritesPending(): { events: boolean; skipping: boolean } {
  return { events: inFlight > 0, skipping: skipping > 0 };
}

/** Back to a fresh window (tests). */
export function resetWriteChain(): void {
  chain = Promise.resolve();
  inFlight = 0;
  skipping = 0;
  writesSince = 0;
  setAside = false;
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

export function setRunning(session: Session | null): void {
  ensureSessionDefaults();
  qc().setQueryData(activeSessionKey, session);
}

export function setHeld(session: Session | null): void {
  ensureSessionDefaults();
  qc().setQueryData(heldSessionKey, session);
}

export function setBreak(value: Break | null): void {
  ensureSessionDefaults();
  qc().setQueryData(sessionBreakKey, value);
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
  if (!pending.events) {
    setRunning(state.session ?? null);
    setHeld(state.held ?? null);
  } else setAside = true;
}

// Whichever window keeps the timer's entries takes the pushed ones too.
onLiveEvent("activeState", receiveActiveState);
