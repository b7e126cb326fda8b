// The reads the frame itself waits on: me, the boards, the running session, the queue and the
// sprint. The screens of each family own their hooks; the gate only needs the queries to exist.
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { getHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { liveUpdatesWorking } from "../../core/stores/liveStatusStore.ts";

export { activeSessionKey, heldSessionKey, sessionBreakKey } from "../../sessions/index.ts";
export const myQueueKey = ["myQueue"] as const;
export const sprintKey = ["sprint"] as const;

export function useSignedIn(): boolean {
  return useAuthStore((s) => s.token !== null);
}

// The shared hooks of the cache: the frame reads the same queries as every screen.
export { useBoards, useMe } from "../../core/cache/hooks.ts";

/** The running session as the timer reads and polls it. */
export { useActiveSession as useActiveSessionQuery, useSessionBreak } from "../../sessions/index.ts";

export function useMyQueueQuery() {
  const signedIn = useSignedIn();
  return useQuery({ queryKey: myQueueKey, queryFn: () => getHub().queue(), enabled: signedIn });
}

/** The sprint, read the way its owner registered with `setQueryDefaults` (else straight from the hub). */
export function useSprintQuery() {
  const signedIn = useSignedIn();
  const registered = queryClient.getQueryDefaults(sprintKey).queryFn !== undefined;
  return useQuery({ queryKey: sprintKey, enabled: signedIn, ...(registered ? {} : { queryFn: () => getHub().sprint() }) });
}

export { liveUpdatesWorking };
