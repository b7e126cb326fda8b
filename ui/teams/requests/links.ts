// What the requests reach outside themselves: the hub, the cache, the system notification, the
// window kind and local storage (replaceable in tests).
import type { QueryClient } from "@tanstack/react-query";
import { isTeamWindow, isMiniWindow, isQuickWindow, notify } from "../../core/bridge/index.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { linkSet } from "../../core/links/index.ts";
import { getHub, type HubClient } from "../../core/hub/index.ts";

export type RequestHub = Pick<HubClient, "taskRequests" | "sendTaskRequest" | "editQueue" | "answerTaskRequest" | "withdrawTaskRequest" | "skipQueueItem">;

export interface RequestDeps {
  hub: () => RequestHub;
  qc: QueryClient;
  notify: (title: string, body: string) => void;
  /** Only the main window announces requests and marks them seen. */
  isMainWindow: () => boolean;
  storage: () => Pick<Storage, "getItem" | "setItem"> | null;
}

const browserStorage = () => {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
};

export const requestDeps = linkSet<RequestDeps>({
  hub: () => getHub(),
  qc: queryClient,
  notify: (title, body) => void notify(title, body),
  isMainWindow: () => !isTeamWindow && !isQuickWindow && !isMiniWindow,
  storage: browserStorage,
});
