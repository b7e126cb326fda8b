// What the receipt and the billing screens reach outside themselves: the hub and the cache
// (replaceable in tests), and the registration point through which queues hear of a closed task.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../core/cache/queryClient.ts";
import { linkSet } from "../core/links/index.ts";
import { getHub, type HubClient } from "../core/hub/index.ts";

export type LedgerHub = Pick<
  HubClient,
  | "updateSession"
  | "discardSession"
  | "sendToBilling"
  | "completeTask"
  | "billingClients"
  | "linkBoard"
  | "unlinkBoard"
  | "updateSettings"
  | "sessions"
  | "timeRollups"
  | "searchTasks"
>;

export interface LedgerDeps {
  hub: () => LedgerHub;
  qc: QueryClient;
  /** After the receipt closed a task: takes it out of the sprint and the shared queues. */
  taskClosed: (task: { connection_id: string; board_id: string; task_id: string; provider: string | null }) => Promise<unknown> | unknown;
}

export const ledgerDeps = linkSet<LedgerDeps>({ hub: () => getHub(), qc: queryClient, taskClosed: () => undefined });
