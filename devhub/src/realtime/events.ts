// What each write of the hub announces on the live channels, and to whom. Route files call these
// after a write succeeds, one line each; every function here reads the stored state afresh.
import type { ActiveState, PresenceRow, Session } from "../../../ui/core/hub/records.ts";
import { sessionStateAt } from "../../../ui/sessions/model/fold.ts";
import type { Hub } from "../core/hub.ts";

export type LiveEvent =
  | "session.changed"
  | "sessions.changed"
  | "task.changed"
  | "boards.changed"
  | "queue.changed"
  | "sprint.changed"
  | "team.presence"
  | "team.request"
  | "team.changed"
  | "notification.created";

export function publish(hub: Hub, userIds: Iterable<number>, event: LiveEvent, data: unknown = {}): void {
  hub.realtime.publish(userIds, event, data);
}

const phaseOf = (session: Session, now: number) => sessionStateAt(session, now).phase;

/**
 * What the live channel reads of the areas above it: a user's active state (sessions) and the
 * presence rows one viewer sees in a space (teams). Those areas hand their readers in as they load;
 * until one is handed in, nothing is published for it.
 */
export type LiveReaders = {
  /** A user's running session, break and held session, as their own windows show them. */
  activeState: (hub: Hub, userId: number) => ActiveState;
  presence: (hub: Hub, workspaceId: number, viewerId: number, fold: (s: Session, now: number) => string) => PresenceRow[];
};
const readers: Partial<LiveReaders> = {};

export function registerLiveReaders(given: Partial<LiveReaders>): void {
  Object.assign(readers, given);
}

/** Everyone in a space, the user included. */
export function spaceMembers(hub: Hub, workspaceId: number): number[] {
  const rows = hub.db.prepare("SELECT user_id FROM workspace_members WHERE workspace_id = ?").all(workspaceId) as { user_id: number }[];
  return rows.map((r) => r.user_id);
}

export function spacesOf(hub: Hub, userId: number): number[] {
  const rows = hub.db.prepare("SELECT workspace_id FROM workspace_members WHERE user_id = ?").all(userId) as { workspace_id: number }[];
  return rows.map((r) => r.workspace_id);
}

/**
 * The user's running state changed: their own windows get the new active state, their
 * teammates the new presence row, and with `list` every session list is stale too.
 */
export function sessionChanged(hub: Hub, userId: number, options: { list?: boolean } = {}): void {
  const state = readers.activeState?.(hub, userId);
  if (state) publish(hub, [userId], "session.changed", state);
  if (options.list) publish(hub, [userId], "sessions.changed");
  presenceChanged(hub, userId);
}

/** Stored sessions changed without touching the running one (edits, discards, billing). */
export function sessionsChanged(hub: Hub, userId: number): void {
  publish(hub, [userId], "sessions.changed");
}

/**
 * The user's presence row in each of their spaces, sent to every member as that member may see it
 * (the space's timer visibility and private sessions apply per viewer).
 */
export function presenceChanged(hub: Hub, userId: number): void {
  const presence = readers.presence;
  if (!presence) return;
  for (const workspaceId of spacesOf(hub, userId)) {
    for (const viewer of spaceMembers(hub, workspaceId)) {
      const row = presence(hub, workspaceId, viewer, phaseOf).find((r) => r.user_id === userId);
      if (row) publish(hub, [viewer], "team.presence", { member: { ...row, workspace_id: workspaceId } });
    }
  }
}

/** A space's settings, members or boards changed: its members (and `also`, such as one who left) refresh it. */
export function teamChanged(hub: Hub, workspaceId: number, also: Iterable<number> = []): void {
  publish(hub, new Set([...spaceMembers(hub, workspaceId), ...also]), "team.changed", { workspace_id: workspaceId });
}

/** What these users may see of money changed (a space's rule, their role): their boards, jobs and sessions are read again. */
export function pricesChanged(hub: Hub, userIds: Iterable<number>): void {
  const users = [...new Set(userIds)];
  publish(hub, users, "boards.changed");
  publish(hub, users, "sessions.changed");
}

export const queueChanged = (hub: Hub, userId: number) => publish(hub, [userId], "queue.changed");
export const sprintChanged = (hub: Hub, userId: number) => publish(hub, [userId], "sprint.changed");

/** Whoever sees a board: the owner of its connection and the members of the space it is shared into. */
export function boardAudience(hub: Hub, connectionId: number | string, boardId: string): number[] {
  const owner = hub.db.prepare("SELECT user_id FROM connections WHERE id = ?").get(Number(connectionId)) as { user_id: number } | undefined;
  const share = hub.db.prepare("SELECT workspace_id FROM board_shares WHERE connection_id = ? AND board_id = ?").get(Number(connectionId), boardId) as
    { workspace_id: number } | undefined;
  const users = new Set<number>(owner ? [owner.user_id] : []);
  if (share) for (const id of spaceMembers(hub, share.workspace_id)) users.add(id);
  return [...users];
}

/** Boards lists changed for these users (a board made, shared, hidden or removed). */
export const boardsChanged = (hub: Hub, userIds: Iterable<number>) => publish(hub, userIds, "boards.changed");

/** One task changed: everyone who sees its board refetches it. */
export function taskChanged(hub: Hub, connectionId: number | string, boardId: string, taskId: string): void {
  publish(hub, boardAudience(hub, connectionId, boardId), "task.changed", { connection_id: connectionId, board_id: boardId, task_id: taskId });
}

/** A task request was made or answered: its sender and its recipient hear of it. */
export function taskRequestChanged(hub: Hub, request: { from?: { user_id: number }; to?: { user_id: number }; [key: string]: unknown }): void {
  const users = [request.from?.user_id, request.to?.user_id].filter((id): id is number => typeof id === "number");
  publish(hub, users, "team.request", { request });
}
