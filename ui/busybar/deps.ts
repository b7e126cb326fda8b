// The operations the bar's keys and dial call, gathered so that a test can record them: the timer,
// the user's queue, completing the running task, and the hub reads the dial's browsing needs.
import type { QueryClient } from "@tanstack/react-query";
import { completeActiveTask } from "../boards/index.ts";
import { queryClient } from "../core/cache/queryClient.ts";
import { linkSet } from "../core/links/index.ts";
import type { Board, QueueItem } from "../core/hub/records.ts";
import { getHub } from "../core/hub/index.ts";
import type { Session } from "../sessions/model/index.ts";
import { cachedActiveSession, sendSessionEvent, stopTimer, switchSessionTask, toggleTimer } from "../sessions/index.ts";
import type { StartInput } from "../sessions/index.ts";
import { cachedMyQueue, saveQueue, startQueueHead } from "../teams/queue/index.ts";

export interface BarDeps {
  qc: QueryClient;
  boards: () => Promise<Board[]>;
  runSessions: (runId: string | number) => Promise<Session[]>;
  cachedActiveSession: () => Session | null;
  toggleTimer: () => Promise<unknown>;
  stopTimer: () => Promise<unknown>;
  sendSessionEvent: (kind: "break" | "overtime" | "label", reason?: string | null) => Promise<unknown>;
  switchSessionTask: (input: StartInput) => Promise<unknown>;
  cachedMyQueue: () => QueueItem[];
  saveQueue: (items: readonly QueueItem[]) => Promise<boolean>;
  startQueueHead: (options?: { requeue?: boolean }) => Promise<unknown>;
  completeActiveTask: (board: Board) => Promise<unknown>;
}

export const barDeps = linkSet<BarDeps>({
  qc: queryClient,
  boards: () => getHub().boards({ includeHidden: true }),
  runSessions: (runId) => getHub().runSessions(runId),
  cachedActiveSession: () => cachedActiveSession(),
  toggleTimer: () => toggleTimer(),
  stopTimer: () => stopTimer(),
  sendSessionEvent: (kind, reason = null) => sendSessionEvent(kind, reason),
  switchSessionTask: (input) => switchSessionTask(input),
  cachedMyQueue: () => cachedMyQueue(),
  saveQueue: (items) => saveQueue(items),
  startQueueHead: (options) => startQueueHead(options),
  completeActiveTask: (board) => completeActiveTask(board),
});
