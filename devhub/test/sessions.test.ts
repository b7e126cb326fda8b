// The stand-in hub's sessions over real HTTP: one running session per user, events checked by the
// page's validator, switches that carry the block, holds, breaks, updates and the lists.
import { SessionFold } from "../../ui/sessions/model/fold.ts";
import { saveSession } from "../src/sessions/sessions.ts";
import { boardWithCards, hubForFile } from "./helpers.ts";

const hub = await hubForFile();
let token: string;
let userId: number;
let native: string;
beforeEach(async () => {
  let user;
  ({ token, user } = await hub.register());
  userId = user.id;
  native = await boardWithCards(hub, userId, "b1", ["t1", "t2", "t3", "a", "b", "c"]);
});

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;
const task = (id: string, extra: Record<string, unknown> = {}) => ({
  connection_id: native,
  board_id: "b1",
  board_name: "Client work",
  task_id: id,
  task_title: `Task ${id}`,
  ...extra,
});
const call = (method: string, path: string, body?: unknown) => hub.call(method, path, { token, body });
const start = (body: Record<string, unknown>) => call("POST", "/api/sessions", body);
const event = (id: number, body: Record<string, unknown>) => call("POST", `/api/sessions/${id}/events`, body);

describe("starting", () => {
  it("starts a pomodoro run with the user's rhythm and answers 409 with the running session to a second start", async () => {
    const first = await start({ ...task("t1"), at: T0 });
    expect(first.status).toBe(201);
    expect(first.body.data).toMatchObject({
      status: "running",
      mode: "pomodoro",
      work_minutes: 25,
      run_id: first.body.data.id,
      events: [{ type: "start", at: T0, block: 1, carried_ms: 0 }],
      rhythm: { work_minutes: 25, short_break_minutes: 5, changeover: "auto" },
    });
    const second = await start({ ...task("t2"), at: T0 + minute });
    expect(second.status).toBe(409);
    expect(second.body.data.id).toBe(first.body.data.id);
    expect((await call("GET", "/api/sessions/active")).body).toEqual({ data: first.body.data, break: null, held: null });
  });

  it.each([
    ["open", { mode: "open" }, { mode: "open", rhythm: null, run_id: null }],
    ["allotted", { mode: "allotted", work_minutes: 40 }, { mode: "allotted", work_minutes: 40, rhythm: null }],
    ["a pomodoro without a rhythm", { rhythm: null, work_minutes: 50 }, { mode: "pomodoro", work_minutes: 50, rhythm: null, run_id: null }],
  ])("starts %s timers", async (_name, extra, expected) => {
    const answer = await start({ ...task("t1"), ...extra, at: T0 });
    expect(answer.body.data).toMatchObject(expected);
  });

  describe("a card with a timer of its own", () => {
    /** A card on the account's first board with the given timer fields; its start input. */
    async function card(fields: Record<string, unknown>) {
      const board = (await call("GET", "/api/boards")).body.data[0];
      const made = await call("POST", `/api/connections/${board.connection_id}/boards/${board.id}/tasks`, { title: "Install", column_id: "todo", ...fields });
      expect(made.status).toBe(201);
      return { connection_id: board.connection_id, board_id: board.id, board_name: board.name, task_id: made.body.data.id, task_title: "Install" };
    }

    it.each([
      ["an allotment starts an allotted timer of it", { allotted_minutes: 45 }, {}, { mode: "allotted", work_minutes: 45, rhythm: null }],
      ["a one-minute allotment too", { allotted_minutes: 1 }, {}, { mode: "allotted", work_minutes: 1, rhythm: null }],
      ["its own mode starts that mode", { mode: "open" }, {}, { mode: "open", rhythm: null }],
      ["its mode and allotment start both", { mode: "allotted", allotted_minutes: 90 }, {}, { mode: "allotted", work_minutes: 90 }],
      ["a mode the user picked wins", { allotted_minutes: 45 }, { mode: "pomodoro" }, { mode: "pomodoro", work_minutes: 25 }],
      ["a length the user picked wins", { allotted_minutes: 45 }, { mode: "allotted", work_minutes: 20 }, { mode: "allotted", work_minutes: 20 }],
      ["travel stays travel", { allotted_minutes: 45 }, { mode: "open", kind: "travel" }, { mode: "open", kind: "travel" }],
      ["no timer of its own starts the user's default", {}, {}, { mode: "pomodoro", work_minutes: 25 }],
    ])("%s", async (_name, fields, asked, expected) => {
      const answer = await start({ ...(await card(fields)), ...asked, at: T0 });
      expect(answer.status).toBe(201);
      expect(answer.body.data).toMatchObject(expected);
    });
  });

  it("keeps one user's timer away from another's", async () => {
    await start({ ...task("t1"), at: T0 });
    const other = await hub.register("bo@example.com");
    const theirs = await boardWithCards(hub, other.user.id, "b1", ["t1"]);
    const answer = await hub.call("POST", "/api/sessions", { token: other.token, body: { ...task("t1"), connection_id: theirs, at: T0 } });
    expect(answer.status).toBe(201);
    expect((await hub.call("GET", "/api/sessions/1", { token: other.token })).status).toBe(404);
  });
});

