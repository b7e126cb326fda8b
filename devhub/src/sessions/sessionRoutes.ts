// Sessions and standalone breaks: start, events, switch, hold, next step, update and discard, and
// the reads of the running session, one session, lists and a run.
import type { Session, SessionEvent } from "../../../ui/core/hub/records.ts";
import { parseDateText, zoneInstant, addDays } from "../../../ui/core/model/dates.ts";
import { workedSeconds } from "../../../ui/core/model/worked.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, invalid, json, noContent, type QueryValue } from "../core/http.ts";
import type { Access, Handler, Router } from "../core/router.ts";
import { bodyFor, sessionsFor } from "../boards/prices.ts";
import {
  findSession,
  foldAt,
  heldSession,
  listSessions,
  movedOn,
  readBreak,
  retimedEvents,
  runningSession,
  saveSession,
  settingsOf,
  nextStepOf,
  startSession,
  statusesOf,
  stopSession,
  taskOf,
  withEvent,
  writeBreak,
  zoneOf,
  type SessionFilter,
} from "./sessions.ts";
import { billableSeconds, boardBills, boardLink, changedFigures, checkBillableMinutes, foldedFigures, withAmount } from "./billing.ts";
import { billableMinutes } from "../../../ui/ledger/model/billing.ts";
import { ownBoard, recordOf, taskRow } from "../boards/boardsStore.ts";
import { boardPeople, reachBoard, reachCard, reachesCard, reachNamed } from "../boards/reach.ts";
import { sessionChanged, sessionsChanged } from "../realtime/events.ts";
import { userRow } from "../accounts/users.ts";
import { fields, type Fields } from "../core/input.ts";

const eventTypes = new Set(["start", "pause", "resume", "label", "overtime", "break", "focus", "kept_working", "back_late", "idle", "park", "unpark", "stop"]);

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
  reachNamed(hub, userId, taskOf(f));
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

// What a session patch may carry, each with its check; looked up as own entries only, so no key
// reaches a prototype's members.
type Check = (v: unknown) => string | null;
const notAllowed = "That value isn't allowed.";
const timeCheck: Check = (v) => (readTime(v) === null ? "Times are milliseconds since 1970 or ISO dates." : null);
const patchable = new Map<string, Check>([
  ["private", (v) => (typeof v === "boolean" ? null : notAllowed)],
  ["description", (v) => (v === null || typeof v === "string" ? ([...(v ?? "")].length > maxNote ? entryTexts.longNote : null) : notAllowed)],
  ["status", (v) => (v === "tracked" || v === "unbilled" ? null : notAllowed)],
  ["billable_minutes", (v) => checkBillableMinutes(v)],
  ["idle_decision", (v) => (v === "removed" || v === "kept" ? null : notAllowed)],
  ["started_at", timeCheck],
  ["ended_at", timeCheck],
  ["task", (v) => (taskOfPatch(v) ? null : entryTexts.badTask)],
]);

export const maxNote = 255;
export const entryTexts = {
  longNote: `A note is at most ${maxNote} characters.`,
  badTask: "Pick a card with its connection, board and task.",
  rhythm: "This entry is part of a pomodoro run, so its times stay as they are.",
  order: "The end has to come after the start.",
  notStopped: "Only a stopped entry's times or card can change.",
  billed: "A billed entry can't change.",
  side: "Only a stopped, unbilled session can change side.",
} as const;

/** A time as ms since 1970: a number, or a text that reads as a date and time; else null. */
function readTime(v: unknown): number | null {
  if (typeof v === "number") return Number.isFinite(v) && Math.abs(v) < 8.64e15 ? Math.round(v) : null;
  if (typeof v !== "string" || !/^\d{4}-\d{2}-\d{2}T/.test(v)) return null;
  const ms = Date.parse(v);
  return Number.isFinite(ms) ? ms : null;
}

type TaskPatch = { connection_id: string; board_id: string; board_name: string | null; task_id: string; task_title: string | null };

function taskOfPatch(v: unknown): TaskPatch | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const get = (key: string) => (Object.hasOwn(v, key) ? (v as Record<string, unknown>)[key] : undefined);
  const id = (x: unknown) => (typeof x === "string" && x !== "" ? x : typeof x === "number" && Number.isFinite(x) ? String(x) : null);
  const connection = id(get("connection_id"));
  const board = id(get("board_id"));
  const task = id(get("task_id"));
  if (connection === null || board === null || task === null) return null;
  return { connection_id: connection, board_id: board, board_name: textOrNull(get("board_name")), task_id: task, task_title: textOrNull(get("task_title")) };
}

