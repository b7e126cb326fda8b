// After a failed session write: the hub's own view of the session, when it has moved on.
import { HubError } from "../core/hub/errors.ts";
import type { Session } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { invalidate, invalidateRunning, setRunning } from "./chain.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps } from "./links.ts";
import { showSessionReceipt } from "./receipt.ts";
import { timerTexts } from "./texts.ts";

const hasReceipt = (s: Session) => s.status === "unbilled" || s.status === "tracked";

function conflictSession(error: unknown): Session | null {
  if (!(error instanceof HubError) || error.status !== 409) return null;
  const data = error.body.data;
  return data && typeof data === "object" && !Array.isArray(data) ? (data as Session) : null;
}

/**
 * A 409 that carries the session as the hub has it is taken as the truth: answers true when it was
 * adopted (the failed operation then reports nothing more).
 */
export function adoptConflict(error: unknown): boolean {
  const session = conflictSession(error);
  if (!session) return false;
  if (session.status === "parked") {
    showToast("info", timerTexts.movedOn(session.task_title));
    invalidateRunning();
    return true;
  }
  setRunning(session.status === "running" ? session : null);
  if (hasReceipt(session)) void showSessionReceipt(session);
  // Only a session that did stop has a receipt to speak of.
  if (session.status !== "running") showToast("info", timerTexts.alreadyStopped(session.task_title));
  invalidate(refreshKeys.sessions);
  invalidateRunning();
  return true;
}

/**
 * After a failed stop that may have reached the hub, or that another device beat: when the hub no
 * longer has the session running, its receipt is shown and the failure swallowed (answers true).
 */
export async function stoppedElsewhere(error: unknown, sessionId: number): Promise<boolean> {
  if (error instanceof HubError && error.status < 500) return false;
  let session: Session;
  try {
    session = await timerDeps().hub().session(sessionId);
  } catch {
    return false;
  }
  if (!session || session.status === "running") return false;
  setRunning(null);
  if (hasReceipt(session)) void showSessionReceipt(session);
  return true;
}
