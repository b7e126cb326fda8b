// Hooks that make timer displays tick.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import type { Session } from "../core/hub/records.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps } from "./links.ts";
import { nextPhaseChangeAt, SessionFold } from "./model/index.ts";

/** Wait until 5 ms past the next whole second. */
export const nextSecondDelay = (now: number): number => 1000 - (now % 1000) + 5;

/** The current time, re-rendered just after each whole second. */
export function useNow(): number {
  const [now, setNow] = useState(() => timerDeps().now());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = () => {
      const t = timerDeps().now();
      setNow(t);
      timer = setTimeout(tick, nextSecondDelay(t));
    };
    timer = setTimeout(tick, nextSecondDelay(timerDeps().now()));
    return () => clearTimeout(timer);
  }, []);
  return now;
}

/**
 * The current time on every animation frame while enabled (break countdowns and rings). With a grain,
 * the time is still read every frame but a new one is rendered only once it has moved into the next
 * grain: a clock of whole seconds and a ring that moves a unit at a time need no more than that.
 */
export function useFrameNow(enabled = true, grainMs = 0): number {
  const [now, setNow] = useState(() => timerDeps().now());
  useEffect(() => {
    if (!enabled || typeof requestAnimationFrame !== "function") return;
    let frame = 0;
    const step = () => {
      const t = timerDeps().now();
      setNow((shown) => (grainMs > 0 && Math.floor(t / grainMs) === Math.floor(shown / grainMs) ? shown : t));
      frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [enabled, grainMs]);
  return now;
}

/** The grain the timer's faces use: a tenth of a second, finer than any clock or ring they draw shows. */
export const faceGrainMs = 100;

/** The moment of a session's next phase change when it falls within the next second, else null. */
export function phaseChangeWithinSecond(session: Session | null | undefined, now: number): number | null {
  if (!session?.rhythm) return null;
  const state = SessionFold(session.events, session.work_minutes, now, session.mode, session.rhythm);
  const at = nextPhaseChangeAt(state, now);
  return at !== null && at > now && at - now <= 1000 ? at : null;
}

/** `useNow`, plus one render 2 ms after a phase change due within the next second. */
export function useRhythmTick(session: Session | null | undefined): number {
  const now = useNow();
  const [extra, setExtra] = useState(0);
  const changeAt = phaseChangeWithinSecond(session, now);
  useEffect(() => {
    if (changeAt === null) return;
    const timer = setTimeout(() => setExtra(timerDeps().now()), Math.max(0, changeAt - timerDeps().now()) + 2);
    return () => clearTimeout(timer);
  }, [changeAt]);
  return Math.max(now, extra);
}

/** The local date as YYYY-MM-DD. */
export function localDate(now: number): string {
  const d = new Date(now);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** How many of the sessions ended as pomodoros with a bell. */
export function bellCount(sessions: readonly Session[]): number {
  return sessions.filter((s) => {
    if (s.mode !== "pomodoro" || s.ended_at === null || s.ended_at === undefined) return false;
    return SessionFold(s.events, s.work_minutes, s.ended_at, s.mode, s.rhythm).bellAt !== null;
  }).length;
}

/** Today's pomodoros that rang their bell (the Focus screen picks the long break by it). */
export function useTodayBellCount(enabled: boolean): number {
  const date = localDate(useNow());
  const query = useQuery(
    {
      queryKey: refreshKeys.todaySessions(date),
      queryFn: () => timerDeps().hub().sessions({ from: date }),
      staleTime: 60_000,
      enabled,
    },
    timerDeps().qc,
  );
  return enabled ? bellCount(query.data ?? []) : 0;
}
