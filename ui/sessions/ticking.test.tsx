// @vitest-environment jsdom
import { act, render, renderHook } from "@testing-library/react";
import { Profiler } from "react";
import { QueryClient } from "@tanstack/react-query";
import { timerDeps } from "./links.ts";
import { formatClock } from "./model/format.ts";
import {
  bellCount,
  faceSlackMs,
  type FaceTimes,
  turnGapMs,
  nextSecondDelay,
  nextSyncDelay,
  nextTextChangeAt,
  phaseChangeWithinSecond,
  useFaceTime,
  useFaceTimes,
  useLocalDate,
  useNow,
  useRhythmTick,
  useTodayBellCount,
} from "./ticking.ts";
import { recordingHub, runSession, session, T0, type RecordingHub } from "./test/recordingHub.ts";
import { resetAll } from "../core/links/index.ts";

const minute = 60_000;

beforeEach(() => {
  vi.useFakeTimers({ now: T0 + 300 });
  timerDeps.set({ hub: () => recordingHub(), now: () => Date.now(), qc: new QueryClient() });
});
afterEach(() => {
  resetAll();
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

  it.each([
    ["nothing running", () => null, 705],
    ["a block whose break begins in 400 ms", () => runSession({ events: [{ type: "start", at: T0 + 300 + 400 - 25 * minute }] }), 402],
    ["a block whose break begins past the next edge", () => runSession({ events: [{ type: "start", at: T0 + 300 + 900 - 25 * minute }] }), 705],
    ["a pomodoro without a rhythm at its bell in 400 ms", () => session({ events: [{ type: "start", at: T0 + 300 + 400 - 25 * minute }] }), 705],
  ])("the timer sync's next tick with %s", (_, make, delay) => {
    expect(nextSyncDelay(make(), T0 + 300)).toBe(delay);
  });

  it("gives no extra render to a session without a rhythm", () => {
    expect(phaseChangeWithinSecond(session({ events: [{ type: "start", at: T0 + 700 - 25 * minute }] }), T0 + 300)).toBeNull();
  });

  it("counts the day's pomodoros that rang their bell", () => {
    const ended = (over: object, minutes: number) =>
      session({
        ...over,
        ended_at: T0 + minutes * minute,
        events: [
          { type: "start", at: T0 },
          { type: "stop", at: T0 + minutes * minute },
        ],
      });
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

  it.each([
    // Steps every 400 ms: each is drawn at its own time, as the step after it comes too soon to wait for the clock.
    [
      "steps every 400 ms",
      400,
      [
        [400, "both"],
        [800, "both"],
        [1164, "both"],
        [1200, "both"],
        [1600, "both"],
        [2000, "both"],
        [2164, "both"],
      ],
    ],
    // Steps every 700 ms: the one at 2100, with the next at 2800, waits for the clock's turn at 2164 and is
    // drawn a turn after it (the clock's render keeps the ring as it was); the others come at their time.
    [
      "steps every 700 ms",
      700,
      [
        [700, "both"],
        [1164, "both"],
        [1400, "both"],
        [2164, "clock"],
        [2164, "ring"],
      ],
    ],
  ] as const)("renders at each change of what it shows and at each step of its moving parts, not every frame (%s)", (_n, every, want) => {
    const drawn: FaceTimes[] = [];
    const stepOf = (t: number) => T0 + Math.floor((t - T0) / every) * every;
    renderHook(() => drawn.push(useFaceTimes(clock, (t) => stepOf(t) + every)));
    for (let i = 0; i < 120; i++) act(() => void vi.advanceTimersByTime(1000 / 60));
    const after = drawn.slice(1);
    expect(after).toHaveLength(want.length);
    for (const [i, { now, drawnAt }] of after.entries()) {
      const [ms, kind] = want[i]!;
      expect(now - (T0 + ms)).toBeGreaterThanOrEqual(0);
      expect(now - (T0 + ms)).toBeLessThanOrEqual(kind === "ring" ? 1000 / 60 + turnGapMs + faceSlackMs + 1 : faceSlackMs + 1);
      if (kind === "clock") expect(stepOf(drawnAt)).toBe(stepOf(after[i - 1]!.drawnAt));
      else expect(drawnAt).toBe(now);
      // Never more than a step behind: the ring moves a step at a time.
      if (i > 0) expect(stepOf(drawnAt) - stepOf(after[i - 1]!.drawnAt)).toBeLessThanOrEqual(every);
    }
  });

  it("renders the faces due at one instant in turn, each in a frame of its own, from one timer", () => {
    // Three faces counting the same seconds (the ring's clock, the header's, the stats row's): one timer
    // wakes the page for all three, the ring's clock at once, and each other in a frame after the one
    // before, never two in one frame (the engine would redraw everything between them).
    const renders: { id: string; at: number }[] = [];
    // The ring's clock, drawing its ring too, renders first; the others after it.
    const Face = ({ ring }: { ring: boolean }) => <span>{clock(useFaceTime(clock, ring ? () => null : undefined))}</span>;
    render(
      <>
        {["header", "ring", "stats"].map((id) => (
          <Profiler key={id} id={id} onRender={(face) => renders.push({ id: face, at: Date.now() })}>
            <Face ring={id === "ring"} />
          </Profiler>
        ))}
      </>,
    );
    renders.length = 0;
    expect(vi.getTimerCount()).toBe(1);
    for (let i = 0; i < 600; i++) act(() => void vi.advanceTimersByTime(1000 / 60));
    for (let second = 0; second < 10; second++) {
      const edge = T0 + 1164 + second * 1000;
      const these = renders.filter((r) => r.at >= edge && r.at < edge + 1000);
      expect(these.map((r) => r.id)).toEqual(["ring", "header", "stats"]);
      const times = these.map((r) => r.at).sort((a, b) => a - b);
      expect(times[0]! - edge).toBeLessThanOrEqual(faceSlackMs + 1);
      // Each after a frame that drew the one before, and the window's time to show it.
      expect(times[1]! - times[0]!).toBeGreaterThanOrEqual(turnGapMs);
      expect(times[2]! - times[1]!).toBeGreaterThanOrEqual(turnGapMs);
      expect(times[2]! - edge).toBeLessThanOrEqual(2 * (1000 / 60 + turnGapMs) + faceSlackMs + 1);
    }
    expect(renders).toHaveLength(30);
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
    session({
      ended_at: T0 + minutes * minute,
      events: [
        { type: "start", at: T0 },
        { type: "stop", at: T0 + minutes * minute },
      ],
    });
  const settle = () => act(async () => void (await vi.advanceTimersByTimeAsync(0)));
  // Local dates, whatever the machine's time zone.
  const lateOnMonday = new Date(2026, 0, 5, 23, 59, 59, 500).getTime();

  beforeEach(() => {
    hub = recordingHub();
    qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    timerDeps.set({ hub: () => hub, qc });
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
