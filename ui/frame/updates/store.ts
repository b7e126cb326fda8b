// The update flow's state in this window (not kept): what the last check found and how far it got.
import { create } from "zustand";

export type UpdatePhase = "idle" | "checking" | "current" | "downloading" | "ready" | "error";

export interface UpdaterStatus {
  phase: UpdatePhase;
  /** The update being fetched (or fetched). */
  version: string | null;
  /** The update's release body. */
  notes: string | null;
  error: string | null;
  /** Bytes of the download so far and its whole size when known, while downloading. */
  progress: { received: number; total: number | null } | null;
}

export const updaterIdle: UpdaterStatus = { phase: "idle", version: null, notes: null, error: null, progress: null };

export const useUpdaterStatus = create<UpdaterStatus>()(() => ({ ...updaterIdle }));

/**
 * Where "How do you work?" stands in this window: "unknown" until the hub's answer about the account
 * has come, "asking" while it is open, "settled" otherwise. "What’s new" waits for "settled".
 */
export type FirstRunState = "unknown" | "asking" | "settled";
export const useFirstRun = create<{ state: FirstRunState }>()(() => ({ state: "settled" }));
