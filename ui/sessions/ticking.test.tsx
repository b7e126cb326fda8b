// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { resetTimerDeps, setTimerDeps } from "./links.ts";
import { formatClock } from "./model/format.ts";
import {
  bellCount, nextSecondDelay, nextTextChangeAt, phaseChangeWithinSecond, useFaceTime, useLocalDate, useNow, useRhythmTick,
  useTodayBellCount,
} from "./ticking.ts";
import { recordingHub, runSession, session, T0, type RecordingHub } from "./test/recordingHub.ts";

const minute = 60_000;

beforeEach(() => {
  vi.useFakeTimers({ now: T0 + 300 });
  setTimerDeps({ hub: () => recordingHub(), now: () => Date.now(), qc: new QueryClient() });
});
afterEach(() => {
  resetTimerDeps();
  vi.useRealTimers();
});

describe("ticking", () => {
  it.each([
    [T0, 1005],
    [T0 + 300, 705],
    [T0 + 999, 6],
  ])("waits until just past the next second from %i", (now, delay) => {
    expect(nextSecondDelay(now)).toBe(delay);
  });

  it("re-renders useNow 5 ms after each whole second", () => {
    const { result } = renderHook(() => useNow());
    expect(result.current).toBe(T0 + 300);
    act(() => void vi.advanceTimersByTime(704));
    expect(result.current).toBe(T0 + 300);
    act(() => void vi.advanceTimersByTime(1));
    expect(result.current).toBe(T0 + 1005);
    act(() => void vi.advanceTimersByTime(1000));
    expect(result.current).toBe(T0 + 2005);
  });

  it("adds a render 2 ms after a phase change due within the second", () => {
    // A 25-minute block of a tap run started 25 min minus 400 ms before "now": its break begins at the bell.
    const s = runSession({ events: [{ type: "start", at: T0 + 300 + 400 - 25 * minute }] });
    expect(phaseChangeWithinSecond(s, T0 + 300)).toBe(T0 + 700);
    const { result } = renderHook(() => useRhythmTick(s));
    act(() => void vi.advanceTimersByTime(402));
    expect(result.current).toBe(T0 + 702);
  });

  it("gives no extra render to a session without a rhythm", () => {
    expect(phaseChangeWithinSecond(session({ events: [{ type: "start", at: T0 + 700 - 25 * minute }] }), T0 + 300)).toBeNull();
  });

  it("counts the day's pomodoros that rang their bell", () => {
    const ended = (over: object, minutes: number) =>
      session({ ...over, ended_at: T0 + minutes * minute, events: [{ type: "start", at: T0 }, { type: "stop", at: T0 + minutes * minute }] });
    expect(bellCount([ended({}, 26), ended({}, 20), ended({ mode: "open" }, 60), session()])).toBe(1);
  });
});

/** Hides or shows the page's window as WebKit and browsers tell a page. */
async function setHidden(hidden: boolean): Promise<void> {
  if (hidden) Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
  else delete (document as { visibilityState?: string }).visibilityState;
  await act(async () => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

describe("a display's tick in a hidden window", () => {
  afterEach(() => delete (document as { visibilityState?: string }).visibilityState);

  it("stops while the window is hidden and catches up at once as it shows again", async () => {
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useNow();
    });
    act(() => void vi.advanceTimersByTime(2000));
    expect(result.current).toBe(T0 + 2005);
    await setHidden(true);
    const before = renders;
    act(() => void vi.advanceTimersByTime(10_000));
    expect(renders).toBe(before);
    expect(result.current).toBe(T0 + 2005);
    await setHidden(false);
    expect(result.current).toBe(T0 + 12_300);
    act(() => void vi.advanceTimersByTime(705));
    expect(result.current).toBe(T0 + 13_005);
  });

  it("goes on in a hidden window for the work that must (the timer sync)", async () => {
    const s = runSession({ events: [{ type: "start", at: T0 }] });
    const { result } = renderHook(() => useRhythmTick(s, true));
    await setHidden(true);
    act(() => void vi.advanceTimersByTime(3000));
    expect(result.current).toBe(T0 + 3005);
  });

  it("turned off, answers the time of each render, and turned on starts from it", () => {
    const { result, rerender } = renderHook(({ on }) => useNow(on), { initialProps: { on: false } });
    act(() => void vi.advanceTimersByTime(5000));
    expect(vi.getTimerCount()).toBe(0);
    rerender({ on: false });
    expect(result.current).toBe(T0 + 5300);
    act(() => void vi.advanceTimersByTime(100));
    rerender({ on: true });
    expect(result.current).toBe(T0 + 5400);
    act(() => void vi.advanceTimersByTime(605));
    expect(result.current).toBe(T0 + 6005);
  });
});

