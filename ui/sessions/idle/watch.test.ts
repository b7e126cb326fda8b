import { sendSessionEvent } from "../events.ts";
import type { Rhythm, Session } from "../../core/hub/sessionTypes.ts";
import { stopTimer } from "../stop.ts";
import { flush, running, timerBed, toasts } from "../test/bed.ts";
import { runSession, session, T0, withEvent } from "../test/recordingHub.ts";
import { useBackLateHint } from "./hint.ts";
import { backLateHint, idleSpanOpen, pollSystemIdle, idleDeps, startIdleWatch, trackIdleSpan } from "./watch.ts";

const bed = timerBed();
const M = 60_000;
const S = 1000;

let reading: number | null;
/** The fake bridge's answer: seconds since the last input at `lastInput`, read at the clock's now. */
const lastInputAt = (lastInput: number) => {
  reading = (Date.now() - lastInput) / 1000;
};

const rhythmOf = (changeover: Rhythm["changeover"]): Rhythm => ({
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover,
});

beforeEach(() => {
  reading = null;
  idleDeps.set({ idleSeconds: async () => reading, inShell: () => true });
  // The hub takes every event and answers the session with it.
  bed.hub.answer("sendEvent", (id: number, type: string, options: { at: number }) => {
    const current = bed.qc.getQueryData<Session>(["session", "active"]);
    return current && current.id === id ? withEvent(current, { type, at: options.at }) : session({ id, status: "tracked" });
  });
});

/** Polls at each minute mark from `from` to `to`, with input last seen at `lastInput`. */
async function awayBetween(lastInput: number, to: number) {
  for (let t = lastInput + 2 * M; t <= to; t += M) {
    vi.setSystemTime(t);
    lastInputAt(lastInput);
    await pollSystemIdle();
  }
}

/** The user is back at `at`: the next poll sees input a few seconds ago. */
async function backAt(at: number) {
  vi.setSystemTime(at + 5 * S);
  lastInputAt(at);
  const reports = await pollSystemIdle();
  await Promise.all(reports);
  await flush();
}

const idleReports = () =>
  bed.hub
    .of("sendEvent")
    .filter((c) => c.args[1] === "idle")
    .map((c) => {
      const o = c.args[2] as { block: number; seconds: number };
      return { session: c.args[0], block: o.block, seconds: o.seconds };
    });

describe("idle spans", () => {
  it("opens nothing after 119 s without input, and reports nothing", async () => {
    running(session());
    vi.setSystemTime(T0 + 5 * M);
    reading = 119;
    await pollSystemIdle();
    expect(idleSpanOpen()).toBe(false);
    await backAt(T0 + 6 * M);
    expect(bed.hub.calls).toHaveLength(0);
  });

  it("reports ten minutes away as one idle of about 600 s, sent before the action taken on return", async () => {
    startIdleWatch();
    running(session());
    await awayBetween(T0 + 5 * M, T0 + 15 * M);
    expect(idleSpanOpen()).toBe(true);
    vi.setSystemTime(T0 + 15 * M + 2 * S);
    lastInputAt(T0 + 15 * M);
    await sendSessionEvent("pause");
    await flush();
    expect(bed.hub.log()).toEqual(["sendEvent:idle", "sendEvent:pause"]);
    expect(idleReports()).toEqual([{ session: 1, block: 1, seconds: 600 }]);
    expect(idleSpanOpen()).toBe(false);
  });

  it("reports nothing for time away while the timer was paused", async () => {
    running(
      session({
        events: [
          { type: "start", at: T0 },
          { type: "pause", at: T0 + 5 * M },
        ],
      }),
    );
    await awayBetween(T0 + 5 * M, T0 + 15 * M);
    await backAt(T0 + 15 * M);
    expect(idleReports()).toEqual([]);
  });

  it("reports across a bell into a tap break only the block's focus, not the break", async () => {
    running(runSession({ rhythm: rhythmOf("tap") }));
    await awayBetween(T0 + 20 * M, T0 + 40 * M);
    await backAt(T0 + 40 * M);
    expect(idleReports()).toEqual([{ session: 1, block: 1, seconds: 300 }]);
  });

  it("reports per block across an automatic break, and not a block's gain under a minute", async () => {
    running(runSession({ rhythm: rhythmOf("auto") }));
    // 50 s of block 1, its break from 25 to 30, then 9 minutes of block 2.
    await awayBetween(T0 + 24 * M + 10 * S, T0 + 39 * M);
    await backAt(T0 + 39 * M);
    expect(idleReports()).toEqual([{ session: 1, block: 2, seconds: 540 }]);
  });

  it("reports each block that gained a minute or more", async () => {
    running(runSession({ rhythm: rhythmOf("auto") }));
    await awayBetween(T0 + 20 * M, T0 + 40 * M);
    await backAt(T0 + 40 * M);
    expect(idleReports()).toEqual([
      { session: 1, block: 1, seconds: 300 },
      { session: 1, block: 2, seconds: 600 },
    ]);
  });

  it("reports a session that stopped elsewhere only up to when it was last seen running", async () => {
    running(session());
    await awayBetween(T0 + 5 * M, T0 + 12 * M);
    running(null);
    await awayBetween(T0 + 5 * M + 8 * M, T0 + 20 * M);
    await backAt(T0 + 20 * M);
    expect(idleReports()).toEqual([{ session: 1, block: 1, seconds: 7 * 60 }]);
  });

  it("skips readings that are null, negative or not finite", async () => {
    running(session());
    for (const value of [null, -5, Number.NaN, Number.POSITIVE_INFINITY]) {
      reading = value;
      await pollSystemIdle();
      expect(idleSpanOpen()).toBe(false);
    }
    expect(trackIdleSpan(Date.now(), Number.NaN)).toEqual([]);
  });

  it("drops a failed report silently and keeps watching", async () => {
    bed.hub.answer("sendEvent", () => Promise.reject(new Error("hub down")));
    running(session());
    await awayBetween(T0 + 5 * M, T0 + 15 * M);
    await backAt(T0 + 15 * M);
    expect(idleReports()).toHaveLength(1);
    expect(toasts()).toEqual([]);
    await awayBetween(T0 + 16 * M, T0 + 24 * M);
    expect(idleSpanOpen()).toBe(true);
  });

  it("takes a stop made while nobody touched the keyboard as the return, reporting before the stop", async () => {
    startIdleWatch();
    running(session());
    await awayBetween(T0 + 5 * M, T0 + 15 * M);
    // The menu-bar Stop: the keyboard is still untouched.
    vi.setSystemTime(T0 + 15 * M + 30 * S);
    lastInputAt(T0 + 5 * M);
    await stopTimer();
    await flush();
    expect(bed.hub.log()).toEqual(["sendEvent:idle", "sendEvent:stop"]);
    expect(idleReports()).toEqual([{ session: 1, block: 1, seconds: 630 }]);
  });
});

