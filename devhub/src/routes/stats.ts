// The Stats screen's reads: a week, a span of days, and (with the report) a filtered range.
import { json } from "../http.ts";
import { invalid } from "../http.ts";
import type { Router } from "../router.ts";
import { zoneOf } from "../sessions.ts";
import { zonedDay } from "../stats.ts";
import { dateParam, spanDaysLimit, spanAnswer, spaceFilter, weekAnswer } from "../statsViews.ts";

const one = (v: unknown): unknown => (Array.isArray(v) ? v[0] : v);

export function statsRoutes(router: Router): void {
  router.get("/api/me/week", ({ hub, caller, query }) => {
    const zone = zoneOf(one(query.tz));
    const keep = spaceFilter(hub, caller.userId, one(query.space));
    const start = one(query.start);
    const day = start === undefined || start === "" ? zonedDay(zone, hub.clock.now()) : dateParam(start, "start");
    // Any day names its week, which starts on the Monday.
    const monday = day - ((((day + 3) % 7) + 7) % 7);
    return json({ data: weekAnswer(hub, caller.userId, monday, zone, keep) });
  });

  router.get("/api/me/stats", ({ hub, caller, query }) => {
    const zone = zoneOf(one(query.tz));
    const from = dateParam(one(query.from), "from");
    const to = dateParam(one(query.to), "to");
    if (to < from) throw invalid({ to: "The end comes before the start." });
    if (to - from + 1 > spanDaysLimit) throw invalid({ to: `Ask for at most ${spanDaysLimit} days at a time.` });
    const keep = spaceFilter(hub, caller.userId, one(query.space));
    return json({ data: spanAnswer(hub, caller.userId, from, to, zone, keep) });
  });
}
