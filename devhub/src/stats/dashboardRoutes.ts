// Saved report filters.
import type { ReportFilter } from "../../../ui/core/hub/records.ts";
import { checkFilter, checkName, createDashboard, deleteDashboard, findDashboard, listDashboards, updateDashboard } from "./dashboards.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, json, noContent, notFound } from "../core/http.ts";
import { reachBoard } from "../boards/reach.ts";
import type { Router } from "../core/router.ts";
import { fields } from "../core/input.ts";

const idOf = (value: string | undefined): number => {
  if (value === undefined || !/^\d{1,12}$/.test(value)) throw notFound("That dashboard doesn't exist.");
  return Number(value);
};

/** The boards a filter names are ones the user reaches now (404), unless the dashboard already named them. */
function checkBoards(hub: Hub, userId: number, filter: ReportFilter, before: ReportFilter | null): ReportFilter {
  const kept = new Set((before?.boards ?? []).map((b) => `${b.connection_id}:${b.board_id}`));
  for (const b of filter.boards ?? []) if (!kept.has(`${b.connection_id}:${b.board_id}`)) reachBoard(hub, userId, b.connection_id, b.board_id);
  return filter;
}

export function dashboardRoutes(router: Router): void {
  router.get("/api/dashboards", ({ hub, caller }) => json({ data: listDashboards(hub, caller.userId) }));

  router.post("/api/dashboards", ({ hub, caller, body }) => {
    const f = fields(body);
    const name = checkName(f.name);
    const filter = checkBoards(hub, caller.userId, checkFilter(f.filter ?? {}), null);
    return json({ data: createDashboard(hub, caller.userId, name, filter) }, 201);
  });

  router.patch("/api/dashboards/:id", ({ hub, caller, params, body }) => {
    const id = idOf(params.id);
    const f = fields(body);
    if (f.name === undefined && f.filter === undefined) throw invalid({ name: "Send a new name or a new filter." });
    const before = findDashboard(hub, caller.userId, id);
    const patch = {
      name: f.name === undefined ? undefined : checkName(f.name),
      filter: f.filter === undefined ? undefined : checkBoards(hub, caller.userId, checkFilter(f.filter), before.filter),
    };
    return json({ data: updateDashboard(hub, caller.userId, id, patch) });
  });

  router.delete("/api/dashboards/:id", ({ hub, caller, params }) => {
    deleteDashboard(hub, caller.userId, idOf(params.id));
    return noContent();
  });
}
