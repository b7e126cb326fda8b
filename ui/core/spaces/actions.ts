// Operations on spaces, members and invitations, with the cache kept in step.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import { errorText } from "../hub/errorText.ts";
import { HubError } from "../hub/errors.ts";
import { getHub } from "../hub/session.ts";
import type { Invite, MemberRole, PresenceRow, Workspace, WorkspaceRhythm } from "../hub/records.ts";
import { useUiStore } from "../stores/uiStore.ts";
import { showToast } from "../toast/store.ts";
import { switchSpace } from "./hooks.ts";
import { spaceTexts } from "./texts.ts";

const listEntry = (w: Workspace): Workspace => {
  const { members: _m, invites: _i, ...rest } = w;
  return rest;
};

/** Stores a workspace under its own key and in the list (without members and invites). */
export function cacheWorkspace(workspace: Workspace, qc: QueryClient = queryClient): void {
  qc.setQueryData(queryKeys.workspace(workspace.id), workspace);
  qc.setQueryData<Workspace[]>(queryKeys.workspaces, (list) => {
    const entry = listEntry(workspace);
    if (!list) return [entry];
    return list.some((w) => w.id === workspace.id) ? list.map((w) => (w.id === workspace.id ? entry : w)) : [...list, entry];
  });
}

export function refreshWorkspaces(id: number | null, qc: QueryClient = queryClient): void {
  void qc.invalidateQueries({ queryKey: queryKeys.workspaces });
  if (id !== null) {
    void qc.invalidateQueries({ queryKey: queryKeys.workspace(id) });
    void qc.invalidateQueries({ queryKey: queryKeys.presence(id) });
  } else {
    void qc.invalidateQueries({ queryKey: ["workspace"] });
    void qc.invalidateQueries({ queryKey: ["presence"] });
  }
}

export function refreshSpace(id: number | null, qc: QueryClient = queryClient): void {
  refreshWorkspaces(id, qc);
  void qc.invalidateQueries({ queryKey: id === null ? ["sharedQueues"] : queryKeys.sharedQueues(id) });
  void qc.invalidateQueries({ queryKey: id === null ? ["spaceTeams"] : ["spaceTeams", id] });
  void qc.invalidateQueries({ queryKey: queryKeys.boards });
  void qc.invalidateQueries({ queryKey: queryKeys.doing });
}

export function forgetSpace(id: number, qc: QueryClient = queryClient): void {
  qc.setQueryData<Workspace[]>(queryKeys.workspaces, (list) => list?.filter((w) => w.id !== id));
  qc.removeQueries({ queryKey: queryKeys.workspace(id) });
  qc.removeQueries({ queryKey: queryKeys.presence(id) });
  const ui = useUiStore.getState();
  if (ui.workspaceId === id) ui.setWorkspace(null);
  if (ui.spaceId === id) switchSpace(null);
  void qc.invalidateQueries({ queryKey: queryKeys.workspaces });
  void qc.invalidateQueries({ queryKey: queryKeys.boards });
  void qc.invalidateQueries({ queryKey: queryKeys.doing });
}

export function reportWorkspaceError(error: unknown, id: number | null): void {
  showToast("error", errorText(error));
  if (error instanceof HubError && (error.status === 403 || error.status === 404)) refreshSpace(id);
}

export async function createSpace(name: string, blocks?: boolean | null): Promise<Workspace> {
  const workspace = await getHub().createWorkspace(name, blocks);
  cacheWorkspace(workspace);
  switchSpace(workspace.id);
  refreshSpace(workspace.id);
  return workspace;
}

export async function joinSpace(code: string): Promise<Workspace> {
  const workspace = await getHub().joinWorkspace(code);
  cacheWorkspace(workspace);
  switchSpace(workspace.id);
  refreshSpace(workspace.id);
  return workspace;
}

type Snapshot = { workspace: Workspace | undefined; list: Workspace[] | undefined };

function snapshot(id: number, qc: QueryClient): Snapshot {
  return { workspace: qc.getQueryData(queryKeys.workspace(id)), list: qc.getQueryData(queryKeys.workspaces) };
}

function restore(id: number, snap: Snapshot, qc: QueryClient): void {
  qc.setQueryData(queryKeys.workspace(id), snap.workspace);
  qc.setQueryData(queryKeys.workspaces, snap.list);
}

/** Patches the cached workspace and list, runs the call, puts both back on failure. */
async function optimistic(
  workspace: Workspace,
  patch: (w: Workspace) => Workspace,
  run: () => Promise<Workspace | void>,
  qc: QueryClient = queryClient,
): Promise<boolean> {
  const snap = snapshot(workspace.id, qc);
  const base = snap.workspace ?? workspace;
  cacheWorkspace(patch(base), qc);
  try {
    const answer = await run();
    if (answer) cacheWorkspace(answer, qc);
    return true;
  } catch (error) {
    restore(workspace.id, snap, qc);
    reportWorkspaceError(error, workspace.id);
    return false;
  }
}

export function saveSpaceChanges(workspace: Workspace, patch: Partial<Workspace>): Promise<boolean> {
  const shown = { ...patch };
  if ("colour" in shown && shown.colour === null) delete shown.colour;
  return optimistic(
    workspace,
    (w) => ({ ...w, ...shown }),
    async () => {
      const answer = await getHub().updateWorkspace(workspace.id, patch);
      if ("timer_visibility" in patch) void queryClient.invalidateQueries({ queryKey: queryKeys.presence(workspace.id) });
      return answer;
    },
  );
}

/** Focus blocks on the space's boards: on, off, or null for each member's own setting. */
export function setSpaceBlocks(workspace: Workspace, blocks: boolean | null): Promise<boolean> {
  return optimistic(
    workspace,
    (w) => ({ ...w, blocks }),
    () => getHub().updateWorkspace(workspace.id, { blocks }),
  );
}

