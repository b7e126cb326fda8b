// Starting, switching and holding: a new session, a held run resumed on another task, a running
// run moved to another task in the same block, and the run set aside.
import { runIfFree, withWriteKeys, writeKeys } from "../core/cache/writeKeys.ts";
import { HubError } from "../core/hub/errors.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Session } from "../core/hub/records.ts";
import type { StartInput } from "../core/hub/sessionTypes.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { ask, showToast } from "../core/toast/store.ts";
import {
  beginWrite,
  cachedActiveSession,
  cachedHeldSession,
  endWrite,
  expectLiveEvent,
  inChain,
  invalidate,
  invalidateRunning,
  setBreak,
  setHeld,
  setRunning,
} from "./chain.ts";
import { adoptConflict } from "./conflict.ts";
import { eventTimeNow } from "./events.ts";
import { refreshKeys } from "./keys.ts";
import { callLink, emitSessionStarted, emitSessionStopped, runBeforeTimerAction, timerDeps, timerLinks } from "./links.ts";
import { sameTask } from "./model/index.ts";
import { fileOpenReceipt, foldAt, routeToSession, sessionBills } from "./receipt.ts";
import { timerTexts } from "./texts.ts";

export type { StartInput } from "../core/hub/sessionTypes.ts";

export const START_LOCK = "timer:start";
/** A second start of the running task this soon after it began is the same start. */
export const DOUBLE_START_MS = 15_000;

/** An input carries a held run on: no mode or "pomodoro", no length, not travel. */
export function continuesRun(input: StartInput): boolean {
  const mode = input.mode ?? null;
  return (mode === null || mode === "pomodoro") && (input.work_minutes ?? null) === null && input.kind !== "travel";
}

/** The input less its mode and length, for a switch. */
export function withoutModeAndLength(input: StartInput): StartInput {
  const { mode: _mode, work_minutes: _length, ...rest } = input;
  return rest as StartInput;
}

/** A running allotment's remaining minutes follow the work to the next card. */
export function carryAllotment(input: StartInput, running: Session | null, now: number = timerDeps().now()): StartInput {
  if (!running || running.mode !== "allotted" || running.status !== "running") return input;
  const state = foldAt(running, now);
  if (state.remainingMs <= 0) return input;
  return { ...input, mode: "allotted", work_minutes: Math.max(1, Math.ceil(state.remainingMs / 60_000)) };
}

const taskTimeOf = (s: Pick<Session, "connection_id" | "board_id" | "task_id">) => refreshKeys.taskTime(s.connection_id, s.board_id, s.task_id);

/** Starts a timer; true when a session started or an equal one was adopted. */
export async function startTimer(input: StartInput): Promise<boolean> {
  const started = await runIfFree(START_LOCK, () => withWriteKeys(writeKeys.start(input), () => startSteps(input)));
  return started ?? false;
}

async function startSteps(input: StartInput): Promise<boolean> {
  if (cachedHeldSession() && !cachedActiveSession() && continuesRun(input)) {
    const switched = await switchSessionTask(withoutModeAndLength(input));
    if (switched) {
      fileOpenReceipt();
      routeToSession(cachedActiveSession());
    }
    return switched;
  }
  await runBeforeTimerAction();
  const { hub, now } = timerDeps();
  beginWrite();
  let session: Session;
  try {
    session = await inChain(() => hub().startSession({ ...input, at: now() }));
  } catch (error) {
    return startRefused(error, input);
  } finally {
    endWrite();
  }
  expectLiveEvent();
  setRunning(session);
  setHeld(null);
  setBreak(null);
  invalidate(taskTimeOf(session), refreshKeys.doing, refreshKeys.jobs, refreshKeys.presence);
  fileOpenReceipt();
  const ui = useUiStore.getState();
  if (ui.startTravel) ui.setStartTravel(false);
  routeToSession(session);
  emitSessionStarted(session);
  return true;
}

function startRefused(error: unknown, input: StartInput): boolean {
  if (!(error instanceof HubError) || error.status !== 409) {
    showToast("error", errorText(error));
    return false;
  }
  const data = error.body.data;
  const running = data && typeof data === "object" && !Array.isArray(data) ? (data as Session) : cachedActiveSession();
  const now = timerDeps().now();
  if (running && sameTask(running, input) && running.started_at !== null && now - running.started_at < DOUBLE_START_MS) {
    if (!cachedActiveSession()) setRunning(running);
    routeToSession(running);
    return true;
  }
  askAboutRunning(running, input);
  return false;
}

