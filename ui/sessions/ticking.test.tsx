// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { resetTimerDeps, setTimerDeps } from "./links.ts";
import { bellCount, nextSecondDelay, phaseChangeWithinSecond, useNow, useRhythmTick } from "./ticking.ts";
import { recordingHub, runSession, session, T0 } from "./test/recordingHub.ts";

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
