import { HubError, HubUnreachableError } from "../core/hub/errors.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useSessionsStore } from "./store.ts";
import { onSessionStopped, timerLinks } from "./links.ts";
import { fileOpenReceipt, showSessionReceipt } from "./receipt.ts";
import { stopTimer } from "./stop.ts";
import { cacheBoards, flush, held, receipt, running, shownHeld, shownRunning, timerBed, toasts } from "./test/bed.ts";
import { runSession, session, T0, withEvent } from "./test/recordingHub.ts";

const bed = timerBed();
const minute = 60_000;

describe("stopping", () => {
  it("shows a pending receipt at once with the device's figures, then the hub's record", async () => {
    useUiStore.setState({ route: "board" });
    const s = session({ mode: "open" });
    running(s);
    vi.setSystemTime(T0 + 20 * minute + 10_000);
    const stops: number[] = [];
    onSessionStopped((x) => stops.push(x.id));
    const logged = vi.fn();
    timerLinks.set({ logSessionsToCalendar: logged });
    const stopping = stopTimer();
    await flush();

    expect(shownRunning()).toBeNull();
    expect(useUiStore.getState().route).toBe("focus");
    expect(receipt()).toMatchObject({
      pending: true,
      session: { id: 1, status: "tracked", focus_seconds: 1210, overtime_seconds: 0, billable_minutes: 30, ended_at: T0 + 20 * minute + 10_000 },
    });
    expect(bed.hub.of("sendEvent")[0]!.args).toEqual([1, "stop", { at: T0 + 20 * minute + 10_000 }]);

    const stored = { ...withEvent(s, { type: "stop", at: T0 + 20 * minute + 10_000 }), status: "tracked" as const, focus_seconds: 1210 };
    bed.hub.next("sendEvent").resolve(stored);
    await stopping;
    expect(receipt()).toEqual({ session: stored, pending: false });
    expect(stops).toEqual([1]);
    expect(logged).toHaveBeenCalledWith([stored]);
  });

  it("marks the receipt unbilled when the session's board bills", async () => {
    cacheBoards(bed.qc, [{ connection_id: "1", id: "b1", link: {} as never, time_only: false }]);
    running(session());
    void stopTimer();
    await flush();
    expect(receipt()?.session.status).toBe("unbilled");
  });

  it.each([
    ["the board's link rate and currency", { hourly_rate: 90, currency: "EUR" }, { amount: 45, hourly_rate: 90, currency: "EUR" }],
    ["the user's rate when the link has none", { hourly_rate: null, currency: null }, { amount: 30, hourly_rate: 60, currency: "GBP" }],
  ])("works the receipt's money out at once with %s", async (_name, link, expected) => {
    cacheBoards(bed.qc, [{ connection_id: "1", id: "b1", link: link as never, time_only: false }]);
    running(session({ mode: "open" }));
    vi.setSystemTime(T0 + 20 * minute + 10_000);
    void stopTimer();
    await flush();
    expect(receipt()?.session).toMatchObject({ status: "unbilled", billable_minutes: 30, ...expected });
  });

  it("stops the held session when nothing runs", async () => {
    const parked = runSession({
      id: 3,
      status: "parked",
      events: [
        { type: "start", at: T0 },
        { type: "park", at: T0 + minute, reason: "hold" },
      ],
    });
    held(parked);
    void stopTimer();
    await flush();
    expect(bed.hub.of("sendEvent")[0]!.args[0]).toBe(3);
    expect(shownHeld()).toBeNull();
  });

  it("does nothing for a second stop while the first is on its way", async () => {
    running(session());
    void stopTimer();
    await flush();
    running(session({ id: 2 }));
    await stopTimer();
    expect(bed.hub.of("sendEvent")).toHaveLength(1);
  });

  it("files at once with a toast when quiet", async () => {
    running(session());
    vi.setSystemTime(T0 + 30 * 1000);
    void stopTimer({ quiet: true });
    await flush();
    expect(receipt()).toBeNull();
    expect(toasts()).toEqual([{ kind: "success", message: "Filed: Write the report · under a minute" }]);
  });

  it("stays on the board with a toast that offers the receipt", async () => {
    useUiStore.setState({ route: "board" });
    running(session());
    vi.setSystemTime(T0 + 12 * minute + 40_000);
    void stopTimer({ stay: true });
    await flush();
    expect(useUiStore.getState().route).toBe("board");
    expect(toasts()).toEqual([{ kind: "success", message: "Stopped: Write the report · 13 min" }]);
    useToastsAction(0).run();
    expect(useUiStore.getState().route).toBe("focus");
  });

  it.each([
    ["the hub could not be reached", new HubUnreachableError("Failed to fetch", { cause: new TypeError("Failed to fetch") })],
    ["the hub failed", new HubError(503, { message: "Down." })],
  ])("shows the receipt of a session the hub already marks tracked when %s", async (_name, error) => {
    const s = session();
    running(s);
    const tracked = { ...s, status: "tracked" as const, ended_at: T0 + minute, focus_seconds: 60 };
    bed.hub.answer("sendEvent", () => Promise.reject(error));
    bed.hub.answer("session", () => tracked);
    await stopTimer();
    await flush();
    expect(receipt()).toEqual({ session: tracked, pending: false });
    expect(shownRunning()).toBeNull();
    expect(toasts()).toEqual([]);
  });

  it("puts the session back with the error when the hub still has it running", async () => {
    const s = session();
    running(s);
    bed.hub.answer("sendEvent", () => Promise.reject(new HubError(503, { message: "Down." })));
    bed.hub.answer("session", () => s);
    await stopTimer();
    expect(receipt()).toBeNull();
    expect(shownRunning()).toEqual(s);
    expect(toasts()).toEqual([{ kind: "error", message: "Down." }]);
  });

  it("adopts a session that another device already stopped", async () => {
    const s = session();
    running(s);
    const tracked = { ...s, status: "tracked" as const };
    bed.hub.answer("sendEvent", () => Promise.reject(new HubError(409, { message: "Moved on.", data: tracked })));
    await stopTimer();
    await flush();
    expect(receipt()).toEqual({ session: tracked, pending: false });
    expect(toasts()).toEqual([{ kind: "info", message: "“Write the report” had already stopped; here is its receipt." }]);
  });

  it("refuses to stop a session that has not started", async () => {
    running(session({ events: [] }));
    await stopTimer();
    expect(bed.hub.calls).toEqual([]);
    expect(toasts()).toEqual([{ kind: "error", message: "Only an active session can be stopped." }]);
  });
});

