// Saved report filters.
import { checkFilter, checkName, createDashboard, deleteDashboard, listDashboards, updateDashboard } from "../dashboards.ts";
import { invalid, json, noContent, notFound } from "../http.ts";
import type { Router } from "../router.ts";
import { fields } from "./input.ts";

const idOf = (value: string | undefined): number => {
  if (value === undefined || !/^\d{1,12}$/.test(value)) throw notFound("That dashboard doesn't exist.");
  return Number(value);
};

export function dashboardRoutes(router: Router): void {
  router.get("/api/dashboards", ({ hub, caller }) => json({ data: listDashboards(hub, caller.userId) }));

  router.post("/api/dashboards", ({ hub, caller, body }) => {
    const f = fields(body);
    const name = checkName(f.name);
    const filter = checkFilter(f.filter ?? {});
    return json({ data: createDashboard(hub, caller.userId, name, filter) }, 201);
  });

  router.patch("/api/dashboards/:id", ({ hub, caller, params, body }) => {
    const id = idOf(params.id);
    const f = fields(body);
    if (f.name === undefined && f.filter === undefined) throw invalid({ name: "Send a new name or a new filter." });
    const patch = {
      name: f.name === undefined ? undefined : checkName(f.name),
      filter: f.filter === undefined ? undefined : checkFilter(f.filter),
    };
    return json({ data: updateDashboard(hub, caller.userId, id, patch) });
  });

  router.delete("/api/dashboards/:id", ({ hub, caller, params }) => {
    deleteDashboard(hub, caller.userId, idOf(params.id));
    return noContent();
  });
}
