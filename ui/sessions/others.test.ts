import { HubError } from "../core/hub/errors.ts";
import { useLiveStatusStore } from "../core/stores/liveStatusStore.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useSessionsStore } from "./store.ts";
import { QueryObserver } from "@tanstack/react-query";
import { activePollInterval, fetchActiveState, readActiveState, receiveActiveState } from "./activeSession.ts";
import { setSessionPrivate, skipStandaloneBreak, startStandaloneBreak } from "./breaks.ts";
import { cachedBreak } from "./chain.ts";
import { activeSessionKey } from "./keys.ts";
import { reportIdle, sendSessionEvent } from "./events.ts";
import { holdSession, switchSessionTask } from "./start.ts";
import { onSessionStarted, timerLinks } from "./links.ts";
import { acceptTaskRequest, goToNextStep, nextInQueueSession } from "./steps.ts";
import { flush, held, receipt, running, shownHeld, shownRunning, timerBed, toasts } from "./test/bed.ts";
import { runSession, session, T0, withEvent } from "./test/recordingHub.ts";

const bed = timerBed();
const minute = 60_000;
const aBreak = { until: T0 + 10 * minute, minutes: 10 };

describe("reading the active state", () => {
  it.each([
    ["live updates proven", { live: "live", lastEventAt: T0, silent: false } as const, session(), 30_000],
    ["live but silent, a session running", { live: "live", lastEventAt: T0, silent: true } as const, session(), 5_000],
    ["no live link, nothing running", { live: "off", lastEventAt: null, silent: false } as const, null, 10_000],
  ])("polls at the right pace with %s", (_name, live, data, interval) => {
    useLiveStatusStore.setState(live);
    expect(activePollInterval(data)).toBe(interval);
  });

  it("fills the break and held entries from a read", async () => {
    const parked = runSession({ id: 3, status: "parked" });
    bed.hub.answer("activeState", () => ({ session: null, break: aBreak, held: parked }));
    expect(await fetchActiveState()).toBeNull();
    expect(cachedBreak()).toEqual(aBreak);
    expect(shownHeld()).toEqual(parked);
  });

  it("leaves the entries that local writes are changing alone when a state is pushed", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + minute);
    void sendSessionEvent("pause");
    await flush();
    receiveActiveState({ session: null, break: aBreak, held: null });
    expect(shownRunning()?.events).toHaveLength(2);
    expect(cachedBreak()).toEqual(aBreak);
  });
});

it("reads the hub again once local writes settle when a state pushed meanwhile was set aside", async () => {
  const s = session();
  running(s);
  // The window's screens watch the running session.
  const watching = new QueryObserver(bed.qc, { queryKey: activeSessionKey, queryFn: readActiveState, staleTime: Infinity }).subscribe(() => {});
  vi.setSystemTime(T0 + minute);
  const pausing = sendSessionEvent("pause");
  await flush();
  // Stopped on another device while the pause was on its way: the push is set aside for now.
  receiveActiveState({ session: null, break: null, held: null });
  expect(shownRunning()?.events).toHaveLength(2);
  expect(bed.hub.of("activeState")).toHaveLength(0);
  bed.hub.answer("activeState", () => ({ session: null, break: null, held: null }));
  bed.hub.next("sendEvent").resolve({ ...s, events: [...s.events, { type: "pause", at: T0 + minute, reason: null }] });
  await pausing;
  await flush();
  expect(bed.hub.of("activeState")).toHaveLength(1);
  expect(shownRunning()).toBeNull();
  watching();
});

it("reads nothing again after local writes when no push was set aside", async () => {
  const s = session();
  running(s);
  vi.setSystemTime(T0 + minute);
  const pausing = sendSessionEvent("pause");
  await flush();
  bed.hub.next("sendEvent").resolve({ ...s, events: [...s.events, { type: "pause", at: T0 + minute, reason: null }] });
  await pausing;
  await flush();
  expect(bed.hub.of("activeState")).toHaveLength(0);
  expect(shownRunning()?.events.map((e) => e.type)).toEqual(["start", "pause"]);
});

