// What the timer controller reaches outside itself: the hub, the clock and the cache (replaceable
// in tests), and the registration points through which other subsystems hook into the timer, so
// that this folder never imports them.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../core/cache/queryClient.ts";
import { joinResetAll, linkSet } from "../core/links/index.ts";
import { getHub, type HubClient } from "../core/hub/index.ts";
import type { Session } from "../core/hub/records.ts";

/** The hub operations the timer calls. */
export type TimerHub = Pick<
  HubClient,
  | "activeSession"
  | "activeState"
  | "session"
  | "sessions"
  | "runSessions"
  | "startSession"
  | "sendEvent"
  | "switchTask"
  | "holdRun"
  | "nextStep"
  | "updateSession"
  | "startBreak"
  | "skipBreak"
  | "answerTaskRequest"
  | "nextInQueue"
  | "task"
>;

export interface TimerDeps {
  hub: () => TimerHub;
  now: () => number;
  qc: QueryClient;
}

/** The hub, clock and cache the timer uses (tests put their own). */
export const timerDeps = linkSet<TimerDeps>({ hub: () => getHub(), now: () => Date.now(), qc: queryClient });

// ---- Hooks other subsystems install --------------------------------------------------------

/**
 * Awaited at the start of every session write: first what the last starts set off (a card moved on),
 * so a stop or a next step that finishes the card never reaches the hub before it, then the hook.
 */
export async function runBeforeTimerAction(): Promise<void> {
  await startWorkSettled();
  await timerLinks().beforeTimerAction();
}

export async function focusGuardTookOver(): Promise<boolean> {
  const guard = timerLinks().focusGuard;
  return guard ? (await guard()) === true : false;
}

type StopListener = (session: Session) => void;
const stopListeners = new Set<StopListener>();

/** Called with every session this window stopped; answers the function that removes the listener. */
export function onSessionStopped(listener: StopListener): () => void {
  stopListeners.add(listener);
  return () => stopListeners.delete(listener);
}

export function emitSessionStopped(session: Session): void {
  for (const listener of [...stopListeners]) {
    try {
      listener(session);
    } catch (error) {
      console.error(error);
    }
  }
}

type StartListener = (session: Session) => unknown;
const startListeners = new Set<StartListener>();
/** What listeners set off for the latest starts and is not done yet. */
const startWork = new Set<Promise<unknown>>();
/** How long a timer action waits for what a start set off before it goes ahead anyway. */
export const START_WORK_WAIT_MS = 10_000;

/**
 * Called with every session this window began on a task: a start, a switch to another task, a job's
 * next step, a request's session; answers the function that removes the listener. A listener that
 * answers a promise holds the window's next timer action until it settles (at most
 * `START_WORK_WAIT_MS`).
 */
export function onSessionStarted(listener: StartListener): () => void {
  startListeners.add(listener);
  return () => startListeners.delete(listener);
}

export function emitSessionStarted(session: Session | null | undefined): void {
  if (!session) return;
  for (const listener of [...startListeners]) {
    try {
      const result = listener(session);
      if (result instanceof Promise) {
        const work: Promise<unknown> = result.catch((error: unknown) => console.error(error)).finally(() => startWork.delete(work));
        startWork.add(work);
      }
    } catch (error) {
      console.error(error);
    }
  }
}

async function startWorkSettled(): Promise<void> {
  if (startWork.size === 0) return;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, START_WORK_WAIT_MS);
  });
  await Promise.race([Promise.allSettled([...startWork]), limit]);
  clearTimeout(timer);
}

export interface TimerLinks {
  /** Awaited at the start of every session write (idle watching closes an open idle span in it). */
  beforeTimerAction: () => Promise<unknown> | unknown;
  /** Consulted before a "focus" event: answering true means it took over and the event is not sent. */
  focusGuard: (() => Promise<boolean> | boolean) | null;
  /** Writes finished sessions into the calendar log. */
  logSessionsToCalendar: (sessions: Session[]) => void | Promise<void>;
  /** After a switch from one task to another (the queue puts the old one back at its front). */
  autoQueueNext: (from: Session, to: Session) => void | Promise<void>;
  /** Moves the app to another space (a board shared into it was started). */
  switchSpace: (workspaceId: number | null) => void;
  /** Whether new timers start private. */
  startsPrivate: () => boolean;
}

/** The hooks other subsystems install; each does nothing until its owner fills it. */
export const timerLinks = linkSet<TimerLinks>({
  beforeTimerAction: () => undefined,
  focusGuard: null,
  logSessionsToCalendar: () => undefined,
  autoQueueNext: () => undefined,
  switchSpace: () => undefined,
  startsPrivate: () => false,
});

// The window's stop listeners and what starts set off go with every link in a test's reset.
joinResetAll(() => {
  stopListeners.clear();
  startWork.clear();
});

/** Runs a link, keeping its failure away from the timer operation that called it. */
export function callLink<A extends unknown[]>(fn: (...args: A) => unknown, ...args: A): void {
  try {
    const result = fn(...args);
    if (result instanceof Promise) result.catch((error: unknown) => console.error(error));
  } catch (error) {
    console.error(error);
  }
}