describe("events", () => {
  it("refuses what the validator refuses, in its words", async () => {
    const { id } = (await start({ ...task("t1"), at: T0 })).body.data;
    const answer = await event(id, { type: "resume", at: T0 + minute });
    expect(answer.status).toBe(422);
    expect(answer.body.message).toBe("The timer is not paused.");
    const early = await event(id, { type: "pause", at: T0 - minute });
    expect(early.body.message).toBe("Events must be in chronological order.");
  });

  it("answers 409 with the session once it has stopped", async () => {
    const { id } = (await start({ ...task("t1"), mode: "open", at: T0 })).body.data;
    const stopped = await event(id, { type: "stop", at: T0 + 10 * minute });
    expect(stopped.body.data).toMatchObject({ status: "tracked", ended_at: T0 + 10 * minute, focus_seconds: 600, billable_minutes: 15 });
    const late = await event(id, { type: "pause", at: T0 + 11 * minute });
    expect(late.status).toBe(409);
    expect(late.body.data).toMatchObject({ id, status: "tracked" });
  });

  it("stores billable minutes by the user's rounding unit", async () => {
    await call("PUT", "/api/me/settings", { rounding_minutes: 6 });
    const { id } = (await start({ ...task("t1"), mode: "open", at: T0 })).body.data;
    const stopped = await event(id, { type: "stop", at: T0 + 6 * minute + 1000 });
    expect(stopped.body.data).toMatchObject({ focus_seconds: 361, billable_minutes: 12, currency: "GBP", hourly_rate: 60 });
  });
});

