// Cache keys of the running session, and the keys of other families the timer refreshes.
import type { QueryKey } from "@tanstack/react-query";
import { queryKeys } from "../core/cache/queryKeys.ts";

/** The running `Session` or null. */
export const activeSessionKey = ["session", "active"] as const;
/** The standalone `Break` or null. */
export const sessionBreakKey = ["session", "break"] as const;
/** The held (parked) `Session` of the run, or null. */
export const heldSessionKey = ["session", "held"] as const;

type Id = number | string | null | undefined;
type TableId = Parameters<typeof queryKeys.taskTime>[0];

// Sessions without a task carry null ids; their keys simply match nothing.
const id = (value: Id) => value as TableId;

export const refreshKeys = {
  sessions: ["sessions"] as QueryKey,
  todaySessions: (date: string): QueryKey => ["sessions", "today", date],
  taskTime: (connectionId: Id, boardId: Id, taskId: Id): QueryKey => queryKeys.taskTime(id(connectionId), id(boardId), id(taskId)),
  tasks: (connectionId: Id, boardId: Id): QueryKey => queryKeys.tasks(id(connectionId), id(boardId)),
  doing: queryKeys.doing as QueryKey,
  jobs: ["job"] as QueryKey,
  boards: queryKeys.boards as QueryKey,
  presence: ["presence"] as QueryKey,
} as const;