describe("after an action taken while the keyboard is untouched", () => {
  it.each([
    ["a pause from the BUSY Bar: nothing more while it stays paused", ["pause"], [600]],
    ["a pause and a resume from the BUSY Bar: only the time since the resume", ["pause", "resume"], [600, 600]],
  ] as const)("%s", async (_name, keys, seconds) => {
    startIdleWatch();
    running(session());
    await awayBetween(T0 + 5 * M, T0 + 15 * M);
    // The keys are pressed at 15 minutes; the keyboard itself is still untouched since 5.
    vi.setSystemTime(T0 + 15 * M);
    lastInputAt(T0 + 5 * M);
    for (const key of keys) await sendSessionEvent(key);
    await flush();
    await awayBetween(T0 + 5 * M, T0 + 25 * M);
    await backAt(T0 + 25 * M);
    expect(idleReports().map((r) => r.seconds)).toEqual(seconds);
  });
});

describe("time away at the bell", () => {
  it.each([
    [
      "reported once the user rides the wave after all",
      "overtime" as const,
      [
        { session: 1, block: 1, seconds: 300 },
        { session: 1, block: 1, seconds: 1200 },
      ],
    ],
    ["never reported when the user takes the break", "break" as const, [{ session: 1, block: 1, seconds: 300 }]],
  ])("is %s", async (_name, choice, reports) => {
    startIdleWatch();
    running(runSession({ rhythm: rhythmOf("manual") }));
    // Away from 20 minutes in: 5 minutes of focus, then the bell at 25 rings for 20 minutes.
    await awayBetween(T0 + 20 * M, T0 + 45 * M);
    await backAt(T0 + 45 * M);
    expect(idleReports()).toEqual([{ session: 1, block: 1, seconds: 300 }]);
    await sendSessionEvent(choice);
    await flush();
    vi.setSystemTime(T0 + 45 * M + 20 * S);
    lastInputAt(T0 + 45 * M + 15 * S);
    await Promise.all(await pollSystemIdle());
    await flush();
    expect(idleReports()).toEqual(reports);
  });
});

describe("back-late hint", () => {
  it.each([
    ["back 4 minutes after the block began by itself", 34, { since: 20, back: 34 }],
    ["back 30 s after", 30.5, null],
  ])("%s", async (_name, back, want) => {
    running(runSession({ rhythm: rhythmOf("auto") }));
    await awayBetween(T0 + 20 * M, T0 + Math.floor(back) * M);
    await backAt(T0 + back * M);
    const hint = useBackLateHint.getState().hint;
    expect(hint === null ? null : { since: (hint.since - T0) / M, back: (hint.back - T0) / M }).toEqual(want);
    if (want) expect(hint).toMatchObject({ sessionId: 1, block: 2 });
  });

  it("gives no hint when the span began after the block did, or while an interruption of it is open", () => {
    const s = runSession({ rhythm: rhythmOf("auto") });
    expect(backLateHint(s, T0 + 31 * M, T0 + 35 * M, T0 + 35 * M)).toBeNull();
    const paused = withEvent(s, { type: "pause", at: T0 + 33 * M });
    expect(backLateHint(paused, T0 + 20 * M, T0 + 35 * M, T0 + 35 * M)).toBeNull();
    const resumed = withEvent(paused, { type: "resume", at: T0 + 34 * M });
    expect(backLateHint(resumed, T0 + 20 * M, T0 + 32 * M, T0 + 36 * M)).toMatchObject({ back: T0 + 34 * M });
  });
});

describe("starting the watch", () => {
  it("does nothing outside the desktop shell", async () => {
    idleDeps.set({ inShell: () => false, idleSeconds: vi.fn(async () => 600) });
    startIdleWatch();
    running(session());
    await vi.advanceTimersByTimeAsync(60_000);
    expect(idleSpanOpen()).toBe(false);
  });

  it("polls every 15 s once, however often it is started", async () => {
    const read = vi.fn(async () => 600);
    idleDeps.set({ idleSeconds: read });
    startIdleWatch();
    startIdleWatch();
    await vi.advanceTimersByTimeAsync(45_000);
    expect(read).toHaveBeenCalledTimes(3);
  });
});