/** The dialog for a start that met a timer started elsewhere; the choice runs as a new operation. */
function askAboutRunning(running: Session | null, input: StartInput): void {
  const next = input.task_title ?? "";
  const stopAndStartIt = () => void stopAndStart(input, running ?? undefined);
  if (!running) {
    ask({ title: timerTexts.conflictTitle, body: timerTexts.conflictUnknown(next), confirmLabel: timerTexts.stopAndStart, onConfirm: stopAndStartIt });
    return;
  }
  const bills = sessionBills(running);
  if (running.mode === "pomodoro" && running.rhythm && continuesRun(input)) {
    ask({
      title: timerTexts.conflictTitle,
      body: timerTexts.conflictSwitchOrStop(running.task_title ?? "", next, bills),
      confirmLabel: timerTexts.switchTask,
      onConfirm: async () => {
        // The run may have been started elsewhere and not be cached here yet.
        if (!cachedActiveSession() && !cachedHeldSession()) setRunning(running);
        if (await switchSessionTask(withoutModeAndLength(input))) routeToSession(cachedActiveSession());
      },
      other: { label: timerTexts.stopAndStart, onPick: stopAndStartIt },
    });
    return;
  }
  ask({
    title: timerTexts.conflictTitle,
    body: timerTexts.conflictStop(running.task_title ?? "", next, bills),
    confirmLabel: timerTexts.stopAndStart,
    onConfirm: stopAndStartIt,
  });
}

/**
 * Stops a session without a receipt and starts the input. The stop goes through the write chain
 * after the before-action hook, so events and idle reports already queued for the stopped session
 * reach the hub first.
 */
export async function stopAndStart(input: StartInput, session?: Session): Promise<boolean> {
  const started = await runIfFree(START_LOCK, () =>
    withWriteKeys(writeKeys.start(input), async () => {
      await runBeforeTimerAction();
      const { hub, now } = timerDeps();
      try {
        const target = session ?? (await hub().activeSession());
        if (target) {
          const at = eventTimeNow(target, now());
          beginWrite();
          let stopped: Session;
          try {
            stopped = await inChain(() => hub().sendEvent(target.id, "stop", { at }));
          } finally {
            endWrite();
          }
          if (cachedActiveSession()?.id === target.id) setRunning(null);
          if (cachedHeldSession()?.id === target.id) setHeld(null);
          callLink(timerLinks().logSessionsToCalendar, [stopped]);
          emitSessionStopped(stopped);
          invalidate(refreshKeys.sessions);
        }
      } catch (error) {
        showToast("error", errorText(error));
        return false;
      }
      return startSteps(input);
    }),
  );
  return started ?? false;
}

/** Moves the running (else the held) session to another task in the same block. */
export async function switchSessionTask(input: StartInput): Promise<boolean> {
  await runBeforeTimerAction();
  const old = cachedActiveSession() ?? cachedHeldSession();
  if (!old) return false;
  const { hub, now } = timerDeps();
  const isPrivate = input.private ?? old.private ?? timerLinks().startsPrivate();
  const { private: _given, ...rest } = input;
  const body: StartInput = { ...rest, ...(isPrivate ? { private: true } : {}), at: now() };
  beginWrite();
  try {
    const next = await inChain(() => hub().switchTask(old.id, body));
    expectLiveEvent();
    setRunning(next);
    setHeld(null);
    invalidate(taskTimeOf(old), taskTimeOf(next), refreshKeys.doing, refreshKeys.presence);
    callLink(timerLinks().autoQueueNext, old, next);
    emitSessionStarted(next);
    return true;
  } catch (error) {
    if (!adoptConflict(error)) {
      showToast("error", errorText(error));
      invalidateRunning();
    }
    return false;
  } finally {
    endWrite();
  }
}

/** Sets the running pomodoro run aside ("hold"); false for a session outside a run. */
export async function holdSession(): Promise<boolean> {
  await runBeforeTimerAction();
  const session = cachedActiveSession();
  if (!session || session.run_id === null || session.run_id === undefined || !session.rhythm) return false;
  const { hub, now } = timerDeps();
  const at = eventTimeNow(session, now());
  setRunning(null);
  setHeld({ ...session, status: "parked", events: [...session.events, { type: "park", at, reason: "hold" }] });
  beginWrite();
  try {
    const held = await inChain(() => hub().holdRun(session.id, at));
    expectLiveEvent();
    setHeld(held);
    invalidate(taskTimeOf(session), refreshKeys.presence);
    return true;
  } catch (error) {
    if (!adoptConflict(error)) {
      setRunning(session);
      setHeld(null);
      showToast("error", errorText(error));
      invalidateRunning();
    }
    return false;
  } finally {
    endWrite();
  }
}
