// The status of this window's live-update link. Memory only; every window starts "off".
import { create } from "zustand";

export type LiveState = "off" | "connecting" | "live";
export type LiveStatusWord = LiveState | "silent" | "unproven";

export interface LiveStatus {
  live: LiveState;
  lastEventAt: number | null;
  silent: boolean;
}

export interface LiveStatusState extends LiveStatus {
  setLive: (live: LiveState) => void;
  /** A live event arrived at `at`: no longer silent, and the quiet-after-write timer stops. */
  noteEvent: (at: number) => void;
  setSilent: (silent: boolean) => void;
  /**
   * After a write the hub should announce, sent at `sentAt`: silent unless an event arrives within
   * 6000 ms. An event that came after the write was sent already answered it (the hub announces a
   * write as it answers it, so its event often lands before the answer does): nothing to wait for.
   */
  expectLiveEvent: (sentAt?: number) => void;
}

/** How long after a write to the running session a live event may take before the link counts as silent. */
export const QUIET_AFTER_WRITE_MS = 6000;

let quietTimer: ReturnType<typeof setTimeout> | null = null;

function clearQuietTimer(): void {
  if (quietTimer !== null) clearTimeout(quietTimer);
  quietTimer = null;
}

export const useLiveStatusStore = create<LiveStatusState>()((set, get) => ({
  live: "off",
  lastEventAt: null,
  silent: false,
  setLive: (live) => set({ live }),
  noteEvent: (at) => {
    clearQuietTimer();
    set({ lastEventAt: at, silent: false });
  },
  setSilent: (silent) => set({ silent }),
  expectLiveEvent: (sentAt) => {
    const { live, lastEventAt } = get();
    if (live !== "live") return;
    if (sentAt !== undefined && lastEventAt !== null && lastEventAt >= sentAt) return;
    clearQuietTimer();
    quietTimer = setTimeout(() => {
      quietTimer = null;
      if (get().live === "live") set({ silent: true });
    }, QUIET_AFTER_WRITE_MS);
  },
}));

/** Live events are proven to arrive: polling may stretch its intervals. */
export function liveUpdatesWorking(status: LiveStatus = useLiveStatusStore.getState()): boolean {
  return status.live === "live" && status.lastEventAt !== null && !status.silent;
}

export function liveStatusWord(status: LiveStatus): LiveStatusWord {
  if (status.live !== "live") return status.live;
  if (status.silent) return "silent";
  if (status.lastEventAt === null) return "unproven";
  return "live";
}

export const liveStatusTexts: Record<LiveStatusWord, string> = {
  live: "Live updates on",
  unproven: "Connected. Checking every few seconds until the first live update arrives",
  silent: "Connected, but live updates are not arriving. Checking every few seconds instead",
  connecting: "Connecting to live updates. Checking every few seconds meanwhile",
  off: "Checking every few seconds",
};

/** Selector hook: whether polling may stretch right now. */
export function useLiveUpdatesWorking(): boolean {
  return useLiveStatusStore((s) => liveUpdatesWorking(s));
}
