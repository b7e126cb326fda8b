// Sessions and standalone breaks: start, events, switch, hold, next step, update and discard, and
// the reads of the running session, one session, lists and a run.
import type { Session, SessionEvent } from "../../../ui/frame/hub/records.ts";
import { parseDateText, zoneInstant, addDays } from "../../../ui/sessions/model/dates.ts";
import type { Hub } from "../hub.ts";
import { HttpError, invalid, json, noContent, type QueryValue } from "../http.ts";
import type { Router } from "../router.ts";
import {
  findSession, foldAt, heldSession, listSessions, movedOn, readBreak, runningSession, saveSession, settingsOf,
  startSession, stopSession, taskOf, withEvent, writeBreak, type SessionFilter,
} from "../sessions.ts";
import { changedFigures, checkBillableMinutes } from "../billing.ts";
import { sessionChanged, sessionsChanged } from "../realtime/events.ts";
import { fields, type Fields } from "./input.ts";

const eventTypes = new Set([
  "start", "pause", "resume", "label", "overtime", "break", "focus", "kept_working", "back_late", "idle", "park", "unpark", "stop",
]);

const finite = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : typeof v === "number" ? String(v) : null);
const idParam = (v: string): number => {
  const n = Number(v);
  if (!Number.isInteger(n) || n <= 0) throw new HttpError(404, { message: "That session doesn't exist." });
  return n;
};

/** The event time the client sent, else the hub's now. */
const timeOf = (hub: Hub, f: Fields): number => Math.round(finite(f.at) ?? hub.clock.now());

const lastAt = (s: Session): number => (s.events.length > 0 ? s.events[s.events.length - 1].at : 0);

function activeState(hub: Hub, userId: number) {
  return { data: runningSession(hub, userId), break: readBreak(hub, userId), held: heldSession(hub, userId) };
}

function start(hub: Hub, userId: number, f: Fields): Session {
  return startSession(hub, userId, f, timeOf(hub, f));
}

function addEvent(hub: Hub, userId: number, session: Session, f: Fields): Session {
  const type = f.type;
  if (typeof type !== "string" || !eventTypes.has(type)) throw invalid({ type: "Unknown event type." });
  // A held session still takes what its fold allows (a stop, an idle report, a label, an unpark);
  // the validator refuses the rest in its own words. A stopped one has moved on.
  if (session.status !== "running" && session.status !== "parked") throw movedOn(session);
  const event: SessionEvent = { type, at: timeOf(hub, f) };
  if (["pause", "label", "park"].includes(type)) event.reason = textOrNull(f.reason);
  if (type === "idle" || type === "unpark" || type === "start") {
    const block = finite(f.block);
    if (block !== undefined) event.block = block;
  }
  if (type === "idle") event.seconds = finite(f.seconds) ?? 0;
  if (type === "back_late") event.back_at = finite(f.back_at) as number;
  const next = withEvent(session, event);
  if (type === "stop") return stopSession(hub, userId, session, event.at);
  if (type === "unpark" && session.status === "parked") {
    // Carrying on makes the held session the running one, and there is only ever one of those.
    const running = runningSession(hub, userId);
    if (running) throw movedOn(running, "A timer is already running.");
    return saveSession(hub, userId, { ...next, status: "running" });
  }
  return saveSession(hub, userId, next);
}

/** The old session ends; the new one keeps the run and carries on in the same block. */
function switchTask(hub: Hub, userId: number, old: Session, f: Fields): Session {
  if (old.status !== "running" && old.status !== "parked") throw movedOn(old);
  const running = runningSession(hub, userId);
  if (old.status === "parked" && running && running.id !== old.id) throw movedOn(running, "A timer is already running.");
  const at = Math.max(timeOf(hub, f), lastAt(old));
  const state = foldAt(old, at);
  const freshBlock = state.phase === "parked" || state.phase === "break" || state.phase === "break_over";
  const block = freshBlock ? state.block + 1 : state.block;
  const carried = freshBlock ? 0 : Math.round(state.blockFocusMs + state.blockOvertimeMs);
  stopSession(hub, userId, old, at);
  return saveSession(hub, userId, {
    ...taskOf(f),
    mode: old.mode,
    work_minutes: old.work_minutes,
    rhythm: old.rhythm,
    run_id: old.run_id,
    events: [{ type: "start", at, block, carried_ms: carried }],
    status: "running",
    started_at: at,
    ended_at: null,
  });
}

function hold(hub: Hub, userId: number, session: Session, f: Fields): Session {
  if (session.status !== "running") throw movedOn(session);
  if (session.run_id === null || !session.rhythm) throw invalid({ type: "Only a pomodoro run can switch task." });
  const at = Math.max(timeOf(hub, f), lastAt(session));
  return saveSession(hub, userId, { ...withEvent(session, { type: "park", at, reason: "hold" }), status: "parked" });
}

const patchable = {
  private: (v: unknown) => typeof v === "boolean",
  description: (v: unknown) => v === null || typeof v === "string",
  status: (v: unknown) => v === "tracked" || v === "unbilled",
  billable_minutes: (v: unknown) => checkBillableMinutes(v) === null,
  idle_decision: (v: unknown) => v === "removed" || v === "kept",
} as const;

