// Requests in the cache: the inbox and sent lists of a space, the live events, announcing, and the
// hooks the Focus screen and the board read.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { onLiveEvent, type LivePresenceRow } from "../../core/realtime/links.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useLiveUpdatesWorking } from "../../core/stores/liveStatusStore.ts";
import { useWorkspace } from "../../core/spaces/hooks.ts";
import { requestDeps } from "./links.ts";
import { activeRequest, inboxOpen, inboxRequests, noticeOf, readSeen, recordSeen, shouldAnnounce, withRequest, type TaskRequest } from "./model.ts";

export type Box = "inbox" | "sent";
export const SEEN_KEY = "vantle.requestsSeen";
/** Announced ids the seen list dropped while their requests were still open. */
export const SEEN_OPEN_KEY = "vantle.requestsSeenOpen";

export const requestPolling = { staleMs: 10_000, everyMs: 20_000, liveMs: 300_000, afterFailureMs: 60_000 } as const;

const userId = () => {
  const user = useAuthStore.getState().user;
  return user ? Number(user.id) : null;
};

/**
 * A space's inbox or sent list. Polled every 20 s (5 minutes while live updates work), in the
 * background too. After a failed read it keeps trying, once a minute, so polling picks up again by
 * itself when the hub comes back.
 */
export function useRequests(workspaceId: number | null, box: Box) {
  const live = useLiveUpdatesWorking();
  const signedIn = useAuthStore((s) => s.token !== null);
  return useQuery<TaskRequest[]>(
    {
      queryKey: workspaceId === null ? ["requests", "none", box] : queryKeys.requests(workspaceId, box),
      queryFn: async () => {
        const list = await requestDeps()
          .hub()
          .taskRequests(workspaceId as number, box);
        const clean = Array.isArray(list) ? list.filter(isRequest) : [];
        if (box === "inbox") announceAll(clean);
        return clean;
      },
      enabled: signedIn && workspaceId !== null,
      staleTime: requestPolling.staleMs,
      refetchInterval: (query) => (query.state.status === "error" ? requestPolling.afterFailureMs : live ? requestPolling.liveMs : requestPolling.everyMs),
      refetchIntervalInBackground: true,
    },
    requestDeps().qc,
  );
}

function isRequest(value: unknown): value is TaskRequest {
  const r = value as TaskRequest | null;
  return !!r && typeof r === "object" && typeof r.id === "number" && !!r.from && !!r.to && typeof r.status === "string";
}

/** Puts a returned request into the cached list of its box (the inbox when it is for the user). */
export function putRequest(r: TaskRequest): void {
  const { qc } = requestDeps();
  const me = userId();
  if (r.to?.user_id === me) qc.setQueryData<TaskRequest[]>(queryKeys.requests(r.workspace_id, "inbox"), (old) => withRequest(old, r));
  if (r.from?.user_id === me) qc.setQueryData<TaskRequest[]>(queryKeys.requests(r.workspace_id, "sent"), (old) => withRequest(old, r));
}

export function invalidateRequests(workspaceId: number, box?: Box): void {
  const key = box ? queryKeys.requests(workspaceId, box) : ["requests", workspaceId];
  void requestDeps().qc.invalidateQueries({ queryKey: key });
}

/** "team.request": filed into the boxes it belongs to and announced. */
export function onRequestEvent(r: TaskRequest): void {
  if (!isRequest(r)) return;
  putRequest(r);
  announceRequest(r);
  invalidateRequests(r.workspace_id);
}

/** "team.presence": a sent request waiting on that member may have a new expected time. */
export function onPresenceForRequests(row: LivePresenceRow): void {
  const { qc } = requestDeps();
  const sent = qc.getQueryData<TaskRequest[]>(queryKeys.requests(row.workspace_id, "sent")) ?? [];
  if (sent.some((r) => r.to.user_id === row.user_id && (r.status === "deferred" || r.status === "active"))) {
    invalidateRequests(row.workspace_id, "sent");
  }
}

function openInboxIds(): Set<number> {
  const ids = new Set<number>();
  for (const query of requestDeps()
    .qc.getQueryCache()
    .findAll({ queryKey: ["requests"] })) {
    if (query.queryKey[2] !== "inbox") continue;
    for (const r of (query.state.data as TaskRequest[] | undefined) ?? []) if (inboxOpen(r)) ids.add(r.id);
  }
  return ids;
}

/**
 * Raises the system notification for a new open request to the user, once: its id goes into
 * "vantle.requestsSeen" first. Only the main window announces.
 */
export function announceRequest(r: TaskRequest, stillOpen: ReadonlySet<number> = openInboxIds()): boolean {
  const deps = requestDeps();
  if (!deps.isMainWindow()) return false;
  const storage = deps.storage();
  const read = (key: string) => {
    try {
      return readSeen(storage?.getItem(key) ?? null);
    } catch {
      return [];
    }
  };
  const seen = read(SEEN_KEY);
  const aside = read(SEEN_OPEN_KEY);
  if (!shouldAnnounce(r, userId(), seen, aside)) return false;
  const next = recordSeen(seen, aside, r.id, stillOpen);
  try {
    storage?.setItem(SEEN_KEY, JSON.stringify(next.seen));
    if (next.aside.length > 0 || aside.length > 0) storage?.setItem(SEEN_OPEN_KEY, JSON.stringify(next.aside));
  } catch {
    // A full or refused storage still lets the notice through.
  }
  const { title, body } = noticeOf(r);
  deps.notify(title, body);
  return true;
}

function announceAll(list: TaskRequest[]): void {
  const open = new Set([...openInboxIds(), ...list.filter(inboxOpen).map((r) => r.id)]);
  for (const r of [...list].reverse()) announceRequest(r, open);
}

/** The inbox requests open or deferred, oldest first, and the active request, of the current team space. */
export function useInboxRequests(): { requests: TaskRequest[]; active: TaskRequest | null; workspaceId: number | null } {
  const workspace = useWorkspace();
  const id = workspace?.id ?? null;
  const { data } = useRequests(id, "inbox");
  const list = data ?? [];
  return { requests: inboxRequests(list), active: activeRequest(list), workspaceId: id };
}

/** How many requests wait for the user: the open and deferred ones of the inbox, and an active queue. */
export function useRequestsWaitingCount(): number {
  const { requests, active } = useInboxRequests();
  return requests.length + (active !== null ? 1 : 0);
}

export function useHasRequests(): boolean {
  return useRequestsWaitingCount() > 0;
}

/** Main window: the live request and presence events file, refresh and announce requests. */
export function useInboxNotices(): void {
  useInboxRequests();
  useEffect(() => {
    const offRequest = onLiveEvent("request", onRequestEvent);
    const offPresence = onLiveEvent("presence", onPresenceForRequests);
    return () => {
      offRequest();
      offPresence();
    };
  }, []);
}
