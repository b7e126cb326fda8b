// Sessions and breaks; the user's queue and sprint.
import type { ActiveState, BillingResult, Break, NextStepAnswer, QueueItem, QueueRun, Session, SessionEventType, Sprint } from "../records.ts";
import { data, member, nothing, type HubCore } from "./shared.ts";

export type SessionQuery = { status?: string; from?: string | number; to?: string | number; tz?: string };
export type StartInput = Record<string, unknown>;
export type EventOptions = { at?: number; reason?: string | null; block?: number; seconds?: number; back_at?: number };

export function sessionOperations(core: HubCore) {
  const { request, now } = core;
  return {
    activeSession: (): Promise<Session | null> => request("GET", "/sessions/active").then(data<Session | null>),
    activeState: (): Promise<ActiveState> =>
      request("GET", "/sessions/active").then((answer) => {
        const a = answer as { data?: Session | null; break?: Break | null; held?: Session | null } | null;
        return { session: a?.data ?? null, break: a?.break ?? null, held: a?.held ?? null };
      }),
    session: (sessionId: number): Promise<Session> => request("GET", `/sessions/${sessionId}`).then(data<Session>),
    sessions: (query: SessionQuery): Promise<Session[]> => request("GET", "/sessions", undefined, query).then(data<Session[]>),
    runSessions: (runId: string | number): Promise<Session[]> => request("GET", "/sessions", undefined, { run_id: runId }).then(data<Session[]>),
    startSession: (body: StartInput): Promise<Session> => request("POST", "/sessions", { ...body, at: now() }).then(data<Session>),
    sendEvent: (sessionId: number, type: SessionEventType, options: EventOptions = {}): Promise<Session> => {
      const body: Record<string, unknown> = { type, at: options.at ?? now(), reason: options.reason ?? null };
      if (options.block !== undefined) body.block = options.block;
      if (options.seconds !== undefined) body.seconds = options.seconds;
      if (options.back_at !== undefined) body.back_at = options.back_at;
      return request("POST", `/sessions/${sessionId}/events`, body).then(data<Session>);
    },
    switchTask: (sessionId: number, input: StartInput & { at?: number }): Promise<Session> =>
      request("POST", `/sessions/${sessionId}/switch`, { ...input, at: input.at ?? now() }).then(data<Session>),
    holdRun: (sessionId: number, at: number = now()): Promise<Session> => request("POST", `/sessions/${sessionId}/hold`, { at }).then(data<Session>),
    nextStep: (sessionId: number, options: { at?: number; complete?: boolean } = {}): Promise<NextStepAnswer> =>
      request("POST", `/sessions/${sessionId}/next`, { at: options.at ?? now(), complete: options.complete ?? true }),
    arrive: (sessionId: number, at?: number): Promise<unknown> => request("POST", `/sessions/${sessionId}/arrive`, { at: at ?? now() }),
    updateSession: (sessionId: number, patch: Record<string, unknown>): Promise<Session> =>
      request("PATCH", `/sessions/${sessionId}`, patch).then(data<Session>),
    discardSession: (sessionId: number): Promise<void> => request("DELETE", `/sessions/${sessionId}`).then(nothing),
    sendToBilling: (sessionIds: number[]): Promise<BillingResult[]> =>
      request("POST", "/billing/send", { session_ids: sessionIds }).then(data<BillingResult[]>),
    startBreak: (body: { minutes: number } | { until: number }): Promise<Break> => request("POST", "/break", body).then(data<Break>),
    skipBreak: (): Promise<void> => request("DELETE", "/break").then(nothing),

    queue: (): Promise<QueueItem[]> => request("GET", "/me/queue").then(data<QueueItem[]>),
    queueWithRun: (): Promise<{ queue: QueueItem[]; run: QueueRun | null }> =>
      request("GET", "/me/queue").then((answer) => {
        const a = answer as { data?: QueueItem[]; run?: QueueRun | null } | null;
        return { queue: a?.data as QueueItem[], run: a?.run ?? null };
      }),
    setQueue: (items: QueueItem[]): Promise<QueueItem[]> => request("PUT", "/me/queue", { items }).then(data<QueueItem[]>),
    setQueueRun: (run: QueueRun | null): Promise<QueueRun | null> => request("PUT", "/me/queue/run", { run }).then(member<QueueRun | null>("run")),
    sprint: (): Promise<Sprint | null> => request("GET", "/me/sprint").then(member<Sprint | null>("sprint")),
    setSprint: (sprint: Sprint | null): Promise<Sprint | null> => request("PUT", "/me/sprint", { sprint }).then(member<Sprint | null>("sprint")),
  };
}
