// Hooks that make timer displays tick.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useReducer, useRef, useState } from "react";
import type { Session } from "../core/hub/records.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps } from "./links.ts";
import { nextPhaseChangeAt, SessionFold, sessionStateAt } from "./model/index.ts";
import type { Phase } from "../core/hub/sessionTypes.ts";

/** Wait until 5 ms past the next whole second. */
export const nextSecondDelay = (now: number): number => 1000 - (now % 1000) + 5;

/** The page's window is hidden: nothing it draws can be seen. */
export function pageHidden(): boolean {
  return typeof document !== "undefined" && document.visibilityState === "hidden";
}

/** Calls `onShown` each time the page's window shows again; answers the way to stop. */
function whenShown(onShown: () => void): () => void {
  if (typeof document === "undefined") return () => undefined;
  const listener = () => {
    if (!pageHidden()) onShown();
  };
  document.addEventListener("visibilitychange", listener);
  return () => document.removeEventListener("visibilitychange", listener);
}

/**
 * The current time, re-rendered just after each whole second while `enabled`. A display's tick: it
 * stops while the page's window is hidden and renders at once as it shows again. Work that must go on
 * in a hidden window (the timer sync) passes `whileHidden`.
 */
export function useNow(enabled = true, whileHidden = false): number {
  const [now, setNow] = useState(() => timerDeps().now());
  const [wasOn, setWasOn] = useState(enabled);
  if (wasOn !== enabled) {
    setWasOn(enabled);
    if (enabled) setNow(timerDeps().now());
  }
  useEffect(() => {
    if (!enabled) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tick = () => {
      timer = undefined;
      if (!whileHidden && pageHidden()) return;
      const t = timerDeps().now();
      setNow(t);
      timer = setTimeout(tick, nextSecondDelay(t));
    };
    const stop = whileHidden
      ? () => undefined
      : whenShown(() => {
          if (timer !== undefined) clearTimeout(timer);
          tick();
        });
    timer = setTimeout(tick, nextSecondDelay(timerDeps().now()));
    return () => {
      stop();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [enabled, whileHidden]);
  // Off, the time is read as the display renders; turned on, it starts from the time of that render.
  return enabled ? now : timerDeps().now();
}

/** A face is never drawn more often than a frame. */
export const frameMs = 16;

/**
 * The first instant after `now`, at most `horizonMs` later, at which `textAt` answers another text than
 * at `now`, to the millisecond; null when it answers the same at the horizon. `hint` is tried first (a
 * clock changes a second after its last change); otherwise the instant is found by halving the span.
 */
export function nextTextChangeAt(textAt: (t: number) => string, now: number, horizonMs = 1000, hint: number | null = null): number | null {
  const shown = textAt(now);
  if (hint !== null && hint > now + 1 && hint <= now + horizonMs && textAt(hint) !== shown && textAt(hint - 1) === shown) return hint;
  let hi = now + horizonMs;
  if (textAt(hi) === shown) return null;
  let lo = now;
  while (hi - lo > 1) {
    const mid = Math.floor((lo + hi) / 2);
    if (textAt(mid) === shown) lo = mid;
    else hi = mid;
  }
  return hi;
}

/**
 * The time to draw a face at: the clock read as it renders. The face renders again only when what it
 * shows changes: `textAt(t)` is all it shows at `t` as one text (a clock, its caption, its colour), and
 * `drawAt(t)`, when given, another instant it must be drawn at (a ring's next pixel). One timer aims at
 * the earlier of the two; there is no frame loop. Nothing is drawn while the page's window is hidden:
 * the face renders at once as it shows again.
 */
export function useFaceTime(textAt: (t: number) => string, drawAt?: (t: number) => number | null): number {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const now = timerDeps().now();
  const hint = useRef<number | null>(null);
  useEffect(() => {
    const clock = () => timerDeps().now();
    const drawn = textAt(now);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const plan = (from: number) => {
      const change = nextTextChangeAt(textAt, from, 1000, hint.current);
      if (change !== null) hint.current = change + 1000;
      const step = drawAt?.(from) ?? null;
      const at = Math.min(change ?? from + 1000, step ?? Number.POSITIVE_INFINITY);
      timer = setTimeout(() => {
        timer = undefined;
        if (pageHidden()) return;
        const t = clock();
        if (textAt(t) !== drawn || (step !== null && t >= step)) redraw();
        else plan(t);
      }, Math.max(frameMs, at - clock()));
    };
    const stop = whenShown(redraw);
    if (!pageHidden()) plan(now);
    return () => {
      stop();
      if (timer !== undefined) clearTimeout(timer);
    };
  });
  return now;
}

/** The moment of a session's next phase change when it falls within the next second, else null. */
export function phaseChangeWithinSecond(session: Session | null | undefined, now: number): number | null {
  if (!session?.rhythm) return null;
  const state = SessionFold(session.events, session.work_minutes, now, session.mode, session.rhythm);
  const at = nextPhaseChangeAt(state, now);
  return at !== null && at > now && at - now <= 1000 ? at : null;
}

/** `useNow`, plus one render 2 ms after a phase change due within the next second. */
export function useRhythmTick(session: Session | null | undefined, whileHidden = false): number {
  const now = useNow(true, whileHidden);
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

/** A session's phase now, rendered again only as it changes (at the moment it changes). */
export function useSessionPhase(session: Session | null | undefined): Phase | null {
  const now = useFaceTime((t) => (session ? sessionStateAt(session, t).phase : ""));
  return session ? sessionStateAt(session, now).phase : null;
}

/** The local date, rendered again as it turns at midnight (looked at once a minute, for clock changes). */
export function useLocalDate(enabled = true): string {
  const [date, setDate] = useState(() => localDate(timerDeps().now()));
  useEffect(() => {
    if (!enabled) return;
    let timer: ReturnType<typeof setTimeout>;
    const look = () => {
      const now = timerDeps().now();
      setDate(localDate(now));
      const d = new Date(now);
      const midnight = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
      timer = setTimeout(look, Math.min(60_000, midnight - now + 5));
    };
    look();
    return () => clearTimeout(timer);
  }, [enabled]);
  return date;
}

/** Today's pomodoros that rang their bell (the Focus screen picks the long break by it). */
export function useTodayBellCount(enabled: boolean): number {
  const date = useLocalDate(enabled);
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