/** The card a patch moves an entry to, with its board's and its own names; 404 when the caller does not reach it. */
function reachableCard(hub: Hub, userId: number, card: TaskPatch): TaskPatch {
  const { board, task } = reachCard(hub, userId, card);
  const record = recordOf(task);
  return { ...card, board_name: board.name, task_title: typeof record.title === "string" ? record.title : card.task_title };
}

/** What of an entry moves time or money on its board: its times, its side, its minutes and idle time, its card. */
const figureKeys = ["status", "billable_minutes", "idle_decision", "started_at", "ended_at", "task"];

/**
 * An entry's time and money count on its board, so changing them needs the editor to reach that
 * board now (404 as for any board out of reach); an entry on one of the editor's own connections
 * stays theirs even when its board is gone. A note or its privacy is the editor's own either way.
 */
function requireBoardOf(hub: Hub, userId: number, session: Session): void {
  if (session.connection_id === null || session.connection_id === undefined || !session.board_id) return;
  const own = hub.db.prepare("SELECT 1 FROM connections WHERE id = ? AND user_id = ?").get(Number(session.connection_id), userId);
  if (!own) reachBoard(hub, userId, session.connection_id, session.board_id);
}

function update(hub: Hub, userId: number, session: Session, f: Fields): Session {
  const patch: Map<string, unknown> = new Map();
  for (const key of Object.keys(f)) {
    const check = patchable.get(key);
    if (!check) throw invalid({ [key]: "That can't be changed here." });
    const value = f[key];
    const problem = check(value);
    if (problem) throw invalid({ [key]: problem });
    patch.set(key, value);
  }
  if (figureKeys.some((key) => patch.has(key))) requireBoardOf(hub, userId, session);
  const stopped = session.status !== "running" && session.status !== "parked";
  if (patch.has("status") && (!stopped || session.status === "billed")) throw invalid({ status: entryTexts.side });

  const entryKeys = ["started_at", "ended_at", "task"].filter((k) => patch.has(k));
  if (entryKeys.length > 0 && !stopped) throw invalid({ [entryKeys[0]]: entryTexts.notStopped });
  if (entryKeys.length > 0 && session.status === "billed") throw invalid({ [entryKeys[0]]: entryTexts.billed });
  const timed = patch.has("started_at") || patch.has("ended_at");
  if (timed && session.rhythm) throw invalid({ [patch.has("started_at") ? "started_at" : "ended_at"]: entryTexts.rhythm });

  let next: Session = { ...session };
  for (const key of ["private", "status", "billable_minutes", "idle_decision"] as const) {
    if (patch.has(key)) (next as unknown as Record<string, unknown>)[key] = patch.get(key);
  }
  if (patch.has("description")) {
    const note = patch.get("description") as string | null;
    next.description = note === null || note.trim() === "" ? null : note.trim();
  }
  if (!stopped) return saveSession(hub, userId, next);

  const settings = settingsOf(hub, userId);
  if (timed) {
    const start = patch.has("started_at") ? readTime(patch.get("started_at"))! : session.started_at;
    const end = patch.has("ended_at") ? readTime(patch.get("ended_at"))! : (session.ended_at ?? session.started_at);
    if (!(end > start)) throw invalid({ ended_at: entryTexts.order });
    const events = retimedEvents(session, start, end);
    next = { ...next, events, started_at: start, ended_at: end };
    // The time the entry now spans, by the rule a stop uses; its rate stays the one it was stored at.
    const figures = foldedFigures(next, end, null, settings);
    next = {
      ...next,
      focus_seconds: figures.focus_seconds,
      overtime_seconds: figures.overtime_seconds,
      idle_seconds: figures.idle_seconds,
      interruptions: figures.interruptions,
    };
    if (!patch.has("billable_minutes")) next.billable_minutes = figures.billable_minutes;
  }
  if (patch.has("task")) {
    const card = reachableCard(hub, userId, taskOfPatch(patch.get("task"))!);
    next = { ...next, ...card, covered: null };
    // Filed by the new card's board: its client, rate and currency. Money stays money and time
    // stays time; an unbilled entry on a board with no client waits under "Not linked".
    const link = boardBills(hub, card.connection_id, card.board_id) ? boardLink(hub, card.connection_id, card.board_id) : null;
    next.billing =
      next.status === "unbilled" && link
        ? { connection_id: link.billing_connection_id, client_id: link.client_id, client_name: link.client_name, invoice_id: null }
        : null;
    next.hourly_rate = link?.hourly_rate ?? settings.hourly_rate;
    next.currency = link?.currency ?? settings.currency;
  }
  next = changedFigures(hub, session, next, settings);
  if (timed || patch.has("task")) next = withAmount(next, settings);
  return saveSession(hub, userId, next);
}

const one = (v: QueryValue | undefined): string | undefined => (typeof v === "string" ? v : undefined);