function update(hub: Hub, userId: number, session: Session, f: Fields): Session {
  const patch: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(f)) {
    const check = patchable[key as keyof typeof patchable];
    if (!check) throw invalid({ [key]: "That can't be changed here." });
    if (!check(value)) throw invalid({ [key]: (key === "billable_minutes" && checkBillableMinutes(value)) || "That value isn't allowed." });
    patch[key] = value;
  }
  if ("status" in patch && (session.status === "running" || session.status === "parked" || session.status === "billed")) {
    throw invalid({ status: "Only a stopped, unbilled session can change side." });
  }
  if (session.status === "running" || session.status === "parked") return saveSession(hub, userId, { ...session, ...patch });
  return saveSession(hub, userId, changedFigures(hub, session, { ...session, ...patch }, settingsOf(hub, userId)));
}

const one = (v: QueryValue | undefined): string | undefined => (typeof v === "string" ? v : undefined);

/** A day's start in the zone for "YYYY-MM-DD", or a time in ms. */
function dayStart(text: string | undefined, zone: string, after = false): number | undefined {
  if (text === undefined || text === "") return undefined;
  if (/^\d+$/.test(text)) return Number(text);
  const date = parseDateText(text);
  if (!date) throw invalid({ from: "Dates are YYYY-MM-DD." });
  return zoneInstant(after ? addDays(date, 1) : date, { h: 0, mi: 0 }, zone);
}

function filterOf(query: Record<string, QueryValue>): SessionFilter {
  const zone = one(query.tz) ?? "UTC";
  const status = query.status ?? query["status[]"];
  const statuses = Array.isArray(status) ? status.filter((s): s is string => typeof s === "string") : one(status) ? [one(status)!] : [];
  const run = one(query.run_id);
  return {
    status: statuses,
    runId: run !== undefined ? Number(run) : undefined,
    from: dayStart(one(query.from), zone),
    to: dayStart(one(query.to), zone, true),
  };
}

export function sessionRoutes(router: Router): void {
  router.get("/api/sessions/active", ({ hub, caller }) => json(activeState(hub, caller.userId)));

  router.get("/api/sessions", ({ hub, caller, query }) => json({ data: listSessions(hub, caller.userId, filterOf(query)) }));

  router.get("/api/sessions/:id", ({ hub, caller, params }) => json({ data: findSession(hub, caller.userId, idParam(params.id)) }));

  router.post("/api/sessions", ({ hub, caller, body }) => {
    const data = start(hub, caller.userId, fields(body));
    sessionChanged(hub, caller.userId, { list: true });
    return json({ data }, 201);
  });

  router.post("/api/sessions/:id/events", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    const data = addEvent(hub, caller.userId, session, fields(body));
    sessionChanged(hub, caller.userId, { list: data.status !== session.status });
    return json({ data });
  });

  router.post("/api/sessions/:id/switch", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    const data = switchTask(hub, caller.userId, session, fields(body));
    sessionChanged(hub, caller.userId, { list: true });
    return json({ data });
  });

  router.post("/api/sessions/:id/hold", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    const data = hold(hub, caller.userId, session, fields(body));
    sessionChanged(hub, caller.userId, { list: true });
    return json({ data });
  });

  // No jobs live on this hub, so a session has no next step: it is filed and nothing follows.
  router.post("/api/sessions/:id/next", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    if (session.status !== "running") throw movedOn(session);
    const stopped = stopSession(hub, caller.userId, session, timeOf(hub, fields(body)));
    sessionChanged(hub, caller.userId, { list: true });
    return json({ data: null, finished: [stopped], job_done: false });
  });

  router.patch("/api/sessions/:id", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    const data = update(hub, caller.userId, session, fields(body));
    if (data.status === "running" || data.status === "parked") sessionChanged(hub, caller.userId);
    sessionsChanged(hub, caller.userId);
    return json({ data });
  });

  router.delete("/api/sessions/:id", ({ hub, caller, params }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    if (session.status === "billed") throw invalid({ status: "A billed session can't be discarded." });
    saveSession(hub, caller.userId, { ...session, status: "discarded", ended_at: session.ended_at ?? hub.clock.now() });
    sessionChanged(hub, caller.userId, { list: true });
    return noContent();
  });

  router.post("/api/break", ({ hub, caller, body }) => {
    const f = fields(body);
    const now = hub.clock.now();
    const minutes = finite(f.minutes);
    const until = finite(f.until);
    let value;
    if (minutes !== undefined && minutes > 0) value = { minutes, until: now + minutes * 60_000 };
    else if (until !== undefined && until > now) value = { until, minutes: Math.ceil((until - now) / 60_000) };
    else throw invalid({ minutes: "A break needs its minutes or a time to end." });
    writeBreak(hub, caller.userId, value);
    sessionChanged(hub, caller.userId);
    return json({ data: value }, 201);
  });

  router.delete("/api/break", ({ hub, caller }) => {
    writeBreak(hub, caller.userId, null);
    sessionChanged(hub, caller.userId);
    return noContent();
  });
}