// A read of the active state that left before a change made here, or pushed from the hub, lands after
// it with the state from before: the newer one stays.
describe("a read that an answer overtook", () => {
  const watch = () => new QueryObserver(bed.qc, { queryKey: activeSessionKey, queryFn: readActiveState, staleTime: Infinity }).subscribe(() => {});

  it("keeps a state pushed while the read was on its way: the session stopped elsewhere, a run held", async () => {
    const s = runSession();
    const parked = runSession({ id: 3, status: "parked" });
    running(s);
    const watching = watch();
    const reading = fetchActiveState();
    await flush();
    receiveActiveState({ session: null, break: aBreak, held: parked });
    bed.hub.next("activeState").resolve({ session: s, break: null, held: null });
    await reading;
    await flush();
    expect([shownRunning(), shownHeld(), cachedBreak()]).toEqual([null, parked, aBreak]);
    watching();
  });

  it("keeps a run this window held while the read was on its way", async () => {
    const s = runSession();
    running(s);
    const watching = watch();
    const reading = fetchActiveState().catch(() => null);
    await flush();
    const parked = runSession({ status: "parked" });
    bed.hub.answer("holdRun", () => parked);
    expect(await holdSession()).toBe(true);
    bed.hub.next("activeState").resolve({ session: s, break: null, held: null });
    await reading;
    await flush();
    expect([shownRunning(), shownHeld()]).toEqual([null, parked]);
    watching();
  });

  it("takes the read asked for when a switch is refused, which leaves before the switch is over", async () => {
    running(runSession());
    const watching = watch();
    const elsewhere = runSession({ id: 4, task_id: "t4", task_title: "Fix the gate" });
    bed.hub.answer("switchTask", () => Promise.reject(new HubError(500, { message: "Down." })));
    bed.hub.answer("activeState", () => ({ session: elsewhere, break: null, held: null }));
    expect(await switchSessionTask({ connection_id: 1, board_id: "b1", task_id: "t2", task_title: "Next one" })).toBe(false);
    await flush();
    expect(shownRunning()).toEqual(elsewhere);
    watching();
  });

  it("reads again after the next write when the read after a set-aside push was overtaken by it", async () => {
    const s = session();
    running(s);
    const watching = watch();
    vi.setSystemTime(T0 + minute);
    const pausing = sendSessionEvent("pause");
    await flush();
    // Stopped on another device while the pause was on its way.
    receiveActiveState({ session: null, break: null, held: null });
    bed.hub.next("sendEvent").resolve(withEvent(s, { type: "pause", at: T0 + minute, reason: null }));
    await pausing;
    await flush();
    // The read after the pause is still out when an idle report goes.
    expect(bed.hub.of("activeState")).toHaveLength(1);
    const reporting = reportIdle(s.id, 1, 120);
    await flush();
    bed.hub.next("activeState").resolve({ session: withEvent(s, { type: "pause", at: T0 + minute, reason: null }), break: null, held: null });
    bed.hub.answer("activeState", () => ({ session: null, break: null, held: null }));
    bed.hub.next("sendEvent").reject(new HubError(409, { message: "Stopped." }));
    await reporting;
    await flush();
    expect(bed.hub.of("activeState")).toHaveLength(2);
    expect(shownRunning()).toBeNull();
    watching();
  });
});

describe("standalone breaks", () => {
  it("starts a break and keeps the hub's answer", async () => {
    bed.hub.answer("startBreak", () => aBreak);
    expect(await startStandaloneBreak({ minutes: 10 })).toBe(true);
    expect(cachedBreak()).toEqual(aBreak);
  });

  it("does not let a poll bring back a break being skipped, and restores it when the skip fails", async () => {
    running(null);
    bed.hub.answer("startBreak", () => aBreak);
    await startStandaloneBreak({ minutes: 10 });
    const skipping = skipStandaloneBreak();
    await flush();
    bed.hub.answer("activeState", () => ({ session: null, break: aBreak, held: null }));
    await fetchActiveState();
    expect(cachedBreak()).toBeNull();
    bed.hub.next("skipBreak").reject(new HubError(500, { message: "Nope." }));
    await skipping;
    expect(cachedBreak()).toEqual(aBreak);
    expect(toasts()).toEqual([{ kind: "error", message: "Nope." }]);
  });
});

describe("privacy", () => {
  it("shows the change at once and restores it when the hub refuses", async () => {
    running(session());
    const changing = setSessionPrivate(true);
    expect(shownRunning()?.private).toBe(true);
    bed.hub.next("updateSession").reject(new HubError(403, { message: "Not yours." }));
    await changing;
    expect(shownRunning()?.private).toBe(false);
    expect(bed.hub.of("updateSession")[0]!.args).toEqual([1, { private: true }]);
  });

  it("sends nothing when the privacy is already as asked", async () => {
    running(session({ private: true }));
    await setSessionPrivate(true);
    expect(bed.hub.calls).toEqual([]);
  });
});

