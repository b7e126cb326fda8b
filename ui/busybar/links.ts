// What the bar reaches outside its own area without importing it: the sprint and the shared queues
// (filled by the teams area when it registers them; until then there is no sprint and no shared
// queue), and the clock, replaceable in tests.
import type { SharedQueue, SharedQueueItem, SprintCard } from "../core/hub/records.ts";
import { linkSet } from "../core/links/index.ts";

export interface BarLinks {
  /** The sprint card that is on, or null when no sprint runs. */
  currentSprintCard: () => SprintCard | null;
  /** The running sprint's cards, in order. */
  sprintCards: () => readonly SprintCard[];
  startSprintCard: (card: SprintCard) => Promise<unknown> | unknown;
  advanceSprint: () => Promise<unknown> | unknown;
  /** The shared queue the running task was taken from, or null. */
  activeSharedQueue: () => SharedQueue | null;
  /** The items of a shared queue still open to take. */
  openSharedItems: (queue: SharedQueue) => readonly SharedQueueItem[];
  /** Takes the next open item of the queue, or the one given. */
  takeSharedItem: (queue: SharedQueue, options?: { itemId?: number }) => Promise<unknown> | unknown;
  now: () => number;
}

export const barLinks = linkSet<BarLinks>({
  currentSprintCard: () => null,
  sprintCards: () => [],
  startSprintCard: () => undefined,
  advanceSprint: () => undefined,
  activeSharedQueue: () => null,
  openSharedItems: () => [],
  takeSharedItem: () => undefined,
  now: () => Date.now(),
});
