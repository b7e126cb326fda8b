// Time rollups: the caller's worked time per day in a time zone, for the Ledger's tracked tree, and
// a board token's view of the time on its board.
import { invalid, json, notFound } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import { dayRollups, statusesOf, zoneOf } from "./sessions.ts";

export function timeRoutes(router: Router): void {
  router.get("/api/me/time", ({ hub, caller, query }) => {
    const grain = query.grain ?? "day";
    if (grain !== "day") throw invalid({ grain: "Time is rolled up by day." });
    const by = query.by;
    if (by !== undefined && by !== "board") throw invalid({ by: "Time is grouped by board or not at all." });
    const zone = zoneOf(query.tz);
    const statuses = statusesOf(query.status ?? query["status[]"]);
    // A board token reads the time on its own board, never the rest of its maker's.
    const board = caller.api?.kind === "board" ? caller.api.board : null;
    if (caller.api?.kind === "board" && board === null) throw notFound("That board doesn't exist.");
    const buckets = dayRollups(hub, caller.userId, statuses.length > 0 ? statuses : ["tracked"], zone, by === "board", board);
    return json({ data: { grain: "day", tz: zone, buckets } });
  });
}
