import { HubError } from "../core/hub/errors.ts";
import { fetchActiveState } from "./activeSession.ts";
import { sendSessionEvent, toggleTimer } from "./events.ts";
import { timerLinks } from "./links.ts";
import { flush, running, shownRunning, timerBed, toasts } from "./test/bed.ts";
import { runSession, session, T0, withEvent } from "./test/recordingHub.ts";

const bed = timerBed();
const minute = 60_000;

const sentEvents = () => bed.hub.of("sendEvent").map((c) => ({ type: c.args[1], ...(c.args[2] as object) }));

describe("toggling", () => {
  it("sends one pause for two quick toggles, and resume for a third after the answer", async () => {
    const s = session();
    running(s);
    await vi.advanceTimersByTimeAsync(10 * minute);
    const first = toggleTimer();
    const second = toggleTimer();
    await flush();
    expect(sentEvents().map((e) => e.type)).toEqual(["pause"]);

    const pauseAt = T0 + 10 * minute;
    bed.hub.next("sendEvent").resolve(withEvent(s, { type: "pause", at: pauseAt, reason: null }));
    await Promise.all([first, second]);
    expect(shownRunning()!.events.map((e) => e.type)).toEqual(["start", "pause"]);

    await vi.advanceTimersByTimeAsync(minute);
    void toggleTimer();
    await flush();
    expect(sentEvents().map((e) => e.type)).toEqual(["pause", "resume"]);
  });

  it.each([
    [
      "in a break",
      runSession({
        events: [
          { type: "start", at: T0 },
          { type: "break", at: T0 + 25 * minute },
        ],
      }),
      27,
      "focus",
    ],
    ["at the bell", session(), 26, "pause"],
    [
      "paused",
      session({
        events: [
          { type: "start", at: T0 },
          { type: "pause", at: T0 + minute },
        ],
      }),
      3,
      "resume",
    ],
  ])("%s sends %s", async (_name, s, atMinute, type) => {
    running(s);
    vi.setSystemTime(T0 + atMinute * minute);
    void toggleTimer();
    await flush();
    expect(sentEvents().map((e) => e.type)).toEqual([type]);
  });

  it("leaves the break running when the focus guard takes over", async () => {
    running(
      runSession({
        events: [
          { type: "start", at: T0 },
          { type: "break", at: T0 + 25 * minute },
        ],
      }),
    );
    vi.setSystemTime(T0 + 27 * minute);
    timerLinks.set({ focusGuard: async () => true });
    await toggleTimer();
    expect(bed.hub.calls).toEqual([]);
  });
});

describe("event times", () => {
  const last = T0 + 10 * minute;
  const base = () =>
    session({
      events: [
        { type: "start", at: T0 },
        { type: "pause", at: last },
      ],
    });

  it.each([
    ["earlier than the last event: 1 s after it", last - 5 * minute, last + 1000],
    ["in the future: now", T0 + 60 * minute, T0 + 20 * minute],
    ["within the window: as given", T0 + 15 * minute, T0 + 15 * minute],
  ])("an explicit time %s", async (_name, given, sent) => {
    running(base());
    vi.setSystemTime(T0 + 20 * minute);
    void sendSessionEvent("resume", null, given);
    await flush();
    expect(sentEvents()).toEqual([{ type: "resume", at: sent, reason: null }]);
  });

  it("sends back_at no later than the event's own time", async () => {
    // An auto changeover run whose second block began by itself at 30 min.
    running(runSession({ rhythm: { ...runSession().rhythm!, changeover: "auto" } }));
    vi.setSystemTime(T0 + 40 * minute);
    void sendSessionEvent("back_late", null, T0 + 35 * minute, T0 + 38 * minute);
    await flush();
    expect(sentEvents()).toEqual([{ type: "back_late", at: T0 + 35 * minute, reason: null, back_at: T0 + 35 * minute }]);
  });

  it("takes the last event's time when another device's clock ran ahead of this one", async () => {
    const ahead = T0 + 20 * minute + 30_000;
    running(
      session({
        events: [
          { type: "start", at: T0 },
          { type: "pause", at: T0 + 5 * minute },
          { type: "resume", at: ahead },
        ],
      }),
    );
    vi.setSystemTime(T0 + 20 * minute);
    void sendSessionEvent("pause");
    await flush();
    expect(sentEvents()).toEqual([{ type: "pause", at: ahead, reason: null }]);
    expect(toasts()).toEqual([]);
  });

  it("refuses an event the session cannot take, with the validator's sentence, and sends nothing", async () => {
    const s = session();
    running(s);
    await sendSessionEvent("resume");
    expect(bed.hub.calls).toEqual([]);
    expect(toasts()).toEqual([{ kind: "error", message: "The timer is not paused." }]);
    expect(shownRunning()).toEqual(s);
  });
});

describe("the cache while events are on their way", () => {
  it("keeps an event on screen through a poll that answers while it is in flight, then shows the hub's answer", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + 5 * minute);
    void sendSessionEvent("pause", "Call");
    await flush();
    expect(shownRunning()!.events.map((e) => e.type)).toEqual(["start", "pause"]);

    bed.hub.answer("activeState", () => ({ session: s, break: null, held: null }));
    await fetchActiveState();
    expect(shownRunning()!.events.map((e) => e.type)).toEqual(["start", "pause"]);

    const answered = { ...withEvent(s, { type: "pause", at: T0 + 5 * minute, reason: "Call" }), task_title: "Renamed" };
    bed.hub.next("sendEvent").resolve(answered);
    await flush();
    expect(shownRunning()).toEqual(answered);
  });

  it("keeps the local list while a later event is still in flight", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + 5 * minute);
    void sendSessionEvent("pause");
    await flush();
    void sendSessionEvent("label", "Slack");
    await flush();
    bed.hub.next("sendEvent").resolve(withEvent(s, { type: "pause", at: T0 + 5 * minute }));
    await flush();
    expect(shownRunning()!.events.map((e) => e.type)).toEqual(["start", "pause", "label"]);
    expect(bed.hub.of("sendEvent").map((c) => c.args[1])).toEqual(["pause", "label"]);
  });

  it("puts the session back and says why when the hub refuses the event", async () => {
    const s = session();
    running(s);
    vi.setSystemTime(T0 + 5 * minute);
    const sent = sendSessionEvent("pause");
    await flush();
    bed.hub.next("sendEvent").reject(new HubError(500, { message: "The hub tripped." }));
    await sent;
    expect(shownRunning()).toEqual(s);
    expect(toasts()).toEqual([{ kind: "error", message: "The hub tripped." }]);
  });

  it("adopts the hub's session when the event meets a run that moved on elsewhere", async () => {
    const s = runSession();
    running(s);
    vi.setSystemTime(T0 + 5 * minute);
    const sent = sendSessionEvent("pause");
    await flush();
    bed.hub.next("sendEvent").reject(new HubError(409, { message: "Moved on.", data: { ...s, status: "parked" } }));
    await sent;
    expect(toasts()).toEqual([{ kind: "info", message: "This run moved on from “Write the report” on another device." }]);
  });
});