/** A day's start in the zone for "YYYY-MM-DD", or a time in ms; a malformed text is a 422 on its field. */
function dayStart(text: string | undefined, zone: string, field: "from" | "to", after = false): number | undefined {
  if (text === undefined || text === "") return undefined;
  if (/^\d+$/.test(text)) return Number(text);
  const date = /^\d{4}-\d{2}-\d{2}$/.test(text) ? parseDateText(text) : null;
  if (!date) throw invalid({ [field]: "Dates are YYYY-MM-DD." });
  return zoneInstant(after ? addDays(date, 1) : date, { h: 0, mi: 0 }, zone);
}

function filterOf(query: Record<string, QueryValue>): SessionFilter {
  const zone = zoneOf(query.tz);
  const statuses = statusesOf(query.status ?? query["status[]"]);
  const run = one(query.run_id);
  if (run !== undefined && !/^\d+$/.test(run)) throw invalid({ run_id: "That run doesn't exist." });
  return {
    status: statuses,
    runId: run !== undefined ? Number(run) : undefined,
    from: dayStart(one(query.from), zone, "from"),
    to: dayStart(one(query.to), zone, "to", true),
  };
}

type SeedSession = Partial<Session> & { started_at: number };

/**
 * A stopped session as a test seeds it: the given fields over figures worked out as a stop would
 * (worked time from the times, minutes by the user's rounding, the board's client and the amount
 * for money).
 */
function seeded(hub: Hub, userId: number, input: SeedSession): Omit<Session, "id"> {
  const settings = settingsOf(hub, userId);
  const status = input.status ?? "tracked";
  const start = input.started_at;
  const focus = input.focus_seconds ?? Math.max(0, Math.round(((input.ended_at ?? start) - start) / 1000));
  const end = input.ended_at ?? start + focus * 1000;
  const link = boardLink(hub, input.connection_id, input.board_id);
  const money = status === "unbilled" || status === "billed";
  const base: Omit<Session, "id"> = {
    connection_id: input.connection_id ?? null,
    board_id: input.board_id ?? null,
    board_name: input.board_name ?? null,
    task_id: input.task_id ?? null,
    task_title: input.task_title ?? null,
    description: input.description ?? null,
    mode: input.mode ?? "open",
    work_minutes: input.work_minutes ?? settings.work_minutes,
    rhythm: input.rhythm ?? null,
    run_id: input.run_id ?? null,
    kind: input.kind ?? null,
    events: input.events ?? [
      { type: "start", at: start, block: 1, carried_ms: 0 },
      { type: "stop", at: end },
    ],
    status,
    private: input.private === true,
    started_at: start,
    ended_at: end,
    focus_seconds: focus,
    overtime_seconds: input.overtime_seconds ?? 0,
    idle_seconds: input.idle_seconds ?? 0,
    idle_decision: input.idle_decision ?? null,
    covered: input.covered ?? null,
    interruptions: input.interruptions ?? [],
    hourly_rate: input.hourly_rate ?? link?.hourly_rate ?? settings.hourly_rate,
    currency: input.currency ?? link?.currency ?? settings.currency,
    billing:
      input.billing !== undefined
        ? input.billing
        : money && link
          ? { connection_id: link.billing_connection_id, client_id: link.client_id, client_name: link.client_name, invoice_id: null }
          : null,
    billed_at: input.billed_at ?? null,
    amount: null,
  };
  const minutes = input.billable_minutes ?? billableMinutes(billableSeconds(base as Session), settings.rounding_minutes);
  const withMinutes = { ...base, billable_minutes: minutes } as Session;
  const figured = input.amount !== undefined ? { ...withMinutes, amount: input.amount } : withAmount(withMinutes, settings);
  const { id: _id, ...record } = figured;
  return record;
}

/**
 * The session routes, each answer (a 409's too) showing its sessions as the caller may see them:
 * without the money of a board whose prices are kept from them.
 */
type Routes = Pick<Router, "get" | "post" | "put" | "patch" | "delete">;

function shownTo(router: Router): Routes {
  const wrap =
    (handler: Handler): Handler =>
    async (ctx) => {
      try {
        const reply = await handler(ctx);
        return ctx.caller ? { ...reply, body: bodyFor(ctx.hub, ctx.caller.userId, reply.body) } : reply;
      } catch (error) {
        if (!(error instanceof HttpError) || !ctx.caller) throw error;
        throw new HttpError(error.status, bodyFor(ctx.hub, ctx.caller.userId, error.body) as Record<string, unknown>, error.headers);
      }
    };
  return {
    get: (pattern: string, handler: Handler, access?: Access) => router.get(pattern, wrap(handler), access),
    post: (pattern: string, handler: Handler, access?: Access) => router.post(pattern, wrap(handler), access),
    put: (pattern: string, handler: Handler, access?: Access) => router.put(pattern, wrap(handler), access),
    patch: (pattern: string, handler: Handler, access?: Access) => router.patch(pattern, wrap(handler), access),
    delete: (pattern: string, handler: Handler, access?: Access) => router.delete(pattern, wrap(handler), access),
  };
}

