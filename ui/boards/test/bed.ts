// The boards' test bed: fake timers, a real QueryClient, a recording hub and clean stores per test.
import { QueryClient } from "@tanstack/react-query";
import { useWriteKeysStore } from "../../frame/cache/writeKeys.ts";
import type { Session, Task } from "../../frame/hub/records.ts";
import { uiDefaults, useUiStore } from "../../frame/stores/uiStore.ts";
import { resetToasts, useToastStore } from "../../frame/toast/store.ts";
import { resetWriteChain, setRunning } from "../../sessions/chain.ts";
import { resetTimerDeps, resetTimerLinks, setTimerDeps } from "../../sessions/links.ts";
import { resetBoardDeps, resetBoardLinks, setBoardDeps, type BoardHub } from "../links.ts";
import { autoFinishing } from "../parentRules.ts";

type Op = Exclude<keyof BoardHub, "core"> | "request";

export interface HubCall {
  op: Op;
  args: unknown[];
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  settled: boolean;
}

export type RecordingHub = BoardHub & {
  calls: HubCall[];
  answer: (op: Op, handler: (...args: any[]) => unknown) => void;
  of: (op: Op) => HubCall[];
  next: (op: Op) => HubCall;
};

const ops: Op[] = ["createTask", "updateTask", "completeTask", "task", "tasks", "job", "failedWrites", "discardWrite", "request"];

export function recordingHub(): RecordingHub {
  const calls: HubCall[] = [];
  const handlers = new Map<Op, (...args: any[]) => unknown>();
  const record = (op: Op) => (...args: unknown[]) =>
    new Promise((resolve, reject) => {
      const call: HubCall = {
        op,
        args,
        settled: false,
        resolve: (v) => ((call.settled = true), resolve(v)),
        reject: (e) => ((call.settled = true), reject(e)),
      };
      calls.push(call);
      const handler = handlers.get(op);
      if (handler) {
        try {
          Promise.resolve(handler(...args)).then(call.resolve, call.reject);
        } catch (error) {
          call.reject(error);
        }
      }
    });
  const hub = { calls } as unknown as RecordingHub;
  for (const op of ops) if (op !== "request") (hub as unknown as Record<string, unknown>)[op] = record(op);
  (hub as { core: unknown }).core = { request: record("request") };
  hub.answer = (op, handler) => void handlers.set(op, handler);
  hub.of = (op) => calls.filter((c) => c.op === op);
  hub.next = (op) => {
    const found = calls.find((c) => c.op === op && !c.settled);
    if (!found) throw new Error(`no open ${op} call`);
    return found;
  };
  return hub;
}

export const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);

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
    setBoardDeps({ hub: () => bed.hub, qc: bed.qc, now: () => Date.now() });
    setTimerDeps({ qc: bed.qc, now: () => Date.now() });
    resetWriteChain();
    resetTimerLinks();
    resetBoardLinks();
    resetToasts();
    autoFinishing.clear();
    useWriteKeysStore.setState({ keys: {} });
    useUiStore.setState({ ...uiDefaults() });
  });
  afterEach(() => {
    bed.qc.clear();
    resetBoardDeps();
    resetTimerDeps();
    vi.useRealTimers();
  });
  return bed;
}

export const flush = () => vi.advanceTimersByTimeAsync(0);
export const toasts = () => useToastStore.getState().toasts.map((t) => ({ kind: t.kind, message: t.message, action: t.action?.label }));
export const lastToast = () => useToastStore.getState().toasts.at(-1);
export const dialog = () => useToastStore.getState().confirm;

export function runningOn(task: Pick<Task, "connection_id" | "board_id" | "id" | "title">): void {
  const session: Session = {
    id: 1,
    connection_id: task.connection_id,
    board_id: task.board_id,
    board_name: "Client work",
    task_id: task.id,
    task_title: task.title,
    description: null,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [{ type: "start", at: T0 }],
    status: "running",
    private: false,
    started_at: T0,
    ended_at: null,
  };
  setRunning(session);
}
