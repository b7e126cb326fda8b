// What the frame reads of the services at boot: the providers and the user's connections.
import type { Connection } from "../../../ui/core/hub/records.ts";
import { boardCreationOf } from "../boards/boardsStore.ts";
import { callFigures, providers } from "./connections.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { json } from "../core/http.ts";
import type { Router } from "../core/router.ts";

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

export function providerRoutes(router: Router): void {
  router.get("/api/providers", () => json({ data: providers }));

  router.get("/api/connections", ({ hub, caller }) => {
    const rows = hub.db
      .prepare("SELECT id, provider, name, kinds, status, last_error FROM connections WHERE user_id = ? ORDER BY id")
      .all(caller.userId) as ConnectionRow[];
    return json({ data: rows.map((row) => ({ ...connectionJson(row), calls: callFigures(hub, row.id) })) });
  });
}