export function sessionRoutes(plain: Router): void {
  const router = shownTo(plain);
  // Test control: stopped sessions for the caller, many at once.
  router.post(
    "/__test/sessions",
    ({ hub, caller, body }) => {
      if (!hub.settings.testControl) return json({ message: "Not found." }, 404);
      const list = fields(body).sessions;
      if (!Array.isArray(list) || list.some((s) => typeof s !== "object" || s === null || typeof s.started_at !== "number")) {
        throw invalid({ sessions: "Send a list of sessions, each with its started_at." });
      }
      const ids = hub.db.transaction(() => (list as SeedSession[]).map((s) => saveSession(hub, caller.userId, seeded(hub, caller.userId, s)).id))();
      sessionsChanged(hub, caller.userId);
      return json({ data: { ids } }, 201);
    },
    "signed-in",
  );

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

  // Ends the step: on a job, the card is done and the job's next step starts (job_done after the
  // last); elsewhere the session is filed and nothing follows. A session on a card its owner no
  // longer reaches still stops, and touches nothing on that board.
  router.post("/api/sessions/:id/next", ({ hub, caller, params, body }) => {
    const session = findSession(hub, caller.userId, idParam(params.id));
    if (session.status !== "running") throw movedOn(session);
    const at = timeOf(hub, fields(body));
    const onReach = reachesCard(hub, caller.userId, session);
    const stopped = stopSession(hub, caller.userId, session, at);
    const next = onReach ? nextStepOf(hub, caller.userId, stopped) : null;
    const started = next !== null && next !== "done" ? startSession(hub, caller.userId, { mode: session.mode, ...next }, at) : null;
    sessionChanged(hub, caller.userId, { list: true });
    return json({ data: started, finished: [stopped], job_done: next === "done" });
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
    if (minutes !== undefined) {
      if (!Number.isInteger(minutes) || minutes < 1 || minutes > 480) throw invalid({ minutes: "A break lasts 1 to 480 minutes." });
      value = { minutes, until: now + minutes * 60_000 };
    } else if (until !== undefined) {
      if (until - now <= 60_000 || until - now > 8 * 3_600_000) throw invalid({ until: "A break ends between a minute and 8 hours from now." });
      value = { until, minutes: Math.max(1, Math.round((until - now) / 60_000)) };
    } else throw invalid({ minutes: "A break needs its minutes or a time to end." });
    writeBreak(hub, caller.userId, value);
    sessionChanged(hub, caller.userId);
    return json({ data: value }, 201);
  });

  router.delete("/api/break", ({ hub, caller }) => {
    writeBreak(hub, caller.userId, null);
    sessionChanged(hub, caller.userId);
    return noContent();
  });

  // The time logged on a task (and on the tasks named in `also`, such as its subtasks) by the caller
  // and by the others who reach its board now; private sessions of others are left out.
  plain.get(`/api/connections/:connection_id/boards/:board_id/tasks/:task_id/time`, ({ hub, caller, params, query }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    taskRow(hub, board, params.task_id);
    const also = query.also;
    const extra = (Array.isArray(also) ? also : typeof also === "string" ? [also] : []).filter((v): v is string => typeof v === "string");
    if (extra.length > 500) throw invalid({ also: "Ask for at most 500 tasks at once." });
    const wanted = new Set([params.task_id, ...extra]);
    const people = new Set<number>([caller.userId, ...boardPeople(hub, board.connection_id, board.id)]);
    const sessions = [...people].flatMap((userId) =>
      listSessions(hub, userId, {})
        .filter((x) => String(x.connection_id) === String(board.connection_id) && x.board_id === board.id && x.task_id !== null && wanted.has(x.task_id))
        .filter((x) => userId === caller.userId || !x.private)
        .map((x) => ({ ...x, user_id: userId, user_name: userRow(hub, userId).name })),
    );
    sessions.sort((a, b) => b.started_at - a.started_at);
    const stored = sessions.filter((x) => x.status !== "running" && x.status !== "parked");
    const total = stored.reduce((sum, x) => sum + workedSeconds(x), 0);
    const last = stored.reduce<number | null>((at, x) => Math.max(at ?? 0, x.ended_at ?? x.started_at), null);
    // Teammates' sessions carry their money: shown as the board's rule lets this reader see it.
    return json({
      data: { total_seconds: total, last_worked_at: last === null ? null : new Date(last).toISOString(), sessions: sessionsFor(hub, caller.userId, sessions) },
    });
  });
}