function useToastsAction(index: number) {
  return (useUiStore.getState().toasts[index] ?? { action: undefined }).action!;
}

describe("receipts", () => {
  it("shows a run's other sessions, without discarded ones", async () => {
    const s = runSession({ id: 2, status: "tracked" });
    bed.hub.answer("runSessions", () => [runSession({ id: 1, status: "tracked" }), runSession({ id: 5, status: "discarded" }), s]);
    await showSessionReceipt(s);
    expect(receipt()?.run?.map((x) => x.id)).toEqual([1, 2]);
  });

  it("keeps the session alone and says so when the run cannot be read", async () => {
    const s = runSession({ id: 2, status: "tracked" });
    bed.hub.answer("runSessions", () => Promise.reject(new HubError(500, {})));
    await showSessionReceipt(s);
    expect(receipt()).toEqual({ session: s, run: [s], pending: false });
    expect(toasts()).toEqual([{ kind: "info", message: "Couldn’t load the other tasks of this run. They’re waiting in the Ledger." }]);
  });

  it("files an open receipt with a toast that leads to the Ledger", () => {
    useSessionsStore.getState().setReceipt({ session: session({ focus_seconds: 1500, overtime_seconds: 130 }), pending: false });
    fileOpenReceipt();
    expect(receipt()).toBeNull();
    expect(toasts()).toEqual([{ kind: "success", message: "Filed: Write the report · 27 min. It’s in the Ledger." }]);
    useToastsAction(0).run();
    expect(useUiStore.getState().route).toBe("ledger");
  });
});
