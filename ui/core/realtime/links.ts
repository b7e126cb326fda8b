// Registration points of the live link: features that act on a live event (task requests, comment
// notices, presence-driven request refreshes, the timer's running session) hook in here, so the
// foundation never imports them.
import type { ActiveState, Notification, PresenceRow, TaskRequest } from "../hub/records.ts";

export type LivePresenceRow = PresenceRow & { workspace_id: number };

type Listeners = {
  /** "session.changed": the timer's own receiver writes the running session, break and held one. */
  activeState: (state: Partial<ActiveState>) => void;
  /** "team.request": file the request into the inbox or the sent list and announce it. */
  request: (request: TaskRequest) => void;
  /** "team.presence", after the cached presence was patched: requests follow the member's change. */
  presence: (row: LivePresenceRow) => void;
  /** "notification.created" of kind "comment" or "mention": the card notice. */
  taskNotice: (notification: Notification) => void;
};

const listeners: { [K in keyof Listeners]: Set<Listeners[K]> } = {
  activeState: new Set(),
  request: new Set(),
  presence: new Set(),
  taskNotice: new Set(),
};

/** Adds a listener; answers the function that removes it. */
export function onLiveEvent<K extends keyof Listeners>(kind: K, listener: Listeners[K]): () => void {
  listeners[kind].add(listener);
  return () => void listeners[kind].delete(listener);
}

export function hasLiveListeners(kind: keyof Listeners): boolean {
  return listeners[kind].size > 0;
}

/** Runs the listeners of a kind; one that throws does not keep the others from running. */
export function runLiveListeners<K extends keyof Listeners>(kind: K, value: Parameters<Listeners[K]>[0]): void {
  for (const listener of [...listeners[kind]]) {
    try {
      (listener as (v: typeof value) => void)(value);
    } catch (error) {
      console.error(`live ${kind} listener failed`, error);
    }
  }
}
