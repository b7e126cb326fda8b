// What the Stats screen reaches outside itself: the hub and the clock, swapped in tests.
import { getHub } from "../core/hub/index.ts";
import { linkSet } from "../core/links/index.ts";

type StatsHub = Pick<
  ReturnType<typeof getHub>,
  "week" | "stats" | "sessions" | "updateSettings" | "report" | "dashboards" | "createDashboard" | "updateDashboard" | "deleteDashboard"
>;

export const statsDeps = linkSet({ hub: (): StatsHub => getHub(), now: (): number => Date.now() });
export type { StatsHub };
