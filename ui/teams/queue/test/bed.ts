// The queue's test bed: a fresh cache, a queue hub that keeps what it is sent (and fails on demand),
// a timer stand-in that records starts, and clean stores and memory per test.
import { QueryClient } from "@tanstack/react-query";
import type { Board, QueueItem, QueueRun, Session, Task } from "../../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../../core/stores/uiStore.ts";
import { resetToasts, useToastStore } from "../../../core/toast/store.ts";
import type { StartInput } from "../../../sessions/index.ts";
import { resetQueueMemory, queueDeps } from "../links.ts";
import { resetDrafts } from "../drafts.ts";
import { myQueueKey } from "../save.ts";
import { useQueueRunStore } from "../store.ts";
import { resetAll } from "../../../core/links/index.ts";

export const T0 = Date.UTC(2026, 2, 2, 9, 0);

export interface FakeQueueHub {
  stored: QueueItem[];
  run: QueueRun | null;
  sent: QueueItem[][];
  runs: (QueueRun | null)[];
  /** The next setQueue calls fail with this error. */
  failNext: unknown[];
  /** Holds setQueue answers until released (overlap tests). */
  hold: boolean;
  release: () => void;
  queueWithRun: () => Promise<{ queue: QueueItem[]; run: QueueRun | null }>;
  setQueue: (items: QueueItem[]) => Promise<QueueItem[]>;
  setQueueRun: (run: QueueRun | null) => Promise<QueueRun | null>;
}

export function fakeQueueHub(): FakeQueueHub {
  const waiting: (() => void)[] = [];
  const hub: FakeQueueHub = {
    stored: [],
    run: null,
    sent: [],
    runs: [],
    failNext: [],
    hold: false,
    release: () => waiting.splice(0).forEach((go) => go()),
    queueWithRun: async () => ({ queue: [...hub.stored], run: hub.run }),
    setQueue: async (items) => {
      hub.sent.push(items);
      if (hub.hold) await new Promise<void>((go) => waiting.push(go));
      const failure = hub.failNext.shift();
      if (failure) throw failure;
      hub.stored = [...items];
      return [...items];
    },
    setQueueRun: async (run) => {
      hub.runs.push(run);
      hub.run = run;
      return run;
    },
  };
  return hub;
}

export interface FakeTimer {
  running: Session | null;
  starts: { how: "start" | "stopAndStart" | "switch"; input: StartInput }[];
  /** What the next starts answer (true when empty). */
  answers: boolean[];
}

export interface QueueBed {
  hub: FakeQueueHub;
  qc: QueryClient;
  timer: FakeTimer;
}

export function queueBed(): QueueBed {
  const bed = {} as QueueBed;
  beforeEach(() => {
    resetAll();
    bed.hub = fakeQueueHub();
    bed.qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const timer: FakeTimer = { running: null, starts: [], answers: [] };
    bed.timer = timer;
    const starter = (how: FakeTimer["starts"][number]["how"]) => async (input: StartInput) => {
      timer.starts.push({ how, input });
      const ok = timer.answers.length > 0 ? timer.answers.shift()! : true;
      if (ok) timer.running = sessionOn(input);
      return ok;
    };
    queueDeps.set({
      hub: () => bed.hub,
      qc: bed.qc,
      now: () => T0,
      running: () => timer.running,
      startTimer: starter("start"),
      stopAndStart: starter("stopAndStart"),
      switchTask: starter("switch"),
    });
    resetQueueMemory();
    resetDrafts();
    resetToasts();
    useQueueRunStore.setState({ run: null });
    useUiStore.setState({ ...uiDefaults() });
  });
  afterEach(() => {
    bed.qc.clear();
    resetAll();
  });
  return bed;
}

export const card = (task: string, board = "b1", title = `Task ${task}`): QueueItem => ({
  connection_id: "1",
  board_id: board,
  board_name: board === "b1" ? "Website" : "Other",
  task_id: task,
  task_title: title,
});

let sessionIds = 1;
export function sessionOn(input: Partial<StartInput> & { task_id: string }, extra: Partial<Session> = {}): Session {
  return {
    id: sessionIds++,
    connection_id: String(input.connection_id ?? "1"),
    board_id: input.board_id ?? "b1",
    board_name: (input.board_name as string | undefined) ?? "Website",
    task_id: input.task_id,
    task_title: (input.task_title as string | undefined) ?? `Task ${input.task_id}`,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [{ type: "start", at: T0 - 10 * 60_000 }],
    status: "running",
    started_at: T0 - 10 * 60_000,
    ended_at: null,
    ...extra,
  } as Session;
}

export function cacheQueue(bed: QueueBed, items: QueueItem[]): void {
  bed.hub.stored = [...items];
  bed.qc.setQueryData(myQueueKey, [...items]);
}

export const cachedIds = (bed: QueueBed) => (bed.qc.getQueryData<QueueItem[]>(myQueueKey) ?? []).map((c) => c.task_id);

export const board = (extra: Partial<Board> = {}): Board =>
  ({
    connection_id: "1",
    id: "b1",
    name: "Website",
    provider: "native",
    columns: [
      { id: "todo", name: "To do", kind: "todo", color: null },
      { id: "doing", name: "Doing", kind: "doing", color: null },
      { id: "done", name: "Done", kind: "done", color: null },
    ],
    creatable: true,
    parents_as_headings: false,
    ...extra,
  }) as Board;

export const task = (id: string, extra: Partial<Task> = {}): Task =>
  ({
    id,
    connection_id: "1",
    board_id: "b1",
    column_id: "todo",
    parent_id: null,
    title: `Task ${id}`,
    labels: [],
    assignees: [],
    start_at: null,
    due_at: null,
    allotted_minutes: null,
    ...extra,
  }) as Task;

export function cacheBoard(bed: QueueBed, b: Board, tasks: Task[]): void {
  bed.qc.setQueryData(["boards"], [b]);
  bed.qc.setQueryData(["tasks", b.connection_id, b.id], tasks);
}

export const toasts = () => useToastStore.getState().toasts.map((t) => ({ kind: t.kind, message: t.message, action: t.action?.label }));
export const dialog = () => useToastStore.getState().confirm;

/** Lets every settled promise run its follow-ups (and the next-turn answers of dialogs). */
export const flush = async () => {
  for (let i = 0; i < 5; i++) await new Promise((go) => setTimeout(go, 0));
};