export function saveSpaceRhythm(workspace: Workspace, patch: Partial<WorkspaceRhythm>): Promise<boolean> {
  const empty: WorkspaceRhythm = { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null, locked: false };
  return optimistic(
    workspace,
    (w) => ({ ...w, rhythm: { ...empty, ...(w.rhythm ?? {}), ...patch } }),
    () => getHub().setWorkspaceRhythm(workspace.id, patch),
  );
}

export const logoTypes = ["image/png", "image/jpeg", "image/webp"];
export const maxLogoBytes = 512 * 1024;

export async function uploadSpaceLogo(workspace: Workspace, file: File): Promise<boolean> {
  if (!logoTypes.includes(file.type)) {
    showToast("error", spaceTexts.logoType);
    return false;
  }
  if (file.size > maxLogoBytes) {
    showToast("error", spaceTexts.logoSize);
    return false;
  }
  try {
    cacheWorkspace(await getHub().uploadWorkspaceLogo(workspace.id, file, file.name));
    return true;
  } catch (error) {
    reportWorkspaceError(error, workspace.id);
    return false;
  }
}

export async function removeSpaceLogo(workspace: Workspace): Promise<boolean> {
  try {
    cacheWorkspace(await getHub().removeWorkspaceLogo(workspace.id));
    return true;
  } catch (error) {
    reportWorkspaceError(error, workspace.id);
    return false;
  }
}

function patchPresenceRows(id: number, update: (rows: PresenceRow[]) => PresenceRow[]): void {
  queryClient.setQueryData<PresenceRow[]>(queryKeys.presence(id), (rows) => (rows ? update(rows) : rows));
}

export async function changeMemberRole(workspace: Workspace, userId: number, role: MemberRole): Promise<boolean> {
  const ok = await optimistic(
    workspace,
    (w) => ({ ...w, members: w.members?.map((m) => (m.user_id === userId ? { ...m, role } : m)) }),
    () => getHub().setMemberRole(workspace.id, userId, role),
  );
  void queryClient.invalidateQueries({ queryKey: queryKeys.presence(workspace.id) });
  return ok;
}

export async function changeMemberColor(workspace: Workspace, userId: number, colour: string | null): Promise<boolean> {
  const rows = queryClient.getQueryData<PresenceRow[]>(queryKeys.presence(workspace.id));
  patchPresenceRows(workspace.id, (list) => list.map((r) => (r.user_id === userId ? { ...r, colour } : r)));
  const ok = await optimistic(
    workspace,
    (w) => ({ ...w, members: w.members?.map((m) => (m.user_id === userId ? { ...m, colour } : m)) }),
    () => getHub().setMemberColour(workspace.id, userId, colour),
  );
  if (!ok) queryClient.setQueryData(queryKeys.presence(workspace.id), rows);
  void queryClient.invalidateQueries({ queryKey: queryKeys.presence(workspace.id) });
  return ok;
}

export async function removeSpaceMember(workspace: Workspace, userId: number): Promise<boolean> {
  try {
    await getHub().removeMember(workspace.id, userId);
  } catch (error) {
    reportWorkspaceError(error, workspace.id);
    return false;
  }
  queryClient.setQueryData<Workspace>(queryKeys.workspace(workspace.id), (w) => (w ? { ...w, members: w.members?.filter((m) => m.user_id !== userId) } : w));
  patchPresenceRows(workspace.id, (rows) => rows.filter((r) => r.user_id !== userId));
  refreshSpace(workspace.id);
  return true;
}

export async function leaveSpace(workspace: Workspace, ownUserId: number): Promise<boolean> {
  try {
    await getHub().removeMember(workspace.id, ownUserId);
  } catch (error) {
    reportWorkspaceError(error, workspace.id);
    return false;
  }
  forgetSpace(workspace.id);
  return true;
}

export async function deleteSpace(workspace: Workspace): Promise<boolean> {
  try {
    await getHub().deleteWorkspace(workspace.id);
  } catch (error) {
    reportWorkspaceError(error, workspace.id);
    return false;
  }
  forgetSpace(workspace.id);
  return true;
}

/**
 * Puts the invite first in the cached invites. A hub that answers a re-sent invite with the id it
 * already had does not take a second seat, so the seat count grows only for a new id.
 */
export function withInvite(workspace: Workspace, invite: Invite): Workspace {
  const invites = workspace.invites ?? [];
  const known = invites.some((i) => i.id === invite.id);
  return {
    ...workspace,
    invites: [invite, ...invites.filter((i) => i.id !== invite.id)],
    seats: known ? workspace.seats : { ...workspace.seats, used: workspace.seats.used + 1 },
  };
}

export async function inviteToSpace(workspace: Workspace, email: string, role: MemberRole): Promise<Invite> {
  const invite = await getHub().inviteToWorkspace(workspace.id, { email, role });
  queryClient.setQueryData<Workspace>(queryKeys.workspace(workspace.id), (w) => withInvite(w ?? workspace, invite));
  refreshWorkspaces(workspace.id);
  return invite;
}

export function withdrawInvite(workspace: Workspace, inviteId: number): Promise<boolean> {
  return optimistic(
    workspace,
    (w) => {
      const had = (w.invites ?? []).some((i) => i.id === inviteId);
      return {
        ...w,
        invites: (w.invites ?? []).filter((i) => i.id !== inviteId),
        seats: had ? { ...w.seats, used: Math.max(0, w.seats.used - 1) } : w.seats,
      };
    },
    async () => {
      await getHub().revokeWorkspaceInvite(workspace.id, inviteId);
      refreshWorkspaces(workspace.id);
    },
  );
}
