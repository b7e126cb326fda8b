// The current space: kept in the UI store, picked once after sign-in, checked and switched.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys, placeholderKey } from "../cache/queryKeys.ts";
import { HubError } from "../hub/errors.ts";
import { getHub } from "../hub/session.ts";
import type { Board, PresenceRow, Workspace } from "../hub/records.ts";
import type { Space } from "../records.ts";
import { useAuthStore } from "../stores/authStore.ts";
import { useLiveUpdatesWorking } from "../stores/liveStatusStore.ts";
import { useUiStore } from "../stores/uiStore.ts";
import { useBoards, useMe } from "../cache/hooks.ts";
import { boardInSpace, boardKeyOf, canManageRequests, pickSpace, spaceOf } from "./model.ts";

/** How long the gate waits for the space pick before it counts as settled. */
export const spaceSettleMs = 4000;

const goneError = (error: unknown) => error instanceof HubError && (error.status === 403 || error.status === 404);

function markSpacesStale(): void {
  void queryClient.invalidateQueries({ queryKey: queryKeys.workspaces });
  void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
}

export function useWorkspaces() {
  const signedIn = useAuthStore((s) => s.token !== null);
  const live = useLiveUpdatesWorking();
  return useQuery({
    queryKey: queryKeys.workspaces,
    queryFn: () => getHub().workspaces(),
    enabled: signedIn,
    staleTime: 30_000,
    refetchInterval: live ? 300_000 : 30_000,
  });
}

/** The workspace of the UI store's `workspaceId`, else the first, else null. */
export function useWorkspace(): Workspace | null {
  const { data } = useWorkspaces();
  const id = useUiStore((s) => s.workspaceId);
  if (!data || data.length === 0) return null;
  return data.find((w) => w.id === id) ?? data[0];
}

export function useWorkspaceDetail(id: number | null) {
  return useQuery({
    queryKey: id === null ? placeholderKey("workspace") : queryKeys.workspace(id),
    queryFn: async () => {
      try {
        return await getHub().workspace(id as number);
      } catch (error) {
        if (goneError(error)) markSpacesStale();
        throw error;
      }
    },
    enabled: id !== null,
    placeholderData: (previous) => previous,
  });
}

export function usePresence(id: number | null) {
  const live = useLiveUpdatesWorking();
  return useQuery<PresenceRow[]>({
    queryKey: id === null ? placeholderKey("presence") : queryKeys.presence(id),
    queryFn: async () => {
      try {
        return await getHub().presence(id as number);
      } catch (error) {
        if (goneError(error)) markSpacesStale();
        throw error;
      }
    },
    enabled: id !== null,
    staleTime: 0,
    refetchInterval: live ? 60_000 : 10_000,
    refetchIntervalInBackground: true,
    refetchOnWindowFocus: "always",
    placeholderData: (previous) => previous,
  });
}

export function currentSpace(): Space {
  return spaceOf(queryClient.getQueryData<Workspace[]>(queryKeys.workspaces), useUiStore.getState().spaceId);
}

export function useCurrentSpace(): Space {
  const { data } = useWorkspaces();
  const spaceId = useUiStore((s) => s.spaceId);
  return spaceOf(data, spaceId);
}

export function useSpaceReady(): boolean {
  const spaceId = useUiStore((s) => s.spaceId);
  const { data } = useWorkspaces();
  return spaceId === null || data !== undefined;
}

export function useShowTeamNav(): boolean {
  const space = useCurrentSpace();
  const { data } = useWorkspaces();
  return space.kind === "team" || !data || data.length === 0;
}

export function useCanManageRequests(workspaceId: number | null): boolean {
  const { data } = useWorkspaces();
  const workspace = data?.find((w) => w.id === workspaceId);
  return workspace ? canManageRequests(workspace) : false;
}

/** Sets the space and keeps the chosen board among the new space's boards. */
export function switchSpace(id: number | null): void {
  const ui = useUiStore.getState();
  ui.setSpace(id);
  const boards = queryClient.getQueryData<Board[]>(queryKeys.boards);
  if (!boards) return;
  const space = currentSpace();
  const inSpace = boards.filter((b) => boardInSpace(b, space));
  if (!inSpace.some((b) => boardKeyOf(b) === ui.boardKey)) ui.setBoard(inSpace[0] ? boardKeyOf(inSpace[0]) : null);
}

/**
 * The loading gate's space step: picks the space once per account after sign-in. True once no pick
 * is needed, the pick is done, 4000 ms have passed since a pick became needed, or a read failed.
 */
export function useSpaceSettled(): boolean {
  const me = useMe();
  const workspaces = useWorkspaces();
  const boards = useBoards();
  const spaceUser = useUiStore((s) => s.spaceUser);
  const userId = useAuthStore((s) => (s.user ? Number(s.user.id) : null));
  const needed = userId !== null && userId !== spaceUser;
  const [timedOut, setTimedOut] = useState(false);
  const neededSince = useRef<boolean>(false);

  useEffect(() => {
    if (!needed) {
      neededSince.current = false;
      setTimedOut(false);
      return;
    }
    neededSince.current = true;
    const timer = setTimeout(() => setTimedOut(true), spaceSettleMs);
    return () => clearTimeout(timer);
  }, [needed]);

  useEffect(() => {
    if (!needed || userId === null) return;
    if (spaceUser === -1) {
      useUiStore.setState({ spaceUser: userId });
      return;
    }
    if (workspaces.data && boards.data && me.data && me.isFetchedAfterMount) {
      switchSpace(pickSpace(workspaces.data, boards.data, me.data.settings?.last_board ?? null));
      useUiStore.setState({ spaceUser: userId });
    }
  }, [needed, userId, spaceUser, workspaces.data, boards.data, me.data, me.isFetchedAfterMount]);

  const failed = workspaces.isError || boards.isError || me.isError;
  return !needed || timedOut || failed;
}

/** A current space no longer listed falls back to personal; in personal with spaces, team goes to focus. */
export function useSpaceCheck(): void {
  const { data } = useWorkspaces();
  const spaceId = useUiStore((s) => s.spaceId);
  const route = useUiStore((s) => s.route);
  useEffect(() => {
    if (!data) return;
    if (spaceId !== null && !data.some((w) => w.id === spaceId)) {
      switchSpace(null);
      return;
    }
    if (spaceId === null && data.length > 0 && route === "team") useUiStore.getState().go("focus");
  }, [data, spaceId, route]);
}

/** New timers start private: the user chose so and the current space is a team space. */
export function startsPrivate(): boolean {
  return useUiStore.getState().startPrivate && currentSpace().kind === "team";
}
