// The live presence event's patch of this window's cached presence.
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import type { PresenceRow } from "../hub/records.ts";
import { sortPresence } from "./model.ts";

/** A row from the realtime event "team.presence" replaces (or joins) its space's cached presence. */
export function patchPresence(row: PresenceRow): void {
  if (row.workspace_id === undefined) return;
  const key = queryKeys.presence(row.workspace_id);
  if (queryClient.getQueryData(key) === undefined) return;
  queryClient.setQueryData<PresenceRow[]>(key, (rows) => {
    if (!rows) return rows;
    const others = rows.filter((r) => r.user_id !== row.user_id);
    return sortPresence([...others, row]);
  });
}
