// What the Stats screen reaches outside itself: the hub and the clock, swapped in tests.
import { getHub } from "../core/hub/index.ts";

type StatsHub = Pick<
  ReturnType<typeof getHub>,
  "week" | "stats" | "sessions" | "updateSettings" | "report" | "dashboards" | "createDashboard" | "updateDashboard" | "deleteDashboard"
>;

const real = { hub: (): StatsHub => getHub(), now: (): number => Date.now() };
let deps = { ...real };

export const statsDeps = () => deps;
export function setStatsDeps(next: Partial<typeof real>): void {
  deps = { ...deps, ...next };
}
export function resetStatsDeps(): void {
  deps = { ...real };
}
export type { StatsHub };
