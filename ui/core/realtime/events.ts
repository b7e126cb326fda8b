// What each live event does to this window's cache. No event carries data into a screen: each one
// marks cache entries stale or, for the running session and presence, replaces them.
import type { QueryClient, QueryKey } from "@tanstack/react-query";
import { queryKeys } from "../cache/queryKeys.ts";
import type { ActiveState, Notification, TaskRequest } from "../hub/records.ts";
import { refreshSpace } from "../spaces/actions.ts";
import { patchPresence } from "../spaces/livePresence.ts";
import { hasLiveListeners, runLiveListeners, type LivePresenceRow } from "./links.ts";

/** Bursts of "sessions.changed" (a stop writes several sessions) are folded into one refresh after this quiet. */
export const SESSIONS_DEBOUNCE_MS = 400;

export const liveEventNames = [
  "session.changed",
  "sessions.changed",
  "task.changed",
  "boards.changed",
  "queue.changed",
  "sprint.changed",
  "team.presence",
  "team.request",
  "team.changed",
  "notification.created",
] as const;

export type LiveEventName = (typeof liveEventNames)[number];

export type LiveContext = {
  qc: QueryClient;
  /** A system notification (the bridge's `notify`). */
  notify: (title: string, body: string) => void;
  /** Runs `run` once `SESSIONS_DEBOUNCE_MS` have passed without another call. */
  debounceSessions: (run: () => void) => void;
};

type Id = string | number;

/**
 * Marks stale every entry whose key begins with one of `prefixes`, comparing ids as text: the hub
 * may send a connection id as a number where the cache keys it as text, or the other way round.
 * One pass over the cache however many prefixes an event names.
 */
export function invalidatePrefixes(qc: QueryClient, prefixes: readonly (readonly unknown[])[]): void {
  const texts = prefixes.map((prefix) => prefix.map(String));
  void qc.invalidateQueries({
    predicate: ({ queryKey }) => texts.some((prefix) => prefix.length <= queryKey.length && prefix.every((part, i) => String(queryKey[i]) === part)),
  });
}

function invalidatePrefix(qc: QueryClient, prefix: readonly unknown[]): void {
  invalidatePrefixes(qc, [prefix]);
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isId = (v: unknown): v is Id => typeof v === "string" || typeof v === "number";

const handlers: Record<LiveEventName, (payload: unknown, ctx: LiveContext) => void> = {
  "session.changed": (payload) => {
    // Written through the timer's own receiver, which leaves entries alone while local writes run.
    if (isObject(payload)) runLiveListeners("activeState", payload as Partial<ActiveState>);
  },

  "sessions.changed": (_payload, { qc, debounceSessions }) => debounceSessions(() => invalidatePrefixes(qc, [["sessions"], ["job"]])),

  "task.changed": (payload, { qc }) => {
    if (!isObject(payload)) return;
    const { connection_id: c, board_id: b, task_id: t } = payload;
    if (!isId(c) || !isId(b)) return;
    const keys: QueryKey[] = [queryKeys.tasks(c, b), queryKeys.doing, queryKeys.job(c, b)];
    if (isId(t)) keys.push(queryKeys.task(c, b, t), queryKeys.taskTime(c, b, t), ["comments", c, b, t]);
    invalidatePrefixes(qc, keys);
  },

  "queue.changed": (_payload, { qc }) => invalidatePrefix(qc, ["myQueue"]),

  "sprint.changed": (_payload, { qc }) => invalidatePrefix(qc, ["sprint"]),

  "boards.changed": (_payload, { qc }) => invalidatePrefixes(qc, [queryKeys.boards, queryKeys.doing]),

  "team.presence": (payload) => {
    const member = isObject(payload) ? payload.member : null;
    if (!isObject(member) || typeof member.user_id !== "number" || typeof member.workspace_id !== "number") return;
    // The spaces' own patch, on the window's cache: replace the row, sort again, nothing when not cached.
    patchPresence(member as unknown as LivePresenceRow);
    runLiveListeners("presence", member as unknown as LivePresenceRow);
  },

  "notification.created": (payload, { qc, notify }) => {
    invalidatePrefix(qc, ["notifications"]);
    const notification = isObject(payload) ? payload.notification : null;
    if (!isObject(notification)) return;
    const { kind, title, body } = notification;
    if (kind === "request") return;
    if ((kind === "comment" || kind === "mention") && hasLiveListeners("taskNotice")) {
      runLiveListeners("taskNotice", notification as unknown as Notification);
      return;
    }
    // Until the card notices are in place, a comment reaches the user the way any notice does.
    notify(typeof title === "string" ? title : "", typeof body === "string" ? body : "");
  },

  "team.request": (payload, { qc }) => {
    const request = isObject(payload) ? payload.request : null;
    if (!isObject(request)) return;
    invalidatePrefix(qc, typeof request.workspace_id === "number" ? ["requests", request.workspace_id] : ["requests"]);
    runLiveListeners("request", request as unknown as TaskRequest);
  },

  "team.changed": (payload, { qc }) => {
    const id = isObject(payload) && typeof payload.workspace_id === "number" ? payload.workspace_id : null;
    refreshSpace(id, qc);
  },
};

export function handleLiveEvent(name: LiveEventName, payload: unknown, ctx: LiveContext): void {
  handlers[name](payload, ctx);
}