describe("a face's own time", () => {
  // A countdown of a 25-minute block that began 337 ms past a whole second.
  const began = T0 - 337;
  const clock = (t: number) => formatClock(25 * 60_000 - (t - began));

  it.each([
    // At T0 + 300, 24:59.363 are left: the clock shows 24:59 until less than 24:58.5 are left.
    ["a countdown, found by halving", clock, T0 + 300, null, T0 + 1164],
    ["a countdown, from a right hint", clock, T0 + 300, T0 + 1164, T0 + 1164],
    ["a countdown, past a wrong hint", clock, T0 + 300, T0 + 1000, T0 + 1164],
    ["a text that turns at the horizon", (t: number) => String(t >= T0 + 1300), T0 + 300, null, T0 + 1300],
    ["a text that stays", () => "Ready when you are", T0 + 300, null, null],
  ])("finds the next change of %s", (_n, textAt, now, hint, want) => {
    expect(nextTextChangeAt(textAt, now, 1000, hint)).toBe(want);
    if (want !== null) {
      expect(textAt(want)).not.toBe(textAt(now));
      expect(textAt(want - 1)).toBe(textAt(now));
    }
  });

  it("renders at each change of what it shows, not every frame, and at each extra instant asked for", () => {
    const times: number[] = [];
    // A clock, and something else to draw every 400 ms (a ring's next pixel).
    renderHook(() => times.push(useFaceTime(clock, (t) => t - (t % 400) + 400)));
    for (let i = 0; i < 120; i++) act(() => void vi.advanceTimersByTime(1000 / 60));
    const after = times.slice(1);
    // The clock turns at T0 + 1164 and T0 + 2164; the extra instants fall every 400 ms. Each render comes
    // as its timer fires (here, as the frame it falls in ends): one for each, none in between.
    const due = [400, 800, 1164, 1200, 1600, 2000, 2164].map((ms) => T0 + ms);
    expect(after).toHaveLength(due.length);
    for (const [i, t] of after.entries()) {
      expect(t - due[i]!).toBeGreaterThanOrEqual(0);
      expect(t - due[i]!).toBeLessThanOrEqual(1000 / 60 + 1);
    }
  });

  it("stays still while what it shows stays the same, without rendering", () => {
    let renders = 0;
    renderHook(() => {
      renders += 1;
      return useFaceTime(() => "00:00");
    });
    act(() => void vi.advanceTimersByTime(60_000));
    expect(renders).toBe(1);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("draws nothing while hidden and the moment's face as it shows again", async () => {
    const times: number[] = [];
    renderHook(() => times.push(useFaceTime(clock)));
    await setHidden(true);
    const before = times.length;
    act(() => void vi.advanceTimersByTime(10_000));
    expect(times.length).toBe(before);
    await setHidden(false);
    expect(times.at(-1)).toBe(T0 + 10_300);
    delete (document as { visibilityState?: string }).visibilityState;
  });
});

describe("the local date", () => {
  it("turns at local midnight, and is looked at no more than once a minute", () => {
    const late = new Date(2026, 0, 5, 23, 58, 30).getTime();
    vi.setSystemTime(late);
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useLocalDate();
    });
    expect(result.current).toBe("2026-01-05");
    act(() => void vi.advanceTimersByTime(60_000));
    expect(result.current).toBe("2026-01-05");
    expect(renders).toBe(1);
    act(() => void vi.advanceTimersByTime(30_004));
    expect(result.current).toBe("2026-01-05");
    act(() => void vi.advanceTimersByTime(2));
    expect(result.current).toBe("2026-01-06");
  });
});

describe("today's bells", () => {
  let hub: RecordingHub;
  let qc: QueryClient;
  const ended = (minutes: number) =>
    session({ ended_at: T0 + minutes * minute, events: [{ type: "start", at: T0 }, { type: "stop", at: T0 + minutes * minute }] });
  const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
  // Local dates, whatever the machine's time zone.
  const lateOnMonday = new Date(2026, 0, 5, 23, 59, 59, 500).getTime();

  beforeEach(() => {
    hub = recordingHub();
    qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    setTimerDeps({ hub: () => hub, qc });
  });
  afterEach(() => qc.clear());

  it("counts the bells of the local day's sessions and reads them again only after a minute", async () => {
    vi.setSystemTime(lateOnMonday - 60 * minute);
    hub.answer("sessions", () => [ended(26), ended(20), ended(30)]);
    const first = renderHook(() => useTodayBellCount(true));
    await settle();
    expect(first.result.current).toBe(2);
    expect(hub.of("sessions").map((c) => c.args[0])).toEqual([{ from: "2026-01-05" }]);
    expect(qc.getQueryData(["sessions", "today", "2026-01-05"])).toHaveLength(3);

    const second = renderHook(() => useTodayBellCount(true));
    await settle();
    expect(second.result.current).toBe(2);
    expect(hub.of("sessions")).toHaveLength(1);

    second.unmount();
    act(() => void vi.advanceTimersByTime(minute));
    renderHook(() => useTodayBellCount(true));
    await settle();
    expect(hub.of("sessions")).toHaveLength(2);
  });

  it("moves on to the new day's sessions at local midnight", async () => {
    vi.setSystemTime(lateOnMonday);
    hub.answer("sessions", ({ from }: { from: string }) => (from === "2026-01-05" ? [ended(26)] : []));
    const { result } = renderHook(() => useTodayBellCount(true));
    await settle();
    expect(result.current).toBe(1);
    act(() => void vi.advanceTimersByTime(1000));
    await settle();
    expect(hub.of("sessions").map((c) => c.args[0])).toEqual([{ from: "2026-01-05" }, { from: "2026-01-06" }]);
    expect(result.current).toBe(0);
  });

  it("reads nothing and counts nothing while off", async () => {
    qc.setQueryData(["sessions", "today", "2026-01-05"], [ended(26)]);
    vi.setSystemTime(lateOnMonday - minute);
    const { result } = renderHook(() => useTodayBellCount(false));
    await settle();
    expect(result.current).toBe(0);
    expect(hub.calls).toEqual([]);
  });
});