describe("runs", () => {
  it("switches task in the same block: the old session stops, the new one carries the block's time", async () => {
    const old = (await start({ ...task("t1"), at: T0 })).body.data;
    await event(old.id, { type: "pause", at: T0 + 5 * minute });
    await event(old.id, { type: "resume", at: T0 + 7 * minute });
    const next = await call("POST", `/api/sessions/${old.id}/switch`, { ...task("t2"), at: T0 + 12 * minute });
    expect(next.body.data).toMatchObject({
      task_id: "t2",
      run_id: old.run_id,
      status: "running",
      events: [{ type: "start", at: T0 + 12 * minute, block: 1, carried_ms: 10 * minute }],
    });
    // The bell rings when it would have without the switch: 25 minutes of work after T0 plus the pause.
    const s = next.body.data;
    expect(SessionFold(s.events, s.work_minutes, T0 + 27 * minute + 1, s.mode, s.rhythm).bellAt).toBe(T0 + 27 * minute);
    const run = (await call("GET", `/api/sessions?run_id=${old.run_id}`)).body.data;
    expect(run.map((x: { task_id: string; status: string }) => [x.task_id, x.status])).toEqual([
      ["t1", "tracked"],
      ["t2", "running"],
    ]);
    expect(run[0].focus_seconds).toBe(600);
  });

  it("holds a run, then resumes it on another task in a fresh block", async () => {
    const old = (await start({ ...task("t1"), at: T0 })).body.data;
    const heldAnswer = await call("POST", `/api/sessions/${old.id}/hold`, { at: T0 + 10 * minute });
    expect(heldAnswer.body.data).toMatchObject({ status: "parked" });
    expect((await call("GET", "/api/sessions/active")).body).toMatchObject({ data: null, held: { id: old.id } });
    const next = await call("POST", `/api/sessions/${old.id}/switch`, { ...task("t2"), at: T0 + 20 * minute });
    expect(next.body.data.events[0]).toEqual({ type: "start", at: T0 + 20 * minute, block: 2, carried_ms: 0 });
    expect((await call("GET", "/api/sessions/active")).body).toMatchObject({ data: { id: next.body.data.id }, held: null });
  });

  describe("a held session", () => {
    const held = async () => {
      const { id } = (await start({ ...task("t1"), at: T0 })).body.data;
      expect((await call("POST", `/api/sessions/${id}/hold`, { at: T0 + 10 * minute })).status).toBe(200);
      return id as number;
    };
    const activeState = async () => (await call("GET", "/api/sessions/active")).body;
    const types = (s: { events: { type: string }[] }) => s.events.map((e) => e.type);

    it("stops with the figures of its fold, and nothing is left running or held", async () => {
      const id = await held();
      const stopped = await event(id, { type: "stop", at: T0 + 30 * minute });
      expect(stopped.status).toBe(200);
      const expected = { id, status: "tracked", ended_at: T0 + 30 * minute, focus_seconds: 600, overtime_seconds: 0, billable_minutes: 15 };
      expect(stopped.body.data).toMatchObject(expected);
      expect(types(stopped.body.data)).toEqual(["start", "park", "stop"]);
      const stored = (await call("GET", `/api/sessions/${id}`)).body.data;
      expect(stored).toMatchObject(expected);
      const fold = SessionFold(stored.events, stored.work_minutes, stored.ended_at, stored.mode, stored.rhythm);
      expect(stored.focus_seconds).toBe(Math.round(fold.focusMs / 1000));
      expect(await activeState()).toEqual({ data: null, break: null, held: null });
    });

    it.each([
      ["resume", {}, "The timer is not paused."],
      ["pause", {}, "Only a running timer can be paused."],
      ["park", { reason: "hold" }, "Only an active session can be set aside."],
      ["focus", {}, "The next block starts from a break."],
      ["break", {}, "A break starts once the block is complete."],
      ["stop", { at: T0 + 5 * minute }, "Events must be in chronological order."],
    ])("refuses a %s in the validator's words and stays held", async (type, extra, message) => {
      const id = await held();
      const answer = await event(id, { type, at: T0 + 20 * minute, ...extra });
      expect(answer.status).toBe(422);
      expect(answer.body.message).toBe(message);
      const state = await activeState();
      expect(state).toMatchObject({ data: null, held: { id, status: "parked" } });
      expect(types(state.held)).toEqual(["start", "park"]);
    });

    it("takes an idle report and stays held", async () => {
      const id = await held();
      const answer = await event(id, { type: "idle", at: T0 + 12 * minute, block: 1, seconds: 120 });
      expect(answer.status).toBe(200);
      expect(answer.body.data).toMatchObject({ status: "parked", ended_at: null });
      expect(answer.body.data.events.at(-1)).toEqual({ type: "idle", at: T0 + 12 * minute, block: 1, seconds: 120 });
      expect(await activeState()).toMatchObject({ data: null, held: { id, status: "parked" } });
    });

    it("carries on as the running session after an unpark, in the next block", async () => {
      const id = await held();
      const answer = await event(id, { type: "unpark", at: T0 + 20 * minute });
      expect(answer.status).toBe(200);
      expect(answer.body.data).toMatchObject({ id, status: "running" });
      const s = answer.body.data;
      expect(SessionFold(s.events, s.work_minutes, T0 + 21 * minute, s.mode, s.rhythm)).toMatchObject({ phase: "focus", block: 2 });
      expect(await activeState()).toMatchObject({ data: { id, status: "running" }, held: null });
    });

    it("refuses an unpark while another session runs, answering 409 with that session", async () => {
      const id = await held();
      const other = saveSession(hub.hub, userId, {
        ...task("t2"),
        description: null,
        kind: null,
        private: false,
        mode: "open",
        work_minutes: 25,
        rhythm: null,
        run_id: null,
        events: [{ type: "start", at: T0 + 15 * minute }],
        status: "running",
        started_at: T0 + 15 * minute,
        ended_at: null,
      } as Parameters<typeof saveSession>[2]);
      const answer = await event(id, { type: "unpark", at: T0 + 20 * minute });
      expect(answer.status).toBe(409);
      expect(answer.body).toMatchObject({ message: "A timer is already running.", data: { id: other.id, status: "running" } });
      expect(await activeState()).toMatchObject({ data: { id: other.id }, held: { id, status: "parked" } });
    });
  });

  it.each([
    ["an open", { mode: "open" }],
    ["an allotted", { mode: "allotted", work_minutes: 30 }],
    ["a pomodoro without a rhythm", { rhythm: null }],
  ])("refuses to hold %s session, outside a run", async (_name, extra) => {
    const { id } = (await start({ ...task("t1"), ...extra, at: T0 })).body.data;
    const answer = await call("POST", `/api/sessions/${id}/hold`, { at: T0 + minute });
    expect(answer.status).toBe(422);
    expect(answer.body.message).toBe("Only a pomodoro run can switch task.");
    expect((await call("GET", "/api/sessions/active")).body).toMatchObject({ data: { id, status: "running" }, held: null });
  });

  it("files the session on a next step, with nothing after it", async () => {
    const { id } = (await start({ ...task("t1"), mode: "open", at: T0 })).body.data;
    const answer = await call("POST", `/api/sessions/${id}/next`, { at: T0 + 3 * minute, complete: true });
    expect(answer.body).toMatchObject({ data: null, finished: [{ id, status: "tracked", focus_seconds: 180 }] });
  });
});

