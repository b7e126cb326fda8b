// Hooks that make timer displays tick.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useReducer, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { pageHidden, whenShown } from "../core/app/visibility.ts";
import type { Session } from "../core/hub/records.ts";
import { refreshKeys } from "./keys.ts";
import { timerDeps } from "./links.ts";
import { nextPhaseChangeAt, SessionFold, sessionStateAt } from "./model/index.ts";
import type { Phase } from "../core/hub/sessionTypes.ts";

/** Wait until 5 ms past the next whole second. */
export const nextSecondDelay = (now: number): number => 1000 - (now % 1000) + 5;

/**
 * The current time, re-rendered just after each whole second while `enabled`. A display's tick: it
 * stops while the page's window is hidden and renders at once as it shows again. (Work that must go
 * on in a hidden window, the timer sync, keeps its own timer and renders nothing.)
 */
export function useNow(enabled = true): number {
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
      if (pageHidden()) return;
      const t = timerDeps().now();
      setNow(t);
      timer = setTimeout(tick, nextSecondDelay(t));
    };
    const stop = whenShown(() => {
      if (timer !== undefined) clearTimeout(timer);
      tick();
    });
    timer = setTimeout(tick, nextSecondDelay(timerDeps().now()));
    return () => {
      stop();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [enabled]);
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

/** Faces due within this many ms of each other are drawn together. */
export const faceSlackMs = 4;

/** A face's turn: answers whether it drew anything (a turn that drew nothing gives the next one its frame). */
type Turn = () => boolean;
type DueFace = { at: number; run: Turn; lead: boolean };
const dueFaces = new Set<DueFace>();
let faceTimer: ReturnType<typeof setTimeout> | undefined;
let faceTimerAt = Number.POSITIVE_INFINITY;

function armFaces(): void {
  let first = Number.POSITIVE_INFINITY;
  for (const due of dueFaces) first = Math.min(first, due.at);
  const fireAt = first + faceSlackMs;
  if (faceTimer !== undefined) {
    if (faceTimerAt === fireAt) return;
    clearTimeout(faceTimer);
    faceTimer = undefined;
  }
  if (first === Number.POSITIVE_INFINITY) return;
  faceTimerAt = fireAt;
  faceTimer = setTimeout(fireFaces, Math.max(0, fireAt - timerDeps().now()));
}

function fireFaces(): void {
  faceTimer = undefined;
  faceTimerAt = Number.POSITIVE_INFINITY;
  const t = timerDeps().now();
  const due = [...dueFaces].filter((d) => d.at <= t);
  for (const d of due) dueFaces.delete(d);
  takeTurns([...due.filter((d) => d.lead), ...due.filter((d) => !d.lead)].map((d) => d.run));
  armFaces();
}

/**
 * How long after the frame that drew a face the next face waits: the window's own drawing of that frame
 * comes at its next screen refresh, and two frames the window receives before it draws are drawn as one
 * box around both.
 */
export const turnGapMs = 2 * frameMs;

/** Calls `run` once the next frame has been drawn, and the window has had time to show it. */
function afterNextFrame(run: () => void): void {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(run, turnGapMs));
  else setTimeout(run, frameMs + turnGapMs);
}

const turns: Turn[] = [];
let turning = false;

/** Renders each turn's face at once; after one that drew, the next waits for the frame that drew it. */
function nextTurn(): void {
  turning = true;
  for (let turn = turns.shift(); turn; turn = turns.shift()) {
    let drew = false;
    flushSync(() => {
      drew = turn();
    });
    if (drew && turns.length > 0) {
      afterNextFrame(nextTurn);
      return;
    }
  }
  turning = false;
}

function takeTurns(runs: Turn[]): void {
  turns.push(...runs);
  if (!turning) nextTurn();
}

/**
 * Runs `run` at `at` (or a frame from now, if sooner). The faces of a screen count the same seconds, so
 * several are often due at one instant; the engine redraws the changes of one frame as one box around
 * them all, so two clocks far apart that turned in one frame would have everything between them
 * redrawn. One timer wakes the page for them all, and they render in turn, each in a frame of its own,
 * one frame apart, a `lead` face (a ring and its clock) first: the engine draws a few small boxes in a
 * row, then rests for the rest of the second. `run` answers whether it drew. Answers the way to take it
 * back.
 */
export function atFaceInstant(at: number, run: Turn, lead = false): () => void {
  const due: DueFace = { at: Math.max(at, timerDeps().now() + frameMs), run, lead };
  dueFaces.add(due);
  armFaces();
  return () => {
    if (dueFaces.delete(due)) armFaces();
  };
}

/**
 * A step of a face's moving parts waits for its text's change only when the step after it is at least
 * this much later: its turn comes after the other faces' turns, a few frames each.
 */
