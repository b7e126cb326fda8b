// Adding events to the running session: pause, resume, breaks, labels and the rest, and idle reports.
import { runIfFree } from "../core/cache/writeKeys.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Session, SessionEvent as HubEvent, SessionEventType } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { beginWrite, cachedActiveSession, endWrite, expectLiveEvent, inChain, invalidateRunning, setRunning, writesInFlight } from "./chain.ts";
import { adoptConflict } from "./conflict.ts";
import { focusGuardTookOver, runBeforeTimerAction, timerDeps } from "./links.ts";
import { SessionEventError, validateSessionEvent } from "./model/index.ts";
import { foldAt } from "./receipt.ts";

/** Events that ride one lock: a second toggle while one is on its way is dropped. */
const toggleKinds: ReadonlySet<string> = new Set(["pause", "resume", "focus", "overtime"]);
export const TOGGLE_LOCK = "timer:toggle";

/** An explicit time is never closer than this to the session's last event. */
export const MIN_GAP_MS = 1000;

const lastEventAt = (session: Session): number | null => (session.events.length > 0 ? session.events[session.events.length - 1].at : null);

/**
 * When an event added now happens. Another device whose clock runs ahead may have written the
 * last event "later" than this device's now; the event then takes that event's time rather than
 * being refused as out of order, since the user pressed after it.
 */
export function eventTimeNow(session: Session, now: number): number {
  const last = lastEventAt(session);
  return last !== null && last > now ? last : now;
}

/**
 * The time of an event given one: at least 1 s after the last event and not in the future; without
 * a time, now. Never before the last event (see `eventTimeNow`).
 */
export function eventTime(session: Session, now: number, at?: number | null): number {
  if (at === undefined || at === null || !Number.isFinite(at)) return eventTimeNow(session, now);
  const last = lastEventAt(session);
  let t = Math.round(at);
  if (last !== null) t = Math.max(t, last + MIN_GAP_MS);
  t = Math.min(t, now);
  return last !== null ? Math.max(t, last) : t;
}

/** Validates, patches the cache and sends one event in the chain. */
export async function sendSessionEvent(kind: SessionEventType, reason: string | null = null, at?: number | null, backAt?: number | null): Promise<void> {
  if (toggleKinds.has(kind)) await runIfFree(TOGGLE_LOCK, () => sendNow(kind, reason, at, backAt));
  else await sendNow(kind, reason, at, backAt);
}

async function sendNow(kind: SessionEventType, reason: string | null, at?: number | null, backAt?: number | null): Promise<void> {
  if (kind === "focus" && (await focusGuardTookOver())) return;
  await runBeforeTimerAction();
  const session = cachedActiveSession();
  if (!session) return;
  const { hub, now } = timerDeps();
  const when = eventTime(session, now(), at);
  const event: HubEvent = { type: kind, at: when, reason };
  if (kind === "back_late" && backAt !== undefined && backAt !== null) event.back_at = Math.min(Math.round(backAt), when);

  let events: HubEvent[];
  try {
    events = validateSessionEvent(session.events, event, session.work_minutes, session.mode, session.rhythm) as HubEvent[];
  } catch (error) {
    if (error instanceof SessionEventError) {
      showToast("error", error.message);
      return;
    }
    throw error;
  }
  setRunning({ ...session, events });

  beginWrite();
  let answer: Session;
  try {
    answer = await inChain(() =>
      hub().sendEvent(session.id, kind, {
        at: when,
        reason,
        ...(event.back_at !== undefined ? { back_at: event.back_at } : {}),
      }),
    );
  } catch (error) {
    endWrite();
    if (!adoptConflict(error)) {
      setRunning(session);
      showToast("error", errorText(error));
      invalidateRunning();
    }
    return;
  }
  expectLiveEvent();
  endWrite();
  // An earlier answer must not overwrite events added here after it: only the last one lands.
  if (writesInFlight() === 0) setRunning(answer);
}

/** Resume, pause or the next block, by the phase of the running session now. */
export async function toggleTimer(): Promise<void> {
  const session = cachedActiveSession();
  if (!session) return;
  const phase = foldAt(session, timerDeps().now()).phase;
  if (phase === "paused") await sendSessionEvent("resume");
  else if (phase === "focus" || phase === "bell" || phase === "overtime") await sendSessionEvent("pause");
  else if (phase === "break" || phase === "break_over") await sendSessionEvent("focus");
}

/** Posts idle time found in a block; no local check, no patch, and failures stay silent. */
export async function reportIdle(sessionId: number, block: number, seconds: number): Promise<void> {
  const { hub, now } = timerDeps();
  beginWrite();
  try {
    const answer = await inChain(() => hub().sendEvent(sessionId, "idle", { at: now(), block, seconds }));
    endWrite();
    if (writesInFlight() === 0 && answer?.status === "running" && cachedActiveSession()?.id === answer.id) setRunning(answer);
  } catch {
    endWrite();
  }
}