describe("steps and requests", () => {
  it("moves to the job's next step, files the old one and opens the job when it is done", async () => {
    const old = session({ id: 1 });
    running(old);
    useSessionsStore.getState().setReceipt({ session: session({ id: 9 }), pending: false });
    const next = session({ id: 2, task_id: "t2" });
    const logged = vi.fn();
    timerLinks.set({ logSessionsToCalendar: logged });
    const finished = [{ ...old, status: "tracked" as const, focus_seconds: 600, overtime_seconds: 0 }];
    bed.hub.answer("nextStep", () => ({ data: next, finished, job_done: true }));
    expect(await goToNextStep()).toBe(true);
    expect(shownRunning()).toEqual(next);
    expect(receipt()).toBeNull();
    expect(useSessionsStore.getState().steppedTo).toBe(2);
    expect(useUiStore.getState().job).toEqual({ connection_id: 1, board_id: "b1" });
    expect(toasts()).toEqual([{ kind: "success", message: "Filed: Write the report · 10 min" }]);
    expect(logged).toHaveBeenCalledWith(finished);
  });

  it("answers false for a next step without a running session", async () => {
    expect(await goToNextStep()).toBe(false);
    expect(bed.hub.calls).toEqual([]);
  });

  it("clears the running session when a request queue ends with it", async () => {
    const old = session();
    running(old);
    bed.hub.answer("nextInQueue", () => ({ data: { id: 4 }, session: null, finished: [{ ...old, status: "tracked" }] }));
    const answer = await nextInQueueSession(4, { skip: true });
    expect(bed.hub.of("nextInQueue")[0]!.args).toEqual([4, { skip: true, complete: false }]);
    expect(answer.finished).toHaveLength(1);
    expect(shownRunning()).toBeNull();
  });

  it("lets a failed queue step reach its caller", async () => {
    bed.hub.answer("nextInQueue", () => Promise.reject(new HubError(422, { message: "Done already." })));
    await expect(nextInQueueSession(4)).rejects.toMatchObject({ status: 422 });
  });

  it("accepts a request that starts a session, filing the one that ran", async () => {
    vi.setSystemTime(T0 + 30 * minute);
    running(session({ mode: "open" }));
    const started = session({ id: 5, task_id: "t9", started_at: T0 + 30 * minute });
    bed.hub.answer("answerTaskRequest", () => ({ data: { id: 4, status: "accepted" }, session: started }));
    expect(await acceptTaskRequest(4)).toEqual({ id: 4, status: "accepted" });
    expect(shownRunning()).toEqual(started);
    expect(toasts()).toEqual([{ kind: "success", message: "Filed: Write the report · 30 min" }]);
  });

  it.each<[string, () => Promise<unknown>, number[]]>([
    [
      "a job's next step",
      () => {
        bed.hub.answer("nextStep", () => ({ data: session({ id: 2, task_id: "t2" }), finished: [] }));
        return goToNextStep();
      },
      [2],
    ],
    [
      "a job's last step",
      () => {
        bed.hub.answer("nextStep", () => ({ data: null, finished: [], job_done: true }));
        return goToNextStep();
      },
      [],
    ],
    [
      "a request queue's next item",
      () => {
        bed.hub.answer("nextInQueue", () => ({ data: { id: 4 }, session: session({ id: 6, task_id: "t6" }), finished: [] }));
        return nextInQueueSession(4);
      },
      [6],
    ],
    [
      "an accepted request",
      () => {
        bed.hub.answer("answerTaskRequest", () => ({ data: { id: 4 }, session: session({ id: 5, task_id: "t9" }) }));
        return acceptTaskRequest(4);
      },
      [5],
    ],
    [
      "an accepted request that goes on with the session already running",
      () => {
        bed.hub.answer("answerTaskRequest", () => ({ data: { id: 4 }, session: session({ id: 1 }) }));
        return acceptTaskRequest(4);
      },
      [],
    ],
  ])("tells that a session began on a task after %s", async (_name, act, expected) => {
    running(session({ id: 1 }));
    const heard: number[] = [];
    const stop = onSessionStarted((s) => void heard.push(s.id));
    await act();
    stop();
    expect(heard).toEqual(expected);
  });

  it("keeps a held run when a request's answer starts nothing", async () => {
    const parked = runSession({ id: 3, status: "parked" });
    held(parked);
    bed.hub.answer("answerTaskRequest", () => ({ data: { id: 4 } }));
    await acceptTaskRequest(4);
    expect(shownHeld()).toEqual(parked);
  });
});

describe("the live link after a write", () => {
  it("counts as silent when no live event follows a session write within 6 s", async () => {
    useLiveStatusStore.setState({ live: "live", lastEventAt: T0, silent: false });
    const s = session();
    running(s);
    vi.setSystemTime(T0 + minute);
    bed.hub.answer("sendEvent", () => ({ ...s, events: [...s.events, { type: "pause", at: T0 + minute }] }));
    await sendSessionEvent("pause");
    await vi.advanceTimersByTimeAsync(5_999);
    expect(useLiveStatusStore.getState().silent).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(useLiveStatusStore.getState().silent).toBe(true);
  });

  // The hub announces a write as it answers it: on a busy page its event is often handled first.
  it.each([
    ["an event before the write was sent", -1, true],
    ["the write's own event, handled before its answer", 0, false],
    ["an event while the write was on its way", 200, false],
  ])("after %s, a write counts as silent: %s", async (_name, eventAfterSendMs, silent) => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + minute);
    useLiveStatusStore.setState({ live: "live", lastEventAt: null, silent: false });
    if (eventAfterSendMs < 0) useLiveStatusStore.getState().noteEvent(Date.now() + eventAfterSendMs);
    bed.hub.answer("sendEvent", () => {
      if (eventAfterSendMs >= 0) {
        vi.setSystemTime(Date.now() + eventAfterSendMs);
        useLiveStatusStore.getState().noteEvent(Date.now());
        // The answer is handled a while after the event.
        vi.setSystemTime(Date.now() + 300);
      }
      return { ...s, events: [...s.events, { type: "pause", at: T0 + minute }] };
    });
    await sendSessionEvent("pause");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(useLiveStatusStore.getState().silent).toBe(silent);
  });
});
