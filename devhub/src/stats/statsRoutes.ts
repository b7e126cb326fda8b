// The Stats screen's reads: a week, a span of days, and (with the report) a filtered range.
import { checkFilter } from "./dashboards.ts";
import { HttpError, invalid, json } from "../core/http.ts";
import { reportAnswer, reportStatuses } from "./report.ts";
import type { Router } from "../core/router.ts";
import { zoneOf } from "../sessions/sessions.ts";
import { zonedDay } from "./stats.ts";
import { dateParam, spanDaysLimit, spanAnswer, spaceFilter, weekAnswer } from "./statsViews.ts";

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

  router.get("/api/me/report", ({ hub, caller, query }) => {
    const zone = zoneOf(one(query.tz));
    const filter = reportFilter(query);
    return json({ data: reportAnswer(hub, caller.userId, filter, zone) });
  });
}

/** The report's filter from its query pairs, checked as a saved dashboard's filter is, with the query's field names. */
function reportFilter(query: Record<string, unknown>) {
  const list = (v: unknown) => (v === undefined ? undefined : Array.isArray(v) ? v : [v]);
  const boards = query.boards === undefined ? undefined : Array.isArray(query.boards) ? query.boards : Object.values(query.boards as object);
  const raw = {
    range: one(query.range) === "" ? undefined : one(query.range),
    from: one(query.from) || undefined,
    to: one(query.to) || undefined,
    status: list(query.status),
    preset_ids: list(query.preset_ids),
    bundle_ids: list(query.bundle_ids),
    tags: list(query.tags),
    boards,
  };
  if ((raw.from === undefined) !== (raw.to === undefined))
    throw invalid({ [raw.from === undefined ? "from" : "to"]: "Give both ends of the range, or neither." });
  for (const status of (raw.status ?? []) as unknown[]) {
    if (!(reportStatuses as readonly unknown[]).includes(status)) throw invalid({ status: "Pick tracked, unbilled or billed." });
  }
  try {
    return checkFilter(raw);
  } catch (error) {
    if (!(error instanceof HttpError) || !error.body.errors) throw error;
    const errors = Object.fromEntries(Object.entries(error.body.errors as Record<string, string[]>).map(([k, v]) => [k.replace(/^filter\./, ""), v[0] ?? ""]));
    throw invalid(errors);
  }
}
