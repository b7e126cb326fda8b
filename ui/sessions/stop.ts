// Stopping: the receipt is shown at once from the device's own figures, then replaced by the hub's.
import { runIfFree } from "../core/cache/writeKeys.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Session } from "../core/hub/records.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import {
  beginWrite,
  cachedActiveSession,
  cachedHeldSession,
  endWrite,
  expectLiveEvent,
  inChain,
  invalidate,
  invalidateRunning,
  setHeld,
  setRunning,
} from "./chain.ts";
import { adoptConflict, stoppedElsewhere } from "./conflict.ts";
import { eventTimeNow } from "./events.ts";
import { refreshKeys } from "./keys.ts";
import { callLink, emitSessionStopped, runBeforeTimerAction, timerDeps, timerLinks } from "./links.ts";
import { SessionEventError, validateSessionEvent } from "./model/index.ts";
import { clearReceipt, localReceipt, receiptIsFor, showSessionReceipt } from "./receipt.ts";
import { useSessionsStore } from "./store.ts";
import { timerTexts, workedText } from "./texts.ts";

export const STOP_LOCK = "timer:stop";

export interface StopOptions {
  /** Stay on the current screen (a toast offers the receipt). */
  stay?: boolean;
  /** File at once with a toast; no receipt. */
  quiet?: boolean;
}

/** Stops the running session, else the held one. */
export async function stopTimer(options: StopOptions = {}): Promise<void> {
  await runIfFree(STOP_LOCK, () => stopSteps(options));
}

async function stopSteps({ stay = false, quiet = false }: StopOptions): Promise<void> {
  await runBeforeTimerAction();
  const running = cachedActiveSession();
  const session = running ?? cachedHeldSession();
  if (!session) return;
  const wasHeld = !running;
  const { hub, now } = timerDeps();
  const at = eventTimeNow(session, now());

  let events: Session["events"];
  try {
    events = validateSessionEvent(session.events, { type: "stop", at }, session.work_minutes, session.mode, session.rhythm) as Session["events"];
  } catch (error) {
    if (error instanceof SessionEventError) {
      showToast("error", error.message);
      return;
    }
    throw error;
  }

  const receipt = localReceipt(session, events, at);
  const worked = workedText(workedSeconds(receipt));
  const ui = useUiStore.getState();
  if (quiet) {
    showToast("success", timerTexts.filed(session.task_title, worked));
  } else {
    useSessionsStore.getState().setReceipt({ session: receipt, pending: true });
    if (!stay) ui.go("focus");
    else if (ui.route !== "focus") {
      showToast("success", timerTexts.stopped(session.task_title, worked), {
        label: timerTexts.receipt,
        run: () => useUiStore.getState().go("focus"),
      });
    }
  }

  setRunning(null);
  setHeld(null);
  beginWrite();
  try {
    const stopped = await inChain(() => hub().sendEvent(session.id, "stop", { at }));
    expectLiveEvent();
    emitSessionStopped(stopped);
    callLink(timerLinks().logSessionsToCalendar, [stopped]);
    if (!quiet && receiptIsFor(session)) void showSessionReceipt(stopped);
  } catch (error) {
    if (receiptIsFor(session)) clearReceipt();
    if (!adoptConflict(error) && !(await stoppedElsewhere(error, session.id))) {
      if (wasHeld) setHeld(session);
      else setRunning(session);
      showToast("error", errorText(error));
    }
  } finally {
    endWrite();
    invalidate(refreshKeys.sessions, refreshKeys.taskTime(session.connection_id, session.board_id, session.task_id), refreshKeys.doing, refreshKeys.presence);
    invalidateRunning();
  }
}
