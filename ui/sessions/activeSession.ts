// Reading the running session, its held run and the standalone break from the hub, and keeping
// them fresh by polling.
import { useQuery } from "@tanstack/react-query";
import type { Break, Session } from "../core/hub/records.ts";
import { useAuthStore } from "../core/stores/authStore.ts";
import { liveUpdatesWorking } from "../core/stores/liveStatusStore.ts";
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

/** The running session, polled while signed in. */
export function useActiveSession() {
  const token = useAuthStore((s) => s.token);
  ensureSessionDefaults();
  return useQuery(
    {
      ...activeQuery(),
      enabled: !!token,
      refetchInterval: (query) => activePollInterval(query.state.data as Session | null | undefined),
      refetchIntervalInBackground: true,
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
