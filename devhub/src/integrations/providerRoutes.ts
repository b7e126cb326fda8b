// What the frame reads at boot: spaces, providers, connections, notifications (the live channel: realtime/).
import type { Connection, Workspace } from "../../../ui/frame/hub/records.ts";
import { boardCreationOf, callFigures, providers } from "./connections.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { json, noContent } from "../core/http.ts";
import type { Router } from "../core/router.ts";
import { fields } from "../core/input.ts";

/** A workspace as the spaces query reads it, with the reader's role. */
export type WorkspaceRow = {
  id: number;
  name: string;
  colour: string | null;
  icon: string | null;
  logo_url: string | null;
  settings: string;
  role: Workspace["role"];
  member_count: number;
  invite_count?: number;
};

export function workspaceJson(row: WorkspaceRow): Workspace {
  const s = parseJson<Partial<Workspace>>(row.settings, {});
  return {
    id: row.id,
    name: row.name,
    colour: row.colour,
    icon: row.icon,
    logo_url: row.logo_url,
    role: row.role,
    can_make_boards: row.role !== "member" || (s.board_makers ?? "members") === "members",
    member_count: row.member_count,
    blocks: s.blocks ?? null,
    rhythm: s.rhythm ?? { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null, locked: false },
    currency: s.currency ?? null,
    timer_visibility: s.timer_visibility ?? "everyone",
    board_makers: s.board_makers ?? "members",
    member_requests: s.member_requests ?? false,
    team_sees_prices: s.team_sees_prices ?? false,
    // Stored as a switch before it named people: an old switch counts as nobody named.
    job_changes_notify: Array.isArray(s.job_changes_notify) ? s.job_changes_notify : [],
    // Pending invites hold a seat until they are answered or withdrawn.
    seats: { used: row.member_count + (row.invite_count ?? 0), limit: (s as { seat_limit?: number | null }).seat_limit ?? null },
  };
}

export function userWorkspaces(hub: Hub, userId: number): Workspace[] {
  const rows = hub.db
    .prepare(
      `SELECT w.*, m.role AS role,
         (SELECT COUNT(*) FROM workspace_members c WHERE c.workspace_id = w.id) AS member_count,
         (SELECT COUNT(*) FROM workspace_invites i WHERE i.workspace_id = w.id) AS invite_count
       FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.id
       WHERE m.user_id = ? ORDER BY w.id`,
    )
    .all(userId) as WorkspaceRow[];
  return rows.map(workspaceJson);
}

type ConnectionRow = { id: number; provider: string; name: string; kinds: string; status: string; last_error: string | null };

export function connectionJson(row: ConnectionRow): Connection {
  return {
    id: String(row.id),
    name: row.name,
    provider: row.provider,
    kinds: parseJson(row.kinds, ["tasks"]),
    status: row.status,
    last_error: row.last_error,
    calls: { last_minute: 0, last_hour: 0, peak_minute: 0, top: [] },
    // How the page makes boards here: directly on Vantle's own list, or in one of a service's locations.
    board_creation: boardCreationOf(row.provider),
  };
}

/** One connection as the connections list answers it, with its call figures. */
export function connectionJsonFor(hub: Hub, id: number): Connection {
  const row = hub.db.prepare("SELECT id, provider, name, kinds, status, last_error FROM connections WHERE id = ?").get(id) as ConnectionRow;
  return { ...connectionJson(row), calls: callFigures(hub, row.id) };
}

export function bootRoutes(router: Router): void {
  router.get("/api/workspaces", ({ hub, caller }) => json({ data: userWorkspaces(hub, caller.userId) }));

  router.get("/api/providers", () => json({ data: providers }));

  router.get("/api/connections", ({ hub, caller }) => {
    const rows = hub.db
      .prepare("SELECT id, provider, name, kinds, status, last_error FROM connections WHERE user_id = ? ORDER BY id")
      .all(caller.userId) as ConnectionRow[];
    return json({ data: rows.map((row) => ({ ...connectionJson(row), calls: callFigures(hub, row.id) })) });
  });

  router.get("/api/me/notifications", ({ hub, caller }) => {
    const data = hub.db
      .prepare("SELECT id, kind, title, body, path, read_at, created_at FROM notifications WHERE user_id = ? ORDER BY id DESC LIMIT 100")
      .all(caller.userId) as { read_at: string | null }[];
    const { unread } = hub.db
      .prepare("SELECT COUNT(*) AS unread FROM notifications WHERE user_id = ? AND read_at IS NULL")
      .get(caller.userId) as { unread: number };
    return json({ data, unread });
  });

  router.post("/api/me/notifications/read", ({ hub, body, caller }) => {
    const ids = fields(body).ids;
    const now = hub.clock.iso();
    if (Array.isArray(ids)) {
      const mark = hub.db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND id = ? AND read_at IS NULL");
      hub.db.transaction(() => ids.forEach((id) => mark.run(now, caller.userId, Number(id))))();
    } else {
      hub.db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL").run(now, caller.userId);
    }
    return noContent();
  });
}