describe("breaks, updates and lists", () => {
  it("keeps a standalone break until it ends or is skipped", async () => {
    await hub.call("PUT", "/__test/clock", { body: { now: T0 } });
    expect((await call("POST", "/api/break", { minutes: 10 })).body.data).toEqual({ minutes: 10, until: T0 + 10 * minute });
    expect((await call("GET", "/api/sessions/active")).body.break).toEqual({ minutes: 10, until: T0 + 10 * minute });
    await hub.call("PUT", "/__test/clock", { body: { advance_ms: 10 * minute } });
    expect((await call("GET", "/api/sessions/active")).body.break).toBeNull();
    await call("POST", "/api/break", { minutes: 5 });
    expect((await call("DELETE", "/api/break")).status).toBe(204);
    expect((await call("GET", "/api/sessions/active")).body.break).toBeNull();
  });

  it("updates privacy and side, and discards", async () => {
    const { id } = (await start({ ...task("t1"), mode: "open", at: T0 })).body.data;
    expect((await call("PATCH", `/api/sessions/${id}`, { private: true })).body.data.private).toBe(true);
    expect((await call("PATCH", `/api/sessions/${id}`, { status: "unbilled" })).status).toBe(422);
    await event(id, { type: "stop", at: T0 + minute });
    expect((await call("PATCH", `/api/sessions/${id}`, { status: "unbilled" })).body.data.status).toBe("unbilled");
    expect((await call("PATCH", `/api/sessions/${id}`, { amount: 5 })).status).toBe(422);
    expect((await call("DELETE", `/api/sessions/${id}`)).status).toBe(204);
    expect((await call("GET", "/api/sessions")).body.data).toEqual([]);
    expect((await call("GET", "/api/sessions?status=discarded")).body.data.map((s: { id: number }) => s.id)).toEqual([id]);
  });

  it("lists sessions by status and by days in a time zone", async () => {
    const day = (d: number, h: number) => Date.UTC(2026, 2, d, h, 0, 0);
    for (const [d, h] of [
      [1, 23],
      [2, 1],
      [3, 12],
    ]) {
      const { id } = (await start({ ...task(`t${d}`), mode: "open", at: day(d, h) })).body.data;
      await event(id, { type: "stop", at: day(d, h) + minute });
    }
    const ids = async (query: string) => (await call("GET", `/api/sessions?${query}`)).body.data.map((s: { task_id: string }) => s.task_id);
    expect(await ids("status=tracked")).toEqual(["t3", "t2", "t1"]);
    expect(await ids("from=2026-03-02&to=2026-03-02")).toEqual(["t2"]);
    // In Berlin (UTC+1) the first session already falls on the 2nd.
    expect(await ids("from=2026-03-02&to=2026-03-02&tz=Europe/Berlin")).toEqual(["t2", "t1"]);
    expect(await ids("from=2026-03-03")).toEqual(["t3"]);
  });
});
