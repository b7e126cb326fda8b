// The timer's test bed: fake timers, a fresh cache, a recording hub and clean stores per test; the
// boards' card actions are filled as every window that starts timers fills them.
import { QueryClient } from "@tanstack/react-query";
import { installCardLinks } from "../../boards/cardLinks.ts";
import { useWriteKeysStore } from "../../core/cache/writeKeys.ts";
import type { Board, Session } from "../../core/hub/records.ts";
import { useLiveStatusStore } from "../../core/stores/liveStatusStore.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useSessionsStore } from "../store.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { cachedActiveSession, cachedHeldSession, resetWriteChain, setHeld, setRunning } from "../chain.ts";
import { timerDeps } from "../links.ts";
import { recordingHub, T0, type RecordingHub } from "./recordingHub.ts";
import { resetAll } from "../../core/links/index.ts";

export interface Bed {
  hub: RecordingHub;
  qc: QueryClient;
}

export function timerBed(): Bed {
  const bed = {} as Bed;
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
    bed.hub = recordingHub();
    bed.qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    resetAll();
    timerDeps.set({ hub: () => bed.hub, now: () => Date.now(), qc: bed.qc });
    installCardLinks();
    resetWriteChain();
    resetToasts();
    useWriteKeysStore.setState({ keys: {} });
    useUiStore.setState({ ...uiDefaults() });
    useLiveStatusStore.setState({ live: "off", lastEventAt: null, silent: false });
  });
  afterEach(() => {
    bed.qc.clear();
    resetAll();
    vi.useRealTimers();
  });
  return bed;
}

/** Lets every settled promise run its follow-ups. */
export const flush = () => vi.advanceTimersByTimeAsync(0);

export const running = (s: Session | null) => setRunning(s);
export const held = (s: Session | null) => setHeld(s);
export const shownRunning = () => cachedActiveSession();
export const shownHeld = () => cachedHeldSession();

export const toasts = () => useToastStore.getState().toasts.map((t) => ({ kind: t.kind, message: t.message }));
export const dialog = () => useToastStore.getState().confirm;
export const receipt = () => useSessionsStore.getState().receipt;

export function cacheBoards(qc: QueryClient, boards: Partial<Board>[]): void {
  qc.setQueryData(["boards"], boards);
}
