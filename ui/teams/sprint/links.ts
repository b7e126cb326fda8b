// What the sprint reaches outside itself: the hub, the cache, the clock, the timer operations and
// the user's queue (replaceable in tests).
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { linkSet } from "../../core/links/index.ts";
import { getHub, type HubClient } from "../../core/hub/index.ts";
import type { Session } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { accountKey } from "../../core/stores/account.ts";
import { cachedActiveSession, startTimer, stopAndStart, stopTimer, switchSessionTask, type StartInput, type StopOptions } from "../../sessions/index.ts";
import { hasStartMode, isDoneOnBoard, startCard } from "../../sessions/start/index.ts";
import { cachedMyQueue, saveQueue, type QueueItem } from "../queue/index.ts";

export type SprintHub = Pick<HubClient, "sprint" | "setSprint" | "sessions" | "takeFromSharedQueue" | "putBackSharedItem">;

type CardIds = { connection_id: string | number; board_id: string; task_id: string };

export interface SprintDeps {
  hub: () => SprintHub;
  qc: QueryClient;
  now: () => number;
  running: () => Session | null;
  startTimer: (input: StartInput) => Promise<boolean>;
  stopAndStart: (input: StartInput) => Promise<boolean>;
  /** Moves the running rhythm to another task in the same block. */
  switchTask: (input: StartInput) => Promise<boolean>;
  /** Whether the user picked a start mode on the start screen. */
  hasStartMode: () => boolean;
  /** Starts a card with the picked start mode, the task's own allotment left aside. */
  startWithPickedMode: (card: CardIds & { board_name: string; task_title: string }) => Promise<boolean>;
  stopTimer: (options: StopOptions) => Promise<void>;
  cachedQueue: () => QueueItem[];
  saveQueue: (next: readonly QueueItem[] | ((current: QueueItem[]) => readonly QueueItem[])) => Promise<boolean>;
  isDoneOnBoard: (card: CardIds) => boolean;
  /** The signed-in account's key, for the old locally kept sprint. */
  accountKey: () => string | null;
  storage: () => Storage | null;
}

export const sprintDeps = linkSet<SprintDeps>({
  hub: () => getHub(),
  qc: queryClient,
  now: () => Date.now(),
  running: () => cachedActiveSession(),
  startTimer,
  stopAndStart,
  switchTask: switchSessionTask,
  hasStartMode,
  startWithPickedMode: (card) => startCard(card, null, cachedActiveSession()),
  stopTimer,
  cachedQueue: cachedMyQueue,
  saveQueue,
  isDoneOnBoard,
  accountKey: () => accountKey(useAuthStore.getState()),
  storage: () => (typeof localStorage === "undefined" ? null : localStorage),
});
