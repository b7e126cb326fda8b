// The boards' test bed: fake timers, a real QueryClient, a recording hub and clean stores per test.
import { QueryClient } from "@tanstack/react-query";
import { useWriteKeysStore } from "../../core/cache/writeKeys.ts";
import type { Task } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { resetWriteChain, setRunning } from "../../sessions/chain.ts";
import { timerDeps } from "../../sessions/links.ts";
import { boardDeps, type BoardHub } from "../links.ts";
import { autoFinishing } from "../parentRules.ts";
import { recorder, session, T0, type HubCall as SessionsHubCall, type Recorder } from "../../sessions/test/recordingHub.ts";
import { resetAll } from "../../core/links/index.ts";

type Op = Exclude<keyof BoardHub, "core"> | "request";

export type HubCall = SessionsHubCall<Op>;

export type RecordingHub = BoardHub & Omit<Recorder<Op>, "record">;

const ops: Op[] = ["createTask", "updateTask", "completeTask", "task", "tasks", "job", "failedWrites", "discardWrite"];

/** The boards' hub stand-in: every board operation and the raw `core.request` are recorded. */
export function recordingHub(): RecordingHub {
  const { record, ...rest } = recorder<Op>();
  const hub = { ...rest } as unknown as RecordingHub;
  for (const op of ops) (hub as unknown as Record<string, unknown>)[op] = record(op);
  (hub as { core: unknown }).core = { request: record("request") };
  return hub;
}

export { T0 };

export interface Bed {
  hub: RecordingHub;
  qc: QueryClient;
}

export function boardBed(): Bed {
  const bed = {} as Bed;
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
    bed.hub = recordingHub();
    bed.qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    resetAll();
    boardDeps.set({ hub: () => bed.hub, qc: bed.qc, now: () => Date.now() });
    timerDeps.set({ qc: bed.qc, now: () => Date.now() });
    resetWriteChain();
    resetToasts();
    autoFinishing.clear();
    useWriteKeysStore.setState({ keys: {} });
    useUiStore.setState({ ...uiDefaults() });
  });
  afterEach(() => {
    bed.qc.clear();
    resetAll();
    vi.useRealTimers();
  });
  return bed;
}

export const flush = () => vi.advanceTimersByTimeAsync(0);
export const toasts = () => useToastStore.getState().toasts.map((t) => ({ kind: t.kind, message: t.message, action: t.action?.label }));
export const lastToast = () => useToastStore.getState().toasts.at(-1);
export const dialog = () => useToastStore.getState().confirm;

export function runningOn(task: Pick<Task, "connection_id" | "board_id" | "id" | "title">): void {
  setRunning(session({ connection_id: task.connection_id, board_id: task.board_id, task_id: task.id, task_title: task.title, mode: "open" }));
}
