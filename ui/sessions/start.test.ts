import { HubError } from "../core/hub/errors.ts";
import type { Board, Session } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { reportIdle, sendSessionEvent } from "./events.ts";
import { onSessionStarted, onSessionStopped, timerLinks, START_WORK_WAIT_MS } from "./links.ts";
import { carryAllotment, holdSession, startTimer, stopAndStart, switchSessionTask, type StartInput } from "./start.ts";
import { cacheBoards, dialog, flush, held, running, shownHeld, shownRunning, timerBed, toasts } from "./test/bed.ts";
import { runSession, session, T0, withEvent } from "./test/recordingHub.ts";

const bed = timerBed();
const minute = 60_000;

const task2: StartInput = { connection_id: 1, board_id: "b1", board_name: "Client work", task_id: "t2", task_title: "Call the client" };
const conflict = (data: unknown) => new HubError(409, { message: "A timer is already running.", data });

describe("starting", () => {
  it("starts a session, clears held and break, and shows the Focus screen", async () => {
    useUiStore.setState({ route: "board" });
    held(runSession({ id: 3, status: "parked" }));
    const fresh = session({ id: 9, task_id: "t2", task_title: "Call the client" });
    bed.hub.answer("startSession", () => fresh);
    expect(await startTimer({ ...task2, mode: "open" })).toBe(true);
    expect(bed.hub.of("startSession")[0]!.args[0]).toMatchObject({ ...task2, mode: "open", at: T0 });
    expect(shownRunning()).toEqual(fresh);
    expect(shownHeld()).toBeNull();
    expect(useUiStore.getState().route).toBe("focus");
  });

  it("adopts a double start of the running task within 15 s without asking", async () => {
    const other = session({ id: 4, task_id: "t2", task_title: "Call the client", started_at: T0 - 5000 });
    bed.hub.answer("startSession", () => Promise.reject(conflict(other)));
    expect(await startTimer(task2)).toBe(true);
    expect(dialog()).toBeNull();
    expect(shownRunning()).toEqual(other);
    expect(toasts()).toEqual([]);
  });

  it("asks about the same task once it has run for 15 s", async () => {
    bed.hub.answer("startSession", () => Promise.reject(conflict(session({ task_id: "t2", started_at: T0 - 15_000 }))));
    expect(await startTimer(task2)).toBe(false);
    expect(dialog()?.title).toBe("A timer is already running");
  });

  it.each([
    ["a pomodoro input", {}, "Switch task", "Stop it & start"],
    ["an allotted input", { mode: "allotted", work_minutes: 30 }, "Stop it & start", undefined],
    ["a travel input", { kind: "travel" }, "Stop it & start", undefined],
  ])("against a pomodoro run, %s is offered %s and %s", async (_name, extra, confirm, other) => {
    bed.hub.answer("startSession", () => Promise.reject(conflict(runSession({ started_at: T0 - 10 * minute }))));
    expect(await startTimer({ ...task2, ...(extra as Partial<StartInput>) })).toBe(false);
    expect(dialog()?.confirmLabel).toBe(confirm);
    expect(dialog()?.other?.label).toBe(other);
  });

  const acme = { client_name: "Acme" };
  const unbilled = "it will wait unbilled in the Ledger";
  const tracked = "it will be kept in the Ledger as tracked time";
  const whereTheStopGoes: [string, Partial<Board>[] | null, Partial<Session>, string][] = [
    ["a board that bills", [{ connection_id: "1", id: "b1", link: {} as never, time_only: false }], {}, unbilled],
    ["a time-only board", [{ connection_id: "1", id: "b1", link: {} as never, time_only: true }], { billing: acme }, tracked],
    ["a board without a client", [{ connection_id: "1", id: "b1", link: null, time_only: false }], { billing: acme }, tracked],
    ["a board missing from the list", [{ connection_id: "1", id: "b9", link: {} as never, time_only: false }], { billing: acme }, tracked],
    ["a billed session with no boards read yet", null, { billing: acme }, unbilled],
    ["an unbilled session with no boards read yet", null, { billing: null }, tracked],
  ];

  it.each(whereTheStopGoes)("tells where a stopped session of %s goes", async (_name, boards, over, words) => {
    if (boards) cacheBoards(bed.qc, boards);
    bed.hub.answer("startSession", () => Promise.reject(conflict(session({ started_at: T0 - 10 * minute, ...over }))));
    await startTimer({ ...task2, mode: "open" });
    expect(dialog()?.body).toBe(`“Write the report” is still running. Stop it — ${words} — and start “Call the client”?`);
  });

  it.each(whereTheStopGoes)("offers to switch a run of %s, or to stop it and say where it goes", async (_name, boards, over, words) => {
    if (boards) cacheBoards(bed.qc, boards);
    bed.hub.answer("startSession", () => Promise.reject(conflict(runSession({ started_at: T0 - 10 * minute, ...over }))));
    await startTimer(task2);
    expect(dialog()).toMatchObject({
      title: "A timer is already running",
      body: `“Write the report” is still running. Switch to “Call the client” and carry on in the same block, or stop it (${words}) and start afresh?`,
      confirmLabel: "Switch task",
      other: { label: "Stop it & start" },
    });
  });

  it("switches to the new task when the dialog's Switch task is chosen", async () => {
    const old = runSession({ started_at: T0 - 10 * minute });
    bed.hub.answer("startSession", () => Promise.reject(conflict(old)));
    await startTimer(task2);
    const next = runSession({ id: 2, task_id: "t2" });
    bed.hub.answer("switchTask", () => next);
    await dialog()!.onConfirm();
    expect(bed.hub.of("switchTask")[0]!.args[0]).toBe(old.id);
    expect(shownRunning()).toEqual(next);
  });

  it("shows any other failure and answers false", async () => {
    bed.hub.answer("startSession", () => Promise.reject(new HubError(422, { message: "Pick a task.", errors: { task_id: ["Pick a task."] } })));
    expect(await startTimer(task2)).toBe(false);
    expect(toasts()).toEqual([{ kind: "error", message: "Pick a task." }]);
  });

  it("drops a second start while the first is on its way", async () => {
    const first = startTimer(task2);
    await flush();
    expect(await startTimer(task2)).toBe(false);
    bed.hub.next("startSession").resolve(session({ task_id: "t2" }));
    expect(await first).toBe(true);
    expect(bed.hub.of("startSession")).toHaveLength(1);
  });
});

