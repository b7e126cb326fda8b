// What the BUSY Bar's badge, keys and dial reach of the sprint and the shared queues.
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { SharedQueue } from "../core/hub/records.ts";
import { barLinks } from "./links.ts";
import { activeSharedQueue, openSharedItems, sharedDeps, takeSharedItem } from "../teams/shared/index.ts";
import { advanceSprint, currentSprintCard, startSprintCard, useSprintStore } from "../teams/sprint/index.ts";

/** The shared queue the running task came from, as the cache holds it. */
export function activeSharedQueueRecord(): SharedQueue | null {
  const active = activeSharedQueue();
  if (!active) return null;
  const queues = sharedDeps().qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(active.workspace_id));
  return queues?.find((q) => q.id === active.id) ?? null;
}

export function installBarLinks(): void {
  barLinks.set({
    currentSprintCard: () => currentSprintCard(),
    sprintCards: () => useSprintStore.getState().cards,
    startSprintCard: (card) => startSprintCard(card),
    advanceSprint: () => advanceSprint(false),
    activeSharedQueue: activeSharedQueueRecord,
    openSharedItems: (queue) => openSharedItems(queue, sharedDeps().userId(), sharedDeps().now()),
    takeSharedItem: (queue, options) => takeSharedItem(queue, { itemId: options?.itemId ?? null }),
  });
}
