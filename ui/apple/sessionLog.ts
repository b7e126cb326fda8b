// Finished sessions written into the chosen calendar, each at most once across this Mac's windows
// ("vantle.calendarLogged" plus this window's own set).
import { getHub } from "../core/hub/index.ts";
import { linkSet } from "../core/links/index.ts";
import { showToast } from "../core/toast/store.ts";
import type { Session } from "../core/hub/sessionTypes.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { formatDuration } from "../sessions/model/index.ts";
import { appleErrorOf, createAppleEvent } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import { sessionLogTexts } from "./texts.ts";

export const LOGGED_KEY = "vantle.calendarLogged";
const KEEP = 200;

export type SessionLogDeps = {
  createEvent: typeof createAppleEvent;
  runSessions: (runId: string | number) => Promise<Session[]>;
  toast: (message: string) => void;
};
export const sessionLogDeps = linkSet<SessionLogDeps>({
  createEvent: createAppleEvent,
  runSessions: (runId) => getHub().runSessions(runId),
  toast: (message) => showToast("info", message),
});

const loggedHere = new Set<string>();
/** Forgets this window's set (tests stand in for a second window with it). */
export const forgetLoggedHere = () => loggedHere.clear();

function storedLogged(): string[] {
  try {
    const raw = JSON.parse(localStorage.getItem(LOGGED_KEY) ?? "[]") as unknown;
    return Array.isArray(raw) ? raw.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

/** Claims a session for the log: false when this window or another already did. */
export function markLogged(sessionId: string | number): boolean {
  const id = String(sessionId);
  const stored = storedLogged();
  if (loggedHere.has(id) || stored.includes(id)) return false;
  loggedHere.add(id);
  try {
    localStorage.setItem(LOGGED_KEY, JSON.stringify([...stored.slice(-KEEP), id]));
  } catch {
    // this window's set still keeps it to one write here
  }
  return true;
}

const finished = (s: Session | null | undefined): s is Session => !!s && s.ended_at !== null && s.ended_at !== undefined && s.status !== "discarded";

export async function logSessionsToCalendar(sessions: readonly (Session | null | undefined)[]): Promise<void> {
  await calendarSettingsStore.persist.rehydrate();
  const { enabled, logSessions, logCalendarId } = calendarSettingsStore.getState();
  if (!enabled || !logSessions || !logCalendarId) return;
  const todo = sessions.filter(finished);
  if (todo.length === 0) return;
  // The rest of each run (the blocks before a step or a switch) is read first, so it is written too.
  const seen = new Set(todo.map((s) => String(s.id)));
  const runs = [...new Set(todo.map((s) => s.run_id).filter((r): r is string | number => r !== null && r !== undefined))];
  for (const run of runs) {
    try {
      for (const s of await sessionLogDeps().runSessions(run)) {
        if (finished(s) && !seen.has(String(s.id))) {
          seen.add(String(s.id));
          todo.push(s);
        }
      }
    } catch {
      // a run that cannot be read: its reported sessions are still written
    }
  }
  let lastFailure: unknown = null;
  for (const s of todo) {
    if (!finished(s) || !markLogged(s.id)) continue;
    try {
      await sessionLogDeps().createEvent({
        calendar_id: logCalendarId,
        title: s.task_title ?? "",
        notes: `${sessionLogTexts.board(s.board_name ?? "")}\n${sessionLogTexts.focused(formatDuration(workedSeconds(s)))}`,
        start_at: s.started_at,
        end_at: Math.max(s.ended_at as number, s.started_at + 60_000),
      });
    } catch (failure) {
      lastFailure = failure;
    }
  }
  if (lastFailure === null) return;
  const code = appleErrorOf(lastFailure).code;
  sessionLogDeps().toast(code === "permission" ? sessionLogTexts.permission : code === "not_found" ? sessionLogTexts.notFound : sessionLogTexts.failed);
}
