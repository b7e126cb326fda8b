// Every family of routes. A new family is one file here and one line below.
import type { Router } from "../core/router.ts";
import { accountRoutes } from "./account.ts";
import { apiTokenRoutes } from "./apiTokens.ts";
import { billingRoutes } from "./billing.ts";
import { boardFamilies } from "./boards.ts";
import { bootRoutes } from "./boot.ts";
import { connectionRoutes, missiveRoutes } from "./connections.ts";
import { jobRoutes } from "./jobs.ts";
import { presetRoutes } from "./presets.ts";
import { notificationRoutes } from "./notifications.ts";
import { queueRoutes } from "./queue.ts";
import { requestRoutes } from "./requests.ts";
import { spaceRoutes } from "./spaces.ts";
import { sessionRoutes } from "./sessions.ts";
import { sharedQueueRoutes } from "./sharedQueues.ts";
import { statsRoutes } from "./stats.ts";
import { dashboardRoutes } from "./dashboards.ts";
import { timeRoutes } from "./time.ts";
import { updateRoutes } from "./updates.ts";
import { taskTalkRoutes } from "./taskTalk.ts";

export const routeFamilies: Array<(router: Router) => void> = [accountRoutes, apiTokenRoutes, billingRoutes, bootRoutes, connectionRoutes, missiveRoutes, jobRoutes, notificationRoutes, presetRoutes, queueRoutes, requestRoutes, sharedQueueRoutes, spaceRoutes, sessionRoutes, statsRoutes, dashboardRoutes, timeRoutes, updateRoutes, taskTalkRoutes, ...boardFamilies];