describe("telling that a session began on a task", () => {
  const heard: number[] = [];
  let stop: () => void = () => {};
  beforeEach(() => {
    heard.length = 0;
    stop = onSessionStarted((s) => void heard.push(s.id));
  });
  afterEach(() => stop());

  it.each<[string, () => void, number[]]>([
    ["a new session", () => bed.hub.answer("startSession", () => session({ id: 9, task_id: "t2" })), [9]],
    [
      "a held run carried on on the task",
      () => {
        held(
          runSession({
            id: 3,
            status: "parked",
            events: [
              { type: "start", at: T0 - minute },
              { type: "park", at: T0, reason: "hold" },
            ],
          }),
        );
        bed.hub.answer("switchTask", () => runSession({ id: 4, task_id: "t2" }));
      },
      [4],
    ],
    [
      "not a double start adopted",
      () => bed.hub.answer("startSession", () => Promise.reject(conflict(session({ id: 4, task_id: "t2", started_at: T0 - 5000 })))),
      [],
    ],
    ["not a refused start", () => bed.hub.answer("startSession", () => Promise.reject(new HubError(422, { message: "Pick a task." }))), []],
  ])("a start tells of %s", async (_name, arrange, expected) => {
    arrange();
    await startTimer(task2);
    expect(heard).toEqual(expected);
  });

  it.each<[string, boolean, number]>([
    ["until what a listener set off settles", true, 3_000],
    ["no longer than its wait when it never settles", false, START_WORK_WAIT_MS],
  ])("holds the window's next timer action %s", async (_name, settles, heldFor) => {
    let settle: () => void = () => {};
    const unhook = onSessionStarted(() => new Promise<void>((resolve) => (settle = resolve)));
    bed.hub.answer("startSession", () => session({ id: 9, task_id: "t2" }));
    await startTimer(task2);
    unhook();
    bed.hub.answer("sendEvent", () => withEvent(runSession({ id: 9, task_id: "t2" }), { type: "pause", at: T0 + heldFor }));
    const pausing = sendSessionEvent("pause");
    await vi.advanceTimersByTimeAsync(heldFor - 1);
    expect(bed.hub.of("sendEvent")).toHaveLength(0);
    if (settles) settle();
    await vi.advanceTimersByTimeAsync(settles ? 0 : 1);
    await pausing;
    expect(bed.hub.of("sendEvent")).toHaveLength(1);
  });

  it("a switch to another task tells of the new session, a failed one of nothing", async () => {
    running(runSession({ id: 1 }));
    bed.hub.answer("switchTask", () => Promise.reject(new HubError(500, { message: "Down." })));
    expect(await switchSessionTask(task2)).toBe(false);
    expect(heard).toEqual([]);
    bed.hub.answer("switchTask", () => runSession({ id: 2, task_id: "t2" }));
    expect(await switchSessionTask(task2)).toBe(true);
    expect(heard).toEqual([2]);
  });
});

