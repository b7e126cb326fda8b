// Saved report filters, by name, one list per user. The filter is kept in its normal form.
import type { Dashboard, ReportFilter, ReportRange } from "../../../ui/core/hub/records.ts";
import { normalFilter } from "../../../ui/stats/model/stats.ts";
import { parseJson, tablesOnFirstUse } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { invalid, notFound } from "../core/http.ts";

const schema = `
CREATE TABLE IF NOT EXISTS dashboards (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  filter TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS dashboards_by_user ON dashboards (user_id);
`;

const tables = tablesOnFirstUse(schema);

export const ranges: readonly ReportRange[] = ["this_week", "last_week", "last_30_days", "this_month", "this_year", "all"];
export const maxNameLength = 80;
const maxListLength = 200;

export function checkName(value: unknown): string {
  const name = typeof value === "string" ? value.trim() : "";
  if (name === "") throw invalid({ name: "Give the dashboard a name." });
  if ([...name].length > maxNameLength) throw invalid({ name: `Keep the name to ${maxNameLength} characters.` });
  return name;
}

const isId = (v: unknown) => (typeof v === "number" && Number.isInteger(v) && v > 0) || (typeof v === "string" && /^\d+$/.test(v));
const isText = (v: unknown) => typeof v === "string" && v.length > 0 && v.length <= 200;

/** A filter as sent in a body, checked field by field and put in its normal form. */
export function checkFilter(value: unknown): ReportFilter {
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw invalid({ filter: "Send the filter as an object." });
  const f = value as Record<string, unknown>;
  const out: ReportFilter = {};
  if (f.range !== undefined) {
    if (!ranges.includes(f.range as ReportRange)) throw invalid({ "filter.range": "That range isn't known." });
    out.range = f.range as ReportRange;
  }
  for (const key of ["from", "to"] as const) {
    const v = f[key];
    if (v === undefined || v === null) continue;
    if (typeof v !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(v)) throw invalid({ [`filter.${key}`]: "Give a date as YYYY-MM-DD." });
    out[key] = v;
  }
  const list = (key: string, ok: (v: unknown) => boolean) => {
    const v = f[key];
    if (v === undefined) return undefined;
    if (!Array.isArray(v) || v.length > maxListLength || !v.every(ok)) throw invalid({ [`filter.${key}`]: "That list isn't one the report takes." });
    return v;
  };
  const status = list("status", isText);
  if (status) out.status = status as string[];
  const presets = list("preset_ids", isId);
  if (presets) out.preset_ids = presets.map(Number);
  const bundles = list("bundle_ids", isId);
  if (bundles) out.bundle_ids = bundles.map(Number);
  const tags = list("tags", isText);
  if (tags) out.tags = tags as string[];
  const boards = list(
    "boards",
    (b) => typeof b === "object" && b !== null && isId((b as Record<string, unknown>).connection_id) && isText((b as Record<string, unknown>).board_id),
  );
  if (boards)
    out.boards = (boards as { connection_id: unknown; board_id: string }[]).map((b) => ({ connection_id: String(b.connection_id), board_id: b.board_id }));
  return normalFilter(out);
}

type Row = { id: number; name: string; filter: string };
const fromRow = (r: Row): Dashboard => ({ id: r.id, name: r.name, filter: parseJson<ReportFilter>(r.filter, { range: "this_month" }) });

export function listDashboards(hub: Hub, userId: number): Dashboard[] {
  return (tables(hub.db).prepare("SELECT id, name, filter FROM dashboards WHERE user_id = ? ORDER BY name COLLATE NOCASE, id").all(userId) as Row[]).map(
    fromRow,
  );
}

export function findDashboard(hub: Hub, userId: number, id: number): Dashboard {
  const row = tables(hub.db).prepare("SELECT id, name, filter FROM dashboards WHERE id = ? AND user_id = ?").get(id, userId) as Row | undefined;
  if (!row) throw notFound("That dashboard doesn't exist.");
  return fromRow(row);
}

export function createDashboard(hub: Hub, userId: number, name: string, filter: ReportFilter): Dashboard {
  const result = tables(hub.db)
    .prepare("INSERT INTO dashboards (user_id, name, filter, created_at) VALUES (?, ?, ?, ?)")
    .run(userId, name, JSON.stringify(filter), hub.clock.now());
  return findDashboard(hub, userId, Number(result.lastInsertRowid));
}

export function updateDashboard(hub: Hub, userId: number, id: number, patch: { name?: string; filter?: ReportFilter }): Dashboard {
  const current = findDashboard(hub, userId, id);
  tables(hub.db)
    .prepare("UPDATE dashboards SET name = ?, filter = ? WHERE id = ? AND user_id = ?")
    .run(patch.name ?? current.name, JSON.stringify(patch.filter ?? current.filter), id, userId);
  return findDashboard(hub, userId, id);
}

export function deleteDashboard(hub: Hub, userId: number, id: number): void {
  findDashboard(hub, userId, id);
  tables(hub.db).prepare("DELETE FROM dashboards WHERE id = ? AND user_id = ?").run(id, userId);
}
