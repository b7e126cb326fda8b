// The reads the frame itself waits on: me, the boards, the running session, the queue and the
// sprint. The screens of each family own their hooks; the gate only needs the queries to exist.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../cache/queryKeys.ts";
import { queryClient } from "../cache/queryClient.ts";
import { getHub } from "../hub/session.ts";
import type { ActiveState, Board, Session } from "../hub/records.ts";
import { useAuthStore } from "../stores/authStore.ts";
import { liveUpdatesWorking, useLiveUpdatesWorking } from "../stores/liveStatusStore.ts";

export const activeSessionKey = ["session", "active"] as const;
export const sessionBreakKey = ["session", "break"] as const;
export const heldSessionKey = ["session", "held"] as const;
export const myQueueKey = ["myQueue"] as const;
export const sprintKey = ["sprint"] as const;

export function useSignedIn(): boolean {
  return useAuthStore((s) => s.token !== null);
}

// The shared hooks of the cache: the frame reads the same queries as every screen.
export { useBoards, useMe } from "../cache/hooks.ts";

/** Writes the three parts of the running state into their cache entries. */
export function storeActiveState(qc: QueryClient, state: ActiveState): void {
  qc.setQueryData(sessionBreakKey, state.break ?? null);
  qc.setQueryData(heldSessionKey, state.held ?? null);
}

export function useActiveSessionQuery() {
  const signedIn = useSignedIn();
  const live = useLiveUpdatesWorking();
  return useQuery<Session | null>({
    queryKey: activeSessionKey,
    queryFn: async () => {
      const state = await getHub().activeState();
      storeActiveState(queryClient, state);
      return state.session ?? null;
    },
    enabled: signedIn,
    refetchInterval: live ? 60_000 : 10_000,
  });
}

export function useMyQueueQuery() {
  const signedIn = useSignedIn();
  return useQuery({ queryKey: myQueueKey, queryFn: () => getHub().queue(), enabled: signedIn });
}

export function useSprintQuery() {
  const signedIn = useSignedIn();
  return useQuery({ queryKey: sprintKey, queryFn: () => getHub().sprint(), enabled: signedIn });
}

export function cachedBoards(qc: QueryClient = queryClient): Board[] | undefined {
  return qc.getQueryData<Board[]>(queryKeys.boards);
}

export { liveUpdatesWorking };