describe("a held run", () => {
  const parked = () =>
    runSession({
      id: 3,
      status: "parked",
      events: [
        { type: "start", at: T0 },
        { type: "park", at: T0 + 10 * minute, reason: "hold" },
      ],
    });

  it.each<[string, Partial<StartInput>]>([
    ["the mode left out", {}],
    ["the pomodoro mode", { mode: "pomodoro" }],
  ])("carries on on the new task when the input has %s and no length", async (_name, extra) => {
    held(parked());
    vi.setSystemTime(T0 + 20 * minute);
    bed.hub.answer("switchTask", () => runSession({ id: 4, task_id: "t2" }));
    expect(await startTimer({ ...task2, ...extra })).toBe(true);
    expect(bed.hub.log()).toEqual(["switchTask"]);
    const [id, body] = bed.hub.of("switchTask")[0]!.args as [number, Record<string, unknown>];
    expect(id).toBe(3);
    expect(body).not.toHaveProperty("mode");
    expect(body).not.toHaveProperty("work_minutes");
    expect(body).toMatchObject({ task_id: "t2", at: T0 + 20 * minute });
    expect(shownRunning()?.id).toBe(4);
    expect(shownHeld()).toBeNull();
  });

  it.each<[string, Partial<StartInput>]>([
    ["a length", { work_minutes: 50 }],
    ["a pomodoro length", { mode: "pomodoro", work_minutes: 50 }],
    ["the open mode", { mode: "open" }],
    ["the travel kind", { kind: "travel" }],
  ])("gives way to a new session when the input has %s", async (_name, extra) => {
    held(parked());
    bed.hub.answer("startSession", () => session({ id: 5, task_id: "t2" }));
    expect(await startTimer({ ...task2, ...extra })).toBe(true);
    expect(bed.hub.log()).toEqual(["startSession"]);
    expect(bed.hub.of("startSession")[0]!.args[0]).toMatchObject(extra);
    expect(shownRunning()?.id).toBe(5);
    expect(shownHeld()).toBeNull();
  });
});

describe("holding", () => {
  it.each([
    ["an open session", session({ mode: "open", run_id: 7 })],
    ["an allotted session", session({ mode: "allotted", work_minutes: 30, run_id: 7 })],
    ["a pomodoro outside a run", session({ rhythm: runSession().rhythm })],
  ])("answers false for %s and sends nothing", async (_name, s) => {
    running(s);
    expect(await holdSession()).toBe(false);
    expect(bed.hub.calls).toEqual([]);
    expect(shownRunning()).toEqual(s);
  });

  it("parks the run at once and keeps the hub's held session", async () => {
    const s = runSession();
    running(s);
    vi.setSystemTime(T0 + 5 * minute);
    const holding = holdSession();
    await flush();
    expect(shownRunning()).toBeNull();
    expect(shownHeld()).toMatchObject({ status: "parked", events: [{ type: "start" }, { type: "park", at: T0 + 5 * minute, reason: "hold" }] });
    bed.hub.next("holdRun").resolve({ ...s, status: "parked", task_title: "From the hub" });
    expect(await holding).toBe(true);
    expect(shownHeld()?.task_title).toBe("From the hub");
  });

  it("puts the run back when the hold fails", async () => {
    const s = runSession();
    running(s);
    bed.hub.answer("holdRun", () => Promise.reject(new HubError(500, { message: "No." })));
    expect(await holdSession()).toBe(false);
    expect(shownRunning()).toEqual(s);
    expect(shownHeld()).toBeNull();
    expect(toasts()).toEqual([{ kind: "error", message: "No." }]);
  });
});

