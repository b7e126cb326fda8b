// What the board operations reach outside themselves: the hub, the cache and the clock (replaceable
// in tests), and the registration points through which queues and sprints hook in, so that this
// folder never imports them.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../core/cache/queryClient.ts";
import { getHub, type HubClient } from "../core/hub/index.ts";
import type { HubCore } from "../core/hub/transport.ts";
import type { Session, Task } from "../core/hub/records.ts";
import type { CardRef } from "./model/index.ts";

export type BoardHub = Pick<
  HubClient,
  "createTask" | "updateTask" | "completeTask" | "task" | "tasks" | "job" | "failedWrites" | "discardWrite"
> & { core: Pick<HubCore, "request"> };

export interface BoardDeps {
  hub: () => BoardHub;
  qc: QueryClient;
  now: () => number;
}

const defaults: BoardDeps = { hub: () => getHub(), qc: queryClient, now: () => Date.now() };
let deps: BoardDeps = defaults;

export const boardDeps = (): BoardDeps => deps;

export function setBoardDeps(next: Partial<BoardDeps>): void {
  deps = { ...deps, ...next };
}

export function resetBoardDeps(): void {
  deps = defaults;
}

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
const emptyLinks: BoardLinks = {
  dropFromSharedQueues: () => false,
  ignoreForQueue: () => undefined,
  queueHasCards: () => false,
  startQueueHead: () => undefined,
  askToSaveChanges: () => true,
  putBackNote: () => null,
};
let links: BoardLinks = { ...emptyLinks };

export const boardLinks = (): BoardLinks => links;

/** Installs one or more links; null puts a link back to its resting behaviour. */
export function setBoardLinks(next: { [K in keyof BoardLinks]?: BoardLinks[K] | null }): void {
  const merged = { ...links } as Record<string, unknown>;
  for (const [key, value] of Object.entries(next)) merged[key] = value ?? emptyLinks[key as keyof BoardLinks];
  links = merged as unknown as BoardLinks;
}

export function resetBoardLinks(): void {
  links = { ...emptyLinks };
}
