// What shared queues reach outside themselves (replaceable in tests): the hub, the cache, the clock,
// the signed-in user, the timer and the card start, and the sprint's done mark once the sprint
// registers it; and the window's memory of put-back items, dismissals and a take under way.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { linkSet } from "../../core/links/index.ts";
import { getHub, type HubClient } from "../../core/hub/index.ts";
import type { Board, Session, Task } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { cachedActiveSession, startTimer, stopAndStart, type StartInput } from "../../sessions/index.ts";
import { startCard } from "../../sessions/start/index.ts";
import { checkReplies } from "../follow/index.ts";

export type SharedHub = Pick<
  HubClient,
  | "sharedQueues"
  | "createSharedQueue"
  | "updateSharedQueue"
  | "checkSharedQueue"
  | "deleteSharedQueue"
  | "addToSharedQueue"
  | "takeFromSharedQueue"
  | "putBackSharedItem"
  | "removeSharedItem"
  | "thread"
>;

type CardRef = { connection_id: string | number; board_id: string; task_id: string; board_name?: string | null; task_title?: string | null };

export interface SharedDeps {
  hub: () => SharedHub;
  qc: QueryClient;
  now: () => number;
  userId: () => number | null;
  running: () => Session | null;
  /** Starts a card with the task's own allotment and mode (a running rhythm carries on). */
  startCard: (card: CardRef) => Promise<boolean>;
  startTimer: (input: StartInput) => Promise<boolean>;
  stopAndStart: (input: StartInput) => Promise<boolean>;
  /**
   * Lines up an inbox column's conversations (the lining-up dialog shows the progress): answers the
   * ids of those waiting on the user, or null when cancelled or overtaken.
   */
  checkReplies: (board: Pick<Board, "connection_id" | "id" | "name">, taskIds: readonly string[]) => Promise<string[] | null>;
  /** Marks the task's sprint card done (filled by the sprint). */
  markSprintCardDone: (task: { board_id: string; task_id: string; connection_id: string | number }) => Promise<unknown> | void;
}

export const sharedDeps = linkSet<SharedDeps>({
  hub: () => getHub(),
  qc: queryClient,
  now: () => Date.now(),
  userId: () => {
    const id = useAuthStore.getState().user?.id;
    return typeof id === "number" ? id : id === undefined || id === null ? null : Number(id);
  },
  running: () => cachedActiveSession(),
  startCard: (card) => startCard(card, null, cachedActiveSession()),
  startTimer: (input) => startTimer(input),
  stopAndStart: (input) => stopAndStart(input),
  checkReplies: async (board, taskIds) => {
    // The check reads only the ids of the tasks.
    const waiting = await checkReplies(
      board,
      taskIds.map((id) => ({ id }) as Task),
      true,
    );
    return waiting && waiting.map((task) => String(task.id));
  },
  markSprintCardDone: () => undefined,
});

/** The window's memory of shared queues (not stored). */
export const sharedMemory = {
  /** Per queue: items the user put back while moving on (passed over when preferring the next). */
  putBack: new Map<number, Set<number>>(),
  /** Per queue: how many waited when the user dismissed it from the panel. */
  dismissed: new Map<number, number>(),
  /** A take is under way. */
  taking: false,
};

export const putBackOf = (queueId: number): Set<number> => sharedMemory.putBack.get(queueId) ?? new Set();

export function resetSharedMemory(): void {
  sharedMemory.putBack.clear();
  sharedMemory.dismissed.clear();
  sharedMemory.taking = false;
}