export const stepWaitMs = 250;

/** A face's time, and the time its moving parts (a ring) are drawn at. */
export interface FaceTimes {
  now: number;
  drawnAt: number;
}

/**
 * The times to draw a face at: the clock read as it renders, and the time its moving parts are drawn
 * at. The face renders again only when what it shows changes: `textAt(t)` is all it shows at `t` as one
 * text (a clock, its caption, its colour), and `drawAt(t)`, when given, the next instant its moving
 * parts must be drawn at after `t` (a ring's next pixel). One timer aims at the earlier of the two,
 * shared with the other faces due then (`atFaceInstant`; a face that draws a ring renders first); there
 * is no frame loop. A step of the moving parts that falls before the text's change, where the step
 * after it falls well after it (`stepWaitMs`), waits for that change, and is drawn in a turn of its own
 * after the other faces (`drawnAt` holds the last step until then): less than a step late, so a ring
 * still moves a pixel at a time, yet the page wakes once for both. Nothing is drawn while the page's window is hidden: the
 * face renders at once as it shows again.
 */
export function useFaceTimes(textAt: (t: number) => string, drawAt?: (t: number) => number | null): FaceTimes {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const now = timerDeps().now();
  const hint = useRef<number | null>(null);
  // While a step waits for its own turn, the moving parts stay as they were last drawn.
  const holding = useRef(false);
  const partsAt = useRef(now);
  const drawnAt = holding.current ? partsAt.current : now;
  useEffect(() => {
    const clock = () => timerDeps().now();
    const drawn = textAt(now);
    if (!holding.current) partsAt.current = now;
    let cancel: (() => void) | undefined;
    const partsTurn: Turn = () => {
      holding.current = false;
      if (pageHidden()) return false;
      redraw();
      return true;
    };
    const plan = (from: number) => {
      const change = nextTextChangeAt(textAt, from, 1000, hint.current);
      if (change !== null) hint.current = change + 1000;
      let step = holding.current ? null : (drawAt?.(from) ?? null);
      let waits = false;
      if (step !== null && change !== null && step < change) {
        const next = drawAt?.(step) ?? null;
        waits = next !== null && change + faceSlackMs + stepWaitMs < next;
        if (waits) step = null;
      }
      const at = Math.min(change ?? from + 1000, step ?? Number.POSITIVE_INFINITY);
      cancel = atFaceInstant(
        at,
        () => {
          cancel = undefined;
          if (pageHidden()) return false;
          const t = clock();
          if (textAt(t) !== drawn) {
            if (waits) {
              holding.current = true;
              turns.push(partsTurn);
            }
            redraw();
            return true;
          }
          if (step !== null && t >= step) {
            redraw();
            return true;
          }
          plan(t);
          return false;
        },
        drawAt !== undefined,
      );
    };
    const stop = whenShown(redraw);
    if (!pageHidden()) plan(now);
    return () => {
      stop();
      cancel?.();
    };
  });
  return { now, drawnAt };
}

/** `useFaceTimes` for a face with no moving parts of its own: the time to draw it at. */
export function useFaceTime(textAt: (t: number) => string, drawAt?: (t: number) => number | null): number {
  return useFaceTimes(textAt, drawAt).now;
}

/** The moment of a session's next phase change when it falls within the next second, else null. */
export function phaseChangeWithinSecond(session: Session | null | undefined, now: number): number | null {
  if (!session?.rhythm) return null;
  const state = SessionFold(session.events, session.work_minutes, now, session.mode, session.rhythm);
  const at = nextPhaseChangeAt(state, now);
  return at !== null && at > now && at - now <= 1000 ? at : null;
}

/** How long after a phase change the clocks that follow it look again. */
const phaseChangeLagMs = 2;

/** How long from `now` until 2 ms past the phase change due at `changeAt`. */
const untilPastChange = (changeAt: number, now: number): number => Math.max(0, changeAt - now) + phaseChangeLagMs;

/** How long until the next tick of a clock that also ticks 2 ms after a phase change due within the next second. */
export function nextSyncDelay(session: Session | null | undefined, now: number): number {
  const changeAt = phaseChangeWithinSecond(session, now);
  const edge = nextSecondDelay(now);
  return changeAt === null ? edge : Math.min(edge, untilPastChange(changeAt, now));
}

/** `useNow`, plus one render 2 ms after a phase change due within the next second. */
export function useRhythmTick(session: Session | null | undefined): number {
  const now = useNow(true);
  const [extra, setExtra] = useState(0);
  const changeAt = phaseChangeWithinSecond(session, now);
  useEffect(() => {
    if (changeAt === null) return;
    const timer = setTimeout(() => setExtra(timerDeps().now()), untilPastChange(changeAt, timerDeps().now()));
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