describe("stop and start", () => {
  it("sends its stop after the events and idle reports already queued, and after the before-action hook", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + 10 * minute);
    const stopped: number[] = [];
    onSessionStopped((x) => stopped.push(x.id));
    void sendSessionEvent("pause");
    await flush();
    // Idle watching closes its open span before the next timer action.
    let spanOpen = true;
    timerLinks.set({
      beforeTimerAction: async () => {
        if (!spanOpen) return;
        spanOpen = false;
        await reportIdle(s.id, 1, 400);
      },
    });
    const done = stopAndStart(task2, s);
    await flush();
    expect(bed.hub.log()).toEqual(["sendEvent:pause"]);

    bed.hub.next("sendEvent").resolve(withEvent(s, { type: "pause", at: T0 + 10 * minute }));
    await flush();
    bed.hub.next("sendEvent").resolve(s);
    await flush();
    bed.hub.next("sendEvent").resolve({ ...s, status: "tracked" });
    await flush();
    bed.hub.next("startSession").resolve(session({ id: 2, task_id: "t2" }));
    expect(await done).toBe(true);
    expect(bed.hub.log()).toEqual(["sendEvent:pause", "sendEvent:idle", "sendEvent:stop", "startSession"]);
    expect(stopped).toEqual([1]);
    expect(shownRunning()?.id).toBe(2);
  });

  it("does not overtake an event still on its way", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + 10 * minute);
    void sendSessionEvent("pause");
    await flush();
    void stopAndStart(task2, s);
    await flush();
    expect(bed.hub.log()).toEqual(["sendEvent:pause"]);
    bed.hub.next("sendEvent").resolve(withEvent(s, { type: "pause", at: T0 + 10 * minute }));
    await flush();
    expect(bed.hub.log()).toEqual(["sendEvent:pause", "sendEvent:stop"]);
  });

  it("asks the hub for the running session when none is given", async () => {
    bed.hub.answer("activeSession", () => session({ id: 6 }));
    bed.hub.answer("sendEvent", (_id, _type) => session({ id: 6, status: "tracked" }));
    bed.hub.answer("startSession", () => session({ id: 7, task_id: "t2" }));
    expect(await stopAndStart(task2)).toBe(true);
    expect(bed.hub.log()).toEqual(["activeSession", "sendEvent:stop", "startSession"]);
    expect(bed.hub.of("sendEvent")[0]!.args[0]).toBe(6);
  });

  it("answers false with the error when the stop fails", async () => {
    bed.hub.answer("sendEvent", () => Promise.reject(new HubError(500, { message: "Busy." })));
    expect(await stopAndStart(task2, session())).toBe(false);
    expect(bed.hub.log()).toEqual(["sendEvent:stop"]);
    expect(toasts()).toEqual([{ kind: "error", message: "Busy." }]);
  });
});

describe("carryAllotment", () => {
  it.each([
    [
      "an allotment with 12.5 minutes left carries 13",
      session({ mode: "allotted", work_minutes: 30 }),
      T0 + 17.5 * minute,
      { mode: "allotted", work_minutes: 13 },
    ],
    ["an allotment with seconds left carries 1", session({ mode: "allotted", work_minutes: 30 }), T0 + 29.9 * minute, { mode: "allotted", work_minutes: 1 }],
    ["a used-up allotment carries nothing", session({ mode: "allotted", work_minutes: 30 }), T0 + 31 * minute, {}],
    ["a pomodoro carries nothing", session(), T0 + 5 * minute, {}],
  ])("%s", (_name, s, now, extra) => {
    expect(carryAllotment(task2, s, now)).toEqual({ ...task2, ...extra });
  });
});
