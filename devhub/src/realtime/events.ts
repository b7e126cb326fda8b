// What each write of the hub announces on the live channels, and to whom. Route files call these
// after a write succeeds, one line each; every function here reads the stored state afresh.
import type { Session } from "../../../ui/frame/hub/records.ts";
import { sessionStateAt } from "../../../ui/sessions/model/fold.ts";
import type { Hub } from "../core/hub.ts";
import { queuePush } from "../accounts/notifications.ts";
import { heldSession, readBreak, runningSession } from "../sessions/sessions.ts";
import { presence } from "../spaces/spaces.ts";
import { sessionFor } from "../boards/prices.ts";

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

export const liveEvents: readonly LiveEvent[] = [
  "session.changed", "sessions.changed", "task.changed", "boards.changed", "queue.changed", "sprint.changed",
  "team.presence", "team.request", "team.changed", "notification.created",
];

export function publish(hub: Hub, userIds: Iterable<number>, event: LiveEvent, data: unknown = {}): void {
  hub.realtime.publish(userIds, event, data);
}

const phaseOf = (session: Session, now: number) => sessionStateAt(session, now).phase;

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
  const state = {
    session: sessionFor(hub, userId, runningSession(hub, userId)),
    break: readBreak(hub, userId),
    held: sessionFor(hub, userId, heldSession(hub, userId)),
  };
  publish(hub, [userId], "session.changed", state);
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
    | { workspace_id: number }
    | undefined;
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

export type NewNotification = { kind: string; title: string; body?: string | null; path?: string | null };

/** Stores a notification for the user and announces it. */
export function notifyUser(hub: Hub, userId: number, notice: NewNotification): void {
  const createdAt = hub.clock.iso();
  const { lastInsertRowid } = hub.db
    .prepare("INSERT INTO notifications (user_id, kind, title, body, path, created_at) VALUES (?, ?, ?, ?, ?, ?)")
    .run(userId, notice.kind, notice.title, notice.body ?? null, notice.path ?? null, createdAt);
  const notification = { id: Number(lastInsertRowid), kind: notice.kind, title: notice.title, body: notice.body ?? null, path: notice.path ?? null, read_at: null, created_at: createdAt };
  publish(hub, [userId], "notification.created", { notification });
  queuePush(hub, userId, notification);
}
