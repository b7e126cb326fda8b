// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { resetTimerDeps, setTimerDeps } from "./links.ts";
import { bellCount, nextSecondDelay, phaseChangeWithinSecond, useFrameNow, useNow, useRhythmTick, useTodayBellCount } from "./ticking.ts";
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

describe("frame ticks", () => {
  const frame = 16;

  it.each([
    [true, [T0 + 300 + frame, T0 + 300 + 2 * frame]],
    [false, [T0 + 300, T0 + 300]],
  ])("with enabled %s, renders on each animation frame or holds still", (enabled, afterFrames) => {
    const { result } = renderHook(() => useFrameNow(enabled));
    expect(result.current).toBe(T0 + 300);
    const seen: number[] = [];
    for (let i = 0; i < 2; i++) {
      act(() => void vi.advanceTimersByTime(frame));
      seen.push(result.current);
    }
    expect(seen).toEqual(afterFrames);
  });

  it("with a grain, reads every frame but renders a new time only once it reaches the next grain", () => {
    const { result } = renderHook(() => useFrameNow(true, 100));
    const shown = [result.current];
    for (let i = 0; i < 60; i++) {
      act(() => void vi.advanceTimersByTime(frame));
      if (result.current !== shown[shown.length - 1]) shown.push(result.current);
    }
    // 60 frames of 16 ms cross about ten grains of 100 ms: a new time for each, not sixty.
    expect(shown.length - 1).toBeGreaterThanOrEqual(9);
    expect(shown.length - 1).toBeLessThanOrEqual(10);
    expect(new Set(shown.map((t) => Math.floor(t / 100))).size).toBe(shown.length);
    expect(T0 + 300 + 60 * frame - shown[shown.length - 1]!).toBeLessThan(100);
  });

  it("stops asking for frames once turned off or unmounted", () => {
    const { result, rerender, unmount } = renderHook(({ on }) => useFrameNow(on), { initialProps: { on: true } });
    act(() => void vi.advanceTimersByTime(frame));
    const stoppedAt = result.current;
    rerender({ on: false });
    act(() => void vi.advanceTimersByTime(10 * frame));
    expect(result.current).toBe(stoppedAt);
    rerender({ on: true });
    act(() => void vi.advanceTimersByTime(frame));
    expect(result.current).toBeGreaterThan(stoppedAt);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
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
