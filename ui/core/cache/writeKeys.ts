// Which writes are under way in this window, by write key, so screens can dim the card or session
// being written and a second write of the same thing can be skipped.
import { create } from "zustand";
import { linkSet } from "../links/index.ts";

export interface WriteKeyEntry {
  label: string | null;
  /** When the first holder began, ms since 1970. */
  since: number;
  count: number;
}

export const useWriteKeysStore = create<{ keys: Record<string, WriteKeyEntry> }>()(() => ({ keys: {} }));

/** The clock that stamps `since` (tests put their own). */
export const writeKeysDeps = linkSet({ now: (): number => Date.now() });

export function markWriteKey(key: string, label: string | null = null): void {
  useWriteKeysStore.setState((s) => {
    const old = s.keys[key];
    const entry: WriteKeyEntry = old
      ? { label: label ?? old.label ?? null, since: old.since, count: old.count + 1 }
      : { label, since: writeKeysDeps().now(), count: 1 };
    return { keys: { ...s.keys, [key]: entry } };
  });
}

export function unmarkWriteKey(key: string): void {
  useWriteKeysStore.setState((s) => {
    const old = s.keys[key];
    if (!old) return s;
    const keys = { ...s.keys };
    if (old.count <= 1) delete keys[key];
    else keys[key] = { ...old, count: old.count - 1 };
    return { keys };
  });
}

export function isWriteInFlight(key: string): boolean {
  return key in useWriteKeysStore.getState().keys;
}

export function useWriteInFlight(key: string): boolean {
  return useWriteKeysStore((s) => key in s.keys);
}

export function useWritesInFlight(): Record<string, WriteKeyEntry> {
  return useWriteKeysStore((s) => s.keys);
}

/** Runs `fn` only when nothing holds the key (holding it meanwhile); otherwise resolves with nothing. */
export async function runIfFree<T>(key: string, fn: () => Promise<T> | T, label: string | null = null): Promise<T | undefined> {
  if (isWriteInFlight(key)) return undefined;
  markWriteKey(key, label);
  try {
    return await fn();
  } finally {
    unmarkWriteKey(key);
  }
}

/** Holds every key while `fn` runs, whatever else holds them. */
export async function withWriteKeys<T>(keys: string | readonly string[], fn: () => Promise<T> | T, label: string | null = null): Promise<T> {
  const list = typeof keys === "string" ? [keys] : [...keys];
  for (const key of list) markWriteKey(key, label);
  try {
    return await fn();
  } finally {
    for (const key of list) unmarkWriteKey(key);
  }
}

type Ids = { connection_id: number | string; board_id: string };

/** The write keys of the things screens dim while they are written. */
export const writeKeys = {
  task: (task: Ids & { id: string | number }) => `task:${task.connection_id}:${task.board_id}:${task.id}`,
  start: (start: Ids & { task_id: string | number }) => `start:${start.connection_id}:${start.board_id}:${start.task_id}`,
  session: (id: string | number) => `session:${id}`,
};
