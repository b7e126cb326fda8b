// Every family of routes, from the areas' `*Routes.ts` files: a new family is one line below.
import type { Router } from "./core/router.ts";
import { accountRoutes } from "./accounts/accountRoutes.ts";
import { apiTokenRoutes } from "./integrations/apiTokenRoutes.ts";
import { billingRoutes } from "./sessions/billingRoutes.ts";
import { boardFamilies } from "./boards/boardRoutes.ts";
import { providerRoutes } from "./integrations/providerRoutes.ts";
import { connectionRoutes, missiveRoutes } from "./integrations/connectionRoutes.ts";
import { jobRoutes } from "./jobs/jobRoutes.ts";
import { presetRoutes } from "./jobs/presetRoutes.ts";
import { notificationRoutes } from "./accounts/notificationRoutes.ts";
import { queueRoutes } from "./teams/queueRoutes.ts";
import { requestRoutes } from "./teams/requestRoutes.ts";
import { spaceRoutes } from "./spaces/spaceRoutes.ts";
import { teamRoutes } from "./teams/teamRoutes.ts";
import { sessionRoutes } from "./sessions/sessionRoutes.ts";
import { sharedQueueRoutes } from "./teams/sharedQueueRoutes.ts";
import { statsRoutes } from "./stats/statsRoutes.ts";
import { dashboardRoutes } from "./stats/dashboardRoutes.ts";
import { timeRoutes } from "./sessions/timeRoutes.ts";
import { updateRoutes } from "./releases/updateRoutes.ts";
import { taskTalkRoutes } from "./talk/taskTalkRoutes.ts";

export const routeFamilies: Array<(router: Router) => void> = [
  accountRoutes,
  apiTokenRoutes,
  billingRoutes,
  providerRoutes,
  connectionRoutes,
  missiveRoutes,
  jobRoutes,
  notificationRoutes,
  presetRoutes,
  queueRoutes,
  requestRoutes,
  sharedQueueRoutes,
  spaceRoutes,
  teamRoutes,
  sessionRoutes,
  statsRoutes,
  dashboardRoutes,
  timeRoutes,
  updateRoutes,
  taskTalkRoutes,
  ...boardFamilies,
];
