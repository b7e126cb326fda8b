// Reports and statistics.
import type { Dashboard, ReportFilter } from "../records.ts";
import type { Query } from "../transport.ts";
import { data, nothing, type HubCore } from "./shared.ts";

/** The report filter as query pairs; the i-th board travels as boards[i][connection_id] and boards[i][board_id]. */
export function reportQuery(filter: ReportFilter, tz: string): Query {
  const query: Query = {
    tz,
    range: filter.range,
    from: filter.from,
    to: filter.to,
    status: filter.status,
    preset_ids: filter.preset_ids?.map(String),
    bundle_ids: filter.bundle_ids?.map(String),
    tags: filter.tags,
  };
  (filter.boards ?? []).forEach((board, i) => {
    query[`boards[${i}][connection_id]`] = String(board.connection_id);
    query[`boards[${i}][board_id]`] = board.board_id;
  });
  return query;
}

export function reportOperations(core: HubCore) {
  const { request } = core;
  return {
    timeRollups: (query: Query): Promise<unknown> => request("GET", "/me/time", undefined, query).then(data<unknown>),
    week: (query: Query): Promise<unknown> => request("GET", "/me/week", undefined, query).then(data<unknown>),
    today: (tz: string): Promise<unknown> => request("GET", "/me/today", undefined, { tz }).then(data<unknown>),
    stats: (query: Query): Promise<unknown> => request("GET", "/me/stats", undefined, query).then(data<unknown>),
    report: (filter: ReportFilter, tz: string): Promise<unknown> => request("GET", "/me/report", undefined, reportQuery(filter, tz)).then(data<unknown>),
    dashboards: (): Promise<Dashboard[]> => request("GET", "/dashboards").then(data<Dashboard[]>),
    createDashboard: (body: { name: string; filter: ReportFilter }): Promise<Dashboard> => request("POST", "/dashboards", body).then(data<Dashboard>),
    updateDashboard: (dashboardId: number, body: { name: string } | { filter: ReportFilter }): Promise<Dashboard> =>
      request("PATCH", `/dashboards/${dashboardId}`, body).then(data<Dashboard>),
    deleteDashboard: (dashboardId: number): Promise<void> => request("DELETE", `/dashboards/${dashboardId}`).then(nothing),
    teamWeek: (workspaceId: number, query: Query): Promise<unknown> => request("GET", `/workspaces/${workspaceId}/week`, undefined, query).then(data<unknown>),
  };
}
