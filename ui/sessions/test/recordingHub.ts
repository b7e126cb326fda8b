// A hub stand-in for the timer's tests: it records every operation the timer calls and leaves
// each answer to the test, or answers at once through a handler the test installs.
import type { Session, SessionEvent } from "../../core/hub/records.ts";
import type { TimerHub } from "../links.ts";

/** One call the code under test made, open until the test (or an installed handler) settles it. */
export interface HubCall<Op extends string = string> {
  op: Op;
  args: unknown[];
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
  settled: boolean;
}

/** An operation's stand-in answer: it takes the operation's own arguments, which each test reads as it needs. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Handler = (...args: any[]) => unknown;

export interface Recorder<Op extends string> {
  calls: HubCall<Op>[];
  /** A stand-in for `op`: each call is recorded and answered by a handler or later by the test. */
  record: (op: Op) => (...args: unknown[]) => Promise<unknown>;
  /** Answers every later call of `op` at once through the handler. */
  answer: (op: Op, handler: Handler) => void;
  /** The calls of one operation, in order. */
  of: (op: Op) => HubCall<Op>[];
  /** The oldest unsettled call of `op`. */
  next: (op: Op) => HubCall<Op>;
}

/** The recording core of a hub stand-in, for any set of operation names. */
export function recorder<Op extends string>(): Recorder<Op> {
  const calls: HubCall<Op>[] = [];
  const handlers = new Map<Op, Handler>();
  const record =
    (op: Op) =>
    (...args: unknown[]) =>
      new Promise((resolve, reject) => {
        const call: HubCall<Op> = {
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
  return {
    calls,
    record,
    answer: (op, handler) => void handlers.set(op, handler),
    of: (op) => calls.filter((c) => c.op === op),
    next: (op) => {
      const found = calls.find((c) => c.op === op && !c.settled);
      if (!found) throw new Error(`no open ${op} call`);
      return found;
    },
  };
}

type Op = keyof TimerHub;

export type RecordingHub = TimerHub &
  Omit<Recorder<Op>, "record"> & {
    /** "op:type" labels of the calls so far (the event type for sendEvent). */
    log: () => string[];
  };

const ops: Op[] = [
  "activeSession",
  "activeState",
  "session",
  "sessions",
  "runSessions",
  "startSession",
  "sendEvent",
  "switchTask",
  "holdRun",
  "nextStep",
  "updateSession",
  "startBreak",
  "skipBreak",
  "answerTaskRequest",
  "nextInQueue",
  "task",
];

export function recordingHub(): RecordingHub {
  const { record, ...rest } = recorder<Op>();
  const hub = { ...rest } as unknown as RecordingHub;
  for (const op of ops) (hub as unknown as Record<string, unknown>)[op] = record(op);
  hub.log = () => hub.calls.map((c) => (c.op === "sendEvent" ? `sendEvent:${c.args[1] as string}` : c.op));
  return hub;
}

export const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);

export function session(over: Partial<Session> = {}): Session {
  return {
    id: 1,
    connection_id: 1,
    board_id: "b1",
    board_name: "Client work",
    task_id: "t1",
    task_title: "Write the report",
    description: null,
    mode: "pomodoro",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [{ type: "start", at: T0 }],
    status: "running",
    private: false,
    started_at: T0,
    ended_at: null,
    ...over,
  };
}

export const rhythm = {
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover: "tap" as const,
};

/** A run's pomodoro session. */
export const runSession = (over: Partial<Session> = {}) => session({ rhythm, run_id: 7, ...over });

/** The session with one more event, as a hub would answer. */
export const withEvent = (s: Session, event: SessionEvent): Session => ({ ...s, events: [...s.events, event] });
