// Shared queue hooks: the space's queues (and every space's), the queue being worked, the default
// queue of the space, and the watch on the work queue and the receipt.
import { useQueries, useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { SharedQueue, SharedQueueItem, Thread } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useLiveUpdatesWorking } from "../../core/stores/liveStatusStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useCurrentSpace, useWorkspaces } from "../../core/spaces/hooks.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { useActiveSession, useSessionsStore } from "../../sessions/index.ts";
import { sharedDeps, sharedMemory } from "./links.ts";
import { defaultSharedQueue, putBackSharedItem, setSharedWorkQueue } from "./operations.ts";
import { followsOf, openSharedItems, sameSharedCard } from "./rules.ts";
import { sharedTexts as t } from "./texts.ts";

const SECOND = 1000;

/** How often the queues are read again: slower while live updates work, slowest when nothing follows a column. */
export function sharedQueuesInterval(queues: readonly SharedQueue[] | undefined, liveWorking: boolean): number {
  if (!liveWorking) return 30 * SECOND;
  const following = (queues ?? []).some((q) => followsOf(q).some((f) => f.following));
  return following ? 60 * SECOND : 5 * 60 * SECOND;
}

function queuesQuery(workspaceId: number | null, signedIn: boolean, liveWorking: boolean) {
  return {
    queryKey: queryKeys.sharedQueues(workspaceId ?? 0),
    queryFn: () => sharedDeps().hub().sharedQueues(workspaceId!),
    enabled: signedIn && workspaceId !== null,
    staleTime: 30 * SECOND,
    // The interval reads the latest answer, so a follow switched on or off takes effect without a new key.
    refetchInterval: (query: { state: { data?: SharedQueue[] } }) => sharedQueuesInterval(query.state.data, liveWorking),
  };
}

export function useSharedQueues(workspaceId: number | null) {
  const signedIn = useAuthStore((s) => !!s.token);
  const live = useLiveUpdatesWorking();
  return useQuery(queuesQuery(workspaceId, signedIn, live));
}

/** The queues of every space of the user, items flattened. */
export function useAllSharedQueues(): { queues: SharedQueue[]; loading: boolean } {
  const signedIn = useAuthStore((s) => !!s.token);
  const live = useLiveUpdatesWorking();
  const spaces = useWorkspaces().data ?? [];
  const results = useQueries({ queries: spaces.map((w) => queuesQuery(w.id, signedIn, live)) });
  return { queues: results.flatMap((r) => r.data ?? []), loading: results.some((r) => r.isPending) };
}

export const useUserId = (): number | null => {
  const id = useAuthStore((s) => s.user?.id);
  return typeof id === "number" ? id : null;
};

const runningCardOf = (s: { task_id: string | null; board_id: string | null } | null | undefined) =>
  s && s.task_id !== null && s.board_id !== null ? { board_id: s.board_id, task_id: s.task_id } : null;

/** The work queue when its item runs; else an auto queue where the running task is taken by the user; else null. */
export function useWorkedSharedQueue(): SharedQueue | null {
  const work = useUiStore((s) => s.sharedWork);
  const running = runningCardOf(useActiveSession().data ?? null);
  const userId = useUserId();
  const { queues } = useAllSharedQueues();
  if (!running) return null;
  if (work?.item && sameSharedCard(work.item, running)) return queues.find((q) => q.id === work.queue_id) ?? null;
  return queues.find((q) => q.auto && q.items.some((i) => i.taken_by?.id === userId && sameSharedCard(i, running))) ?? null;
}

/** Main window: in a team space, a work queue is chosen when none of this space is. */
export function useSharedWorkDefault(): void {
  const space = useCurrentSpace();
  const workspaceId = space.kind === "team" ? space.workspace.id : null;
  const queues = useSharedQueues(workspaceId).data;
  const work = useUiStore((s) => s.sharedWork);
  const userId = useUserId();
  useEffect(() => {
    if (!queues || workspaceId === null || work?.item) return;
    if (work && work.workspace_id === workspaceId && queues.some((q) => q.id === work.queue_id)) return;
    const pick = defaultSharedQueue(queues, userId, sharedDeps().now());
    if (pick && pick.id !== work?.queue_id) setSharedWorkQueue(pick);
  }, [queues, workspaceId, work, userId]);
}

/**
 * Main window: the work queue gone from a fresh list clears the work; its waiting count falling to
 * nothing says so; a receipt of the work item, while it no longer runs, asks to put it back or keep it.
 */
export function useSharedWorkReceipt(): void {
  const work = useUiStore((s) => s.sharedWork);
  const query = useSharedQueues(work?.workspace_id ?? null);
  const userId = useUserId();
  const lastWaiting = useRef<{ queue: number; n: number } | null>(null);
  useEffect(() => {
    if (!work || !query.data || query.isFetching || query.isPlaceholderData) return;
    const queue = query.data.find((q) => q.id === work.queue_id);
    if (!queue) {
      useUiStore.getState().setSharedWork(null);
      lastWaiting.current = null;
      return;
    }
    const n = openSharedItems(queue, userId, sharedDeps().now()).length;
    const last = lastWaiting.current;
    if (last && last.queue === queue.id && last.n > 0 && n === 0) showToast("info", t.nothingLeft(queue.name));
    lastWaiting.current = { queue: queue.id, n };
  }, [work, query.data, query.isFetching, query.isPlaceholderData, userId]);

  const receipt = useSessionsStore((s) => s.receipt);
  const asked = useRef<number | null>(null);
  const running = runningCardOf(useActiveSession().data ?? null);
  useEffect(() => {
    const session = receipt?.session;
    if (!session || asked.current === session.id) return;
    asked.current = session.id;
    const w = useUiStore.getState().sharedWork;
    const item = w?.item;
    const card = runningCardOf(session);
    if (!w || !item || !card || !sameSharedCard(item, card) || sharedMemory.taking) return;
    if (running && sameSharedCard(running, item)) return;
    const queue = { id: w.queue_id, workspace_id: w.workspace_id, name: w.queue_name };
    ask({
      title: t.putBackTitle(w.queue_name),
      body: t.putBackBody(item.task_title ?? "", w.queue_name),
      confirmLabel: t.putItBack,
      onConfirm: () => void putBackSharedItem(queue, item),
      other: { label: t.keepIt, onPick: () => undefined },
    });
  }, [receipt, running]);
}

/**
 * The conversation behind a Missive item (nothing for other items or without a connection), read
 * into the cache entry the task tray reads it from.
 */
export function useItemConversation(item: Pick<SharedQueueItem, "provider" | "connection_id" | "board_id" | "task_id"> | null) {
  const enabled = !!item && item.provider === "missive" && item.connection_id !== null && item.connection_id !== undefined;
  return useQuery({
    queryKey: ["thread", String(item?.connection_id ?? ""), String(item?.board_id ?? ""), String(item?.task_id ?? "")],
    queryFn: (): Promise<Thread | null> => sharedDeps().hub().thread(String(item!.connection_id), item!.board_id, item!.task_id),
    enabled,
    staleTime: 30 * SECOND,
  });
}
