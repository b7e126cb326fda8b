// Time rollups: the caller's worked time per day in a time zone, for the Ledger's tracked tree.
import { json } from "../http.ts";
import { invalid } from "../http.ts";
import type { Router } from "../router.ts";
import { dayRollups, statusesOf, zoneOf } from "../sessions.ts";

export function timeRoutes(router: Router): void {
  router.get("/api/me/time", ({ hub, caller, query }) => {
    const grain = query.grain ?? "day";
    if (grain !== "day") throw invalid({ grain: "Time is rolled up by day." });
    const by = query.by;
    if (by !== undefined && by !== "board") throw invalid({ by: "Time is grouped by board or not at all." });
    const zone = zoneOf(query.tz);
    const statuses = statusesOf(query.status ?? query["status[]"]);
    const buckets = dayRollups(hub, caller.userId, statuses.length > 0 ? statuses : ["tracked"], zone, by === "board");
    return json({ data: { grain: "day", tz: zone, buckets } });
  });
}
