// Moving on inside a job or a request: the job's next step, the next item of a request queue, and
// accepting a request that starts a session.
import { errorText } from "../core/hub/errorText.ts";
import type { NextInQueueAnswer, Session, TaskRequest } from "../core/hub/records.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useSessionsStore } from "./store.ts";
import { showToast } from "../core/toast/store.ts";
import { beginWrite, cachedActiveSession, endWrite, expectLiveEvent, inChain, invalidate, invalidateRunning, setBreak, setRunning } from "./chain.ts";
import { adoptConflict } from "./conflict.ts";
import { refreshKeys } from "./keys.ts";
import { callLink, emitSessionStarted, runBeforeTimerAction, timerDeps, timerLinks } from "./links.ts";
import { sessionWorkMs } from "./model/index.ts";
import { clearReceipt, fileOpenReceipt, routeToSession } from "./receipt.ts";
import { timerTexts, workedText } from "./texts.ts";

function invalidateAfterStep(old: Session | null): void {
  invalidate(refreshKeys.sessions, refreshKeys.boards, refreshKeys.doing, refreshKeys.jobs, refreshKeys.presence);
  if (old) {
    invalidate(refreshKeys.tasks(old.connection_id, old.board_id), refreshKeys.taskTime(old.connection_id, old.board_id, old.task_id));
  }
}

/** The running job session moves to the job's next step. */
export async function goToNextStep({ complete = true }: { complete?: boolean } = {}): Promise<boolean> {
  await runBeforeTimerAction();
  const old = cachedActiveSession();
  if (!old) return false;
  const { hub, now } = timerDeps();
  beginWrite();
  try {
    const answer = await inChain(() => hub().nextStep(old.id, { at: now(), complete }));
    expectLiveEvent();
    const finished = answer.finished ?? [];
    callLink(timerLinks().logSessionsToCalendar, finished);
    clearReceipt();
    const ui = useUiStore.getState();
    useSessionsStore.getState().setSteppedTo(answer.data?.id ?? null);
    setRunning(answer.data ?? null);
    setBreak(null);
    const worked = finished.reduce((sum, s) => sum + workedSeconds(s), 0);
    showToast("success", timerTexts.filed(old.task_title, workedText(worked)));
    if ((answer as { job_done?: unknown }).job_done && old.connection_id !== null && old.board_id !== null)
      ui.showJob({ connection_id: old.connection_id, board_id: old.board_id });
    emitSessionStarted(answer.data);
    return true;
  } catch (error) {
    if (!adoptConflict(error)) showToast("error", errorText(error));
    return false;
  } finally {
    endWrite();
    invalidateAfterStep(old);
  }
}

/** Finishes or skips the current item of a request queue and starts the next; failures reach the caller. */
export async function nextInQueueSession(requestId: number, { skip = false }: { skip?: boolean } = {}): Promise<NextInQueueAnswer & { finished: Session[] }> {
  await runBeforeTimerAction();
  const old = cachedActiveSession();
  const { hub } = timerDeps();
  beginWrite();
  try {
    const answer = await inChain(() => hub().nextInQueue(requestId, { skip, complete: !skip }));
    expectLiveEvent();
    const finished = answer.finished ?? [];
    callLink(timerLinks().logSessionsToCalendar, finished);
    if (answer.session) {
      useSessionsStore.getState().setSteppedTo(answer.session.id);
      setRunning(answer.session);
      setBreak(null);
      fileOpenReceipt();
      routeToSession(answer.session);
      invalidate(refreshKeys.taskTime(answer.session.connection_id, answer.session.board_id, answer.session.task_id));
      emitSessionStarted(answer.session);
    } else if (old && finished.some((s) => s.id === old.id)) {
      setRunning(null);
    }
    return { ...answer, finished };
  } finally {
    endWrite();
    invalidateAfterStep(old);
  }
}

/** Accepts a task request; when the hub starts its session, it becomes the running one. */
export async function acceptTaskRequest(requestId: number): Promise<TaskRequest> {
  await runBeforeTimerAction();
  const old = cachedActiveSession();
  const { hub, now } = timerDeps();
  beginWrite();
  try {
    const answer = await inChain(() => hub().answerTaskRequest(requestId, "accept"));
    expectLiveEvent();
    const session = answer.session ?? null;
    if (session) {
      setRunning(session);
      setBreak(null);
      fileOpenReceipt();
      routeToSession(session);
      const sameRun = old?.run_id !== null && old?.run_id !== undefined && old.run_id === session.run_id;
      if (old && old.id !== session.id && !sameRun) {
        showToast("success", timerTexts.filed(old.task_title, workedText(Math.round(sessionWorkMs(old, now()) / 1000))));
      }
      if (old?.id !== session.id) emitSessionStarted(session);
    }
    return answer.data;
  } finally {
    endWrite();
    invalidate(refreshKeys.sessions, refreshKeys.doing, refreshKeys.jobs, refreshKeys.presence);
    if (old) invalidate(refreshKeys.taskTime(old.connection_id, old.board_id, old.task_id));
    invalidateRunning();
  }
}
