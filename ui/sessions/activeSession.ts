// Reading the running session, its held run and the standalone break from the hub, and keeping
// them fresh by polling.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import type { Break, Session } from "../core/hub/records.ts";
import { useAuthStore } from "../core/stores/authStore.ts";
import { liveUpdatesWorking, useLiveStatusStore } from "../core/stores/liveStatusStore.ts";
import { ensureSessionDefaults, entriesMark, landRead } from "./chain.ts";
import { activeSessionKey, heldSessionKey, sessionBreakKey } from "./keys.ts";
import { timerDeps } from "./links.ts";

export { cachedActiveSession, cachedBreak, cachedHeldSession } from "./chain.ts";

/** Polling intervals, ms. */
export const pollMs = { live: 30_000, running: 5_000, idle: 10_000 } as const;

/**
 * One read of the active state: the break and held entries are filled here, unless this window
 * changed them (or was told of a change) while the read was on its way (`landRead`).
 */
export async function readActiveState(): Promise<Session | null> {
  const mark = entriesMark();
  return landRead(mark, await timerDeps().hub().activeState());
}

/** How often to poll: long while live updates work, else short while a session is cached. */
export function activePollInterval(data: Session | null | undefined): number {
  if (liveUpdatesWorking()) return pollMs.live;
  return data ? pollMs.running : pollMs.idle;
}

const activeQuery = () => ({
  queryKey: activeSessionKey,
  queryFn: readActiveState,
  staleTime: 0,
  gcTime: Infinity,
});

/** Reads the active state now (the poll's own read). */
export function fetchActiveState(): Promise<Session | null> {
  ensureSessionDefaults();
  return timerDeps().qc.fetchQuery(activeQuery());
}

// The poll: one per window, however many of its components read the running session. (An interval
// of each reader's own would make every one of them a poller: a window showing the session in a dozen
// places read it a dozen times every few seconds.) It runs while anything reads the session, waits
// `activePollInterval` after each read it made, and starts its wait again at once when the live link
// stops working, so a window that was polling slowly picks up the short pace without waiting out the
// long one.
const poll: { readers: number; timer: ReturnType<typeof setTimeout> | undefined; stopWatch: (() => void) | undefined } = {
  readers: 0,
  timer: undefined,
  stopWatch: undefined,
};

function waitThenPoll(): void {
  if (poll.timer !== undefined) clearTimeout(poll.timer);
  poll.timer = undefined;
  if (poll.readers === 0) return;
  const qc = timerDeps().qc;
  poll.timer = setTimeout(
    () => {
      poll.timer = undefined;
      if (poll.readers === 0) return;
      // Only a read the window's own readers would make: none while signed out (they are off then); a
      // read already on its way is the poll's read.
      void qc.refetchQueries({ queryKey: activeSessionKey, exact: true, type: "active" }, { cancelRefetch: false }).finally(() => {
        if (poll.timer === undefined) waitThenPoll();
      });
    },
    activePollInterval(qc.getQueryData<Session | null>(activeSessionKey)),
  );
}

function startPolling(): void {
  waitThenPoll();
  let working = liveUpdatesWorking();
  poll.stopWatch = useLiveStatusStore.subscribe((status) => {
    const now = liveUpdatesWorking(status);
    if (working && !now) waitThenPoll();
    working = now;
  });
}

function stopPolling(): void {
  if (poll.timer !== undefined) clearTimeout(poll.timer);
  poll.timer = undefined;
  poll.stopWatch?.();
  poll.stopWatch = undefined;
}

/** Counts a reader of the running session in; the first starts the window's poll, the last stops it. */
function useActivePoll(): void {
  useEffect(() => {
    if (++poll.readers === 1) startPolling();
    return () => {
      if (--poll.readers === 0) stopPolling();
    };
  }, []);
}

/** The running session, polled while signed in. */
export function useActiveSession() {
  const token = useAuthStore((s) => s.token);
  ensureSessionDefaults();
  useActivePoll();
  return useQuery(
    {
      ...activeQuery(),
      enabled: !!token,
      refetchOnWindowFocus: "always",
    },
    timerDeps().qc,
  );
}

const cacheOnly = <T>(key: readonly unknown[]) => ({
  queryKey: key,
  queryFn: () => (timerDeps().qc.getQueryData<T | null>(key) ?? null) as T | null,
  staleTime: Infinity,
  gcTime: Infinity,
});

/** The held session of the run, as the cache holds it. */
export function useHeldSession(): Session | null {
  ensureSessionDefaults();
  return useQuery(cacheOnly<Session>(heldSessionKey), timerDeps().qc).data ?? null;
}

/** The standalone break, as the cache holds it. */
export function useSessionBreak(): Break | null {
  ensureSessionDefaults();
  return useQuery(cacheOnly<Break>(sessionBreakKey), timerDeps().qc).data ?? null;
}

export { receiveActiveState } from "./chain.ts";
