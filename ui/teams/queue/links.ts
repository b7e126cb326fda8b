// What the queue reaches outside itself: the hub, the cache, the clock and the timer (replaceable in
// tests), the links and slots of parts that own sprints, shared queues and followed columns (answering
// "none" and drawing nothing until they register), and the window's own memory of ignored and pinned
// cards.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { linkSet, slotSet } from "../../core/links/index.ts";
import { getHub, type HubClient } from "../../core/hub/index.ts";
import type { Board, Session, Task } from "../../core/hub/records.ts";
import { cachedActiveSession, startTimer, stopAndStart, switchSessionTask, type StartInput } from "../../sessions/index.ts";
import type { QueueItem } from "./rules.ts";

export type QueueHub = Pick<HubClient, "queueWithRun" | "setQueue" | "setQueueRun">;

export interface QueueDeps {
  hub: () => QueueHub;
  qc: QueryClient;
  now: () => number;
  running: () => Session | null;
  startTimer: (input: StartInput) => Promise<boolean>;
  stopAndStart: (input: StartInput) => Promise<boolean>;
  /** Moves the running rhythm to another task in the same block. */
  switchTask: (input: StartInput) => Promise<boolean>;
}

export const queueDeps = linkSet<QueueDeps>({
  hub: () => getHub(),
  qc: queryClient,
  now: () => Date.now(),
  running: () => cachedActiveSession(),
  startTimer,
  stopAndStart,
  switchTask: switchSessionTask,
});

type CardIds = { connection_id: string | number; board_id: string; task_id: string };

/** Parts of other subsystems the queue consults; each answers "none" until its owner registers it. */
export interface QueueLinks {
  /** The sprint's card on, when a sprint runs. */
  sprintCardOn: () => CardIds | null;
  /** Whether a sprint runs. */
  sprintRunning: () => boolean;
  /** Moves the sprint on (skipping the card on). */
  advanceSprint: (options: { skip: boolean }) => Promise<void> | void;
  /** Marks a card out of its followed column, so the column does not bring it back. */
  markOut: (card: CardIds) => void;
  /** Takes the out mark off. */
  unmarkOut: (card: CardIds) => void;
  /** Whether the user follows any column. */
  following: () => boolean;
  /** Follows the open columns of a board (board page). */
  followOpenColumns: (boardKey: string) => void;
  /** The starting of a card with the task's own allotment and mode (the start UI's `startCard`). */
  startCard: ((card: QueueItem, task: Task | null) => Promise<boolean>) | null;
  /** How many cards the sprint holds. */
  sprintCards: () => number;
  /** Whether the sprint window is open. */
  sprintWindowOpen: () => boolean;
  /** Opens (true) or closes the sprint window. */
  showSprintWindow: (open: boolean) => void;
  /** While the running task is a shared queue's item: takes that queue's next and answers true. */
  takeSharedNext: () => boolean;
  /** Follows the column just queued (`*open` for every open column), leaving the first task out of its out marks. */
  followAfterQueueing: (board: Board, columnId: string | null, firstTaskId: string | null) => void;
  /** The line about arrivals held back by a full queue, or null. */
  useHeldNote: () => string | null;
  /**
   * Lines up an inbox column: the conversations waiting on a reply, and whether the user pressed
   * "Start when ready" (the queue then starts by itself); null when cancelled.
   */
  checkReplies: ((board: Board, tasks: readonly Task[]) => Promise<{ waiting: Task[]; startWhenReady: boolean } | null>) | null;
  /** The shared queues with new items ("<n> new in your queue"). */
  sharedNew: () => NewInQueue[];
}

/** A queue with new items, as the header's note offers it. */
export type NewInQueue = { name: string; count: number; open: () => void };

export const queueLinks = linkSet<QueueLinks>({
  sprintCardOn: () => null,
  sprintRunning: () => false,
  advanceSprint: () => undefined,
  markOut: () => undefined,
  unmarkOut: () => undefined,
  following: () => false,
  followOpenColumns: () => undefined,
  startCard: null,
  sprintCards: () => 0,
  sprintWindowOpen: () => false,
  showSprintWindow: () => undefined,
  takeSharedNext: () => false,
  followAfterQueueing: () => undefined,
  useHeldNote: () => null,
  checkReplies: null,
  sharedNew: () => [],
});

/** Where the parts that own followed columns draw in the queue window. */
export interface QueueSlotProps {
  /** The queue window's part about followed columns. */
  followSection: { queue: QueueItem[] };
}

export const queueSlots = slotSet<QueueSlotProps>();

// ---- the window's memory (not stored) --------------------------------------------------------

const memory = {
  /** Cards the user said should not come round again in this window's life. */
  ignored: new Set<string>(),
  /** A card just put back at the front. */
  pinned: null as string | null,
  /** A queue start is under way. */
  starting: false,
};

export const queueMemory = memory;

/** Forgets the ignored and pinned cards and the start flag (tests, account change). */
export function resetQueueMemory(): void {
  memory.ignored.clear();
  memory.pinned = null;
  memory.starting = false;
}
