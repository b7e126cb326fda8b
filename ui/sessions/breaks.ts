// Standalone breaks between sessions, and the running session's privacy.
import { errorText } from "../core/hub/errorText.ts";
import type { Session } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { beginSkip, cachedActiveSession, cachedBreak, endSkip, expectLiveEvent, invalidate, invalidateRunning, setBreak, setRunning } from "./chain.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps } from "./links.ts";

/** Starts a standalone break of some minutes or until a time. */
export async function startStandaloneBreak(body: { minutes: number } | { until: number }): Promise<boolean> {
  try {
    setBreak(await timerDeps().hub().startBreak(body));
    return true;
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  }
}

/** Ends the standalone break now; a poll meanwhile cannot bring it back. */
export async function skipStandaloneBreak(): Promise<void> {
  const current = cachedBreak();
  if (!current) return;
  beginSkip();
  setBreak(null);
  try {
    await timerDeps().hub().skipBreak();
  } catch (error) {
    setBreak(current);
    showToast("error", errorText(error));
  } finally {
    endSkip();
    invalidateRunning();
  }
}

/** Makes the running session private or not. Outside the write chain: it changes no timing. */
export async function setSessionPrivate(flag: boolean): Promise<void> {
  const session = cachedActiveSession();
  if (!session || !!session.private === flag) return;
  const patched = (s: Session | null, value: boolean): Session | null => (s && s.id === session.id ? { ...s, private: value } : s);
  setRunning(patched(cachedActiveSession(), flag));
  try {
    const answer = await timerDeps().hub().updateSession(session.id, { private: flag });
    expectLiveEvent();
    setRunning(patched(cachedActiveSession(), typeof answer?.private === "boolean" ? answer.private : flag));
    invalidate(refreshKeys.presence);
  } catch (error) {
    setRunning(patched(cachedActiveSession(), !!session.private));
    showToast("error", errorText(error));
    invalidateRunning();
  }
}
