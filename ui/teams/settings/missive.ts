// A team space's Missive link: read, linked to an organisation (or unlinked) with everything the link
// brings read again, and read again on its own after a change to the teams it lists.
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Workspace } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { rereadSpaceTeams } from "../people/hooks.ts";

export const spaceMissiveKey = (workspaceId: number) => ["spaceMissive", workspaceId] as const;

/** The space's Missive link as the hub answers it, while signed in; stale after a minute. */
export function useSpaceMissive<T = unknown>(workspaceId: number) {
  const signedIn = useAuthStore((s) => s.token !== null);
  return useQuery({
    queryKey: spaceMissiveKey(workspaceId),
    queryFn: () => getHub().spaceMissive(workspaceId) as Promise<T>,
    enabled: signedIn,
    staleTime: 60_000,
  });
}

/** Reads the space's Missive link again. */
export function refreshSpaceMissive(workspace: Pick<Workspace, "id">): void {
  void queryClient.invalidateQueries({ queryKey: spaceMissiveKey(workspace.id) });
}

/**
 * Links the space to a Missive organisation through a connection (both null unlink it). A link
 * brings teams, their boards and the shared queues over them, so on success those are read again;
 * the link itself always is. A failure is toasted and answers null.
 */
export async function connectSpaceMissive(
  workspace: Pick<Workspace, "id">,
  connectionId: string | null,
  organizationId: string | null,
): Promise<unknown | null> {
  try {
    const answer = await getHub().linkSpaceMissive(workspace.id, { connection_id: connectionId, organization_id: organizationId });
    rereadSpaceTeams(workspace.id);
    return answer;
  } catch (error) {
    showToast("error", errorText(error));
    return null;
  } finally {
    refreshSpaceMissive(workspace);
  }
}
