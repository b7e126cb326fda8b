// What the board operations reach outside themselves: the hub, the cache and the clock (replaceable
// in tests), and the registration points through which queues and sprints hook in, so that this
// folder never imports them.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../core/cache/queryClient.ts";
import { linkSet } from "../core/links/index.ts";
import { getHub, type HubClient } from "../core/hub/index.ts";
import type { HubCore } from "../core/hub/transport.ts";
import type { Session, Task } from "../core/hub/records.ts";
import type { CardRef } from "./model/index.ts";

export type BoardHub = Pick<HubClient, "createTask" | "updateTask" | "completeTask" | "task" | "tasks" | "job" | "failedWrites" | "discardWrite"> & {
  core: Pick<HubCore, "request">;
};

export interface BoardDeps {
  hub: () => BoardHub;
  qc: QueryClient;
  now: () => number;
}

export const boardDeps = linkSet<BoardDeps>({ hub: () => getHub(), qc: queryClient, now: () => Date.now() });

export interface BoardLinks {
  /** Takes the card off the sprint and the shared queues; true when it came from a shared queue. */
  dropFromSharedQueues: (ref: CardRef) => Promise<boolean> | boolean;
  /** The running card changed column: the queue leaves it be. */
  ignoreForQueue: (ref: CardRef) => void;
  /** Whether the user's queue holds a card. */
  queueHasCards: () => boolean;
  /** Starts the first card of the user's queue. */
  startQueueHead: () => void | Promise<void>;
  /** Resolves false when the user cancels saving the task tray's unsaved edits. */
  askToSaveChanges: (task: Task, why: "complete") => Promise<boolean> | boolean;
  /** What completing the running task does to its timer, told in the completion question. */
  putBackNote: (running: Session) => string | null;
}

/** What each link does until its owner registers it: nothing, no queue, no unsaved edits. */
export const boardLinks = linkSet<BoardLinks>({
  dropFromSharedQueues: () => false,
  ignoreForQueue: () => undefined,
  queueHasCards: () => false,
  startQueueHead: () => undefined,
  askToSaveChanges: () => true,
  putBackNote: () => null,
});
