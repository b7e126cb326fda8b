// Cache keys of the running session, and the keys of other families the timer refreshes.
import type { QueryKey } from "@tanstack/react-query";

/** The running `Session` or null. */
export const activeSessionKey = ["session", "active"] as const;
/** The standalone `Break` or null. */
export const sessionBreakKey = ["session", "break"] as const;
/** The held (parked) `Session` of the run, or null. */
export const heldSessionKey = ["session", "held"] as const;

type Id = number | string | null | undefined;

// The frame's key table names these too; they are spelled out here so that the timer only
// depends on their shape.
export const refreshKeys = {
  sessions: ["sessions"] as QueryKey,
  runSessions: (runId: Id): QueryKey => ["sessions", "run", runId],
  todaySessions: (date: string): QueryKey => ["sessions", "today", date],
  taskTime: (connectionId: Id, boardId: Id, taskId: Id): QueryKey => ["taskTime", connectionId, boardId, taskId],
  tasks: (connectionId: Id, boardId: Id): QueryKey => ["tasks", connectionId, boardId],
  doing: ["tasks", "doing"] as QueryKey,
  jobs: ["job"] as QueryKey,
  boards: ["boards"] as QueryKey,
  presence: ["presence"] as QueryKey,
  me: ["me"] as QueryKey,
} as const;
