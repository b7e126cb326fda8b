// Teams of a space: read and written through the hub, re-read after every change (never patched).
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/session.ts";
import type { Team } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { showToast } from "../../core/toast/store.ts";

export const spaceTeamsKey = (workspaceId: number) => ["spaceTeams", workspaceId] as const;

export function useSpaceTeams(workspaceId: number | null) {
  const signedIn = useAuthStore((s) => s.token !== null);
  return useQuery({
    queryKey: workspaceId === null ? ["spaceTeams", "none"] : spaceTeamsKey(workspaceId),
    queryFn: () => getHub().teams(workspaceId as number),
    enabled: signedIn && workspaceId !== null,
    staleTime: 60_000,
  });
}

/** The space's teams read again, with the boards and shared queues that teams bring. */
export function rereadSpaceTeams(workspaceId: number): void {
  void queryClient.invalidateQueries({ queryKey: spaceTeamsKey(workspaceId) });
  void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
  void queryClient.invalidateQueries({ queryKey: queryKeys.sharedQueues(workspaceId) });
}

async function write<T>(workspaceId: number, run: () => Promise<T>): Promise<T | null> {
  try {
    const answer = await run();
    rereadSpaceTeams(workspaceId);
    return answer;
  } catch (error) {
    showToast("error", errorText(error));
    return null;
  }
}

export const addTeam = (workspaceId: number, name: string): Promise<Team | null> => write(workspaceId, () => getHub().createTeam(workspaceId, { name }));

export const saveTeam = (workspaceId: number, teamId: number, patch: Partial<Pick<Team, "name" | "colour" | "member_ids">>): Promise<Team | null> =>
  write(workspaceId, () => getHub().updateTeam(workspaceId, teamId, patch));

export const removeTeam = (workspaceId: number, teamId: number): Promise<true | null> =>
  write(workspaceId, async () => {
    await getHub().deleteTeam(workspaceId, teamId);
    return true as const;
  });

export const setTeamsOfBoard = (workspaceId: number, provider: string, boardId: string, teamIds: number[]): Promise<unknown | null> =>
  write(workspaceId, () => getHub().setBoardTeams(workspaceId, { provider, board_id: boardId, team_ids: teamIds }));
