// The one ring drawing: the Focus screen, the mini timer and the receipt all show a timer through it.
import { useMemo, type ReactNode } from "react";
import { formatDuration } from "../model/format.ts";
import type { TimerState } from "../model/types.ts";
import {
  HAIRLINE_OFFSET, RING_BOX, RING_CENTRE, RING_RADIUS, RING_STROKE, RING_TICKS, ringGeometry, type Notch,
} from "./model/ring.ts";
import { focusTexts } from "./texts.ts";

export interface TimerRingProps {
  state: TimerState;
  /** Share of a break still to run, 0 to 1 (0 outside a break). */
  breakFraction?: number;
  now: number;
  /** Pixel size of the square; the drawing scales to it. */
  size?: number;
  /** Drawn dim (loading, the start preview, a stopped session). */
  dim?: boolean;
  /** What sits in the middle: the clock and its caption. */
  children?: ReactNode;
  className?: string;
}

/** The hover text of an interruption: its reason and length, "now · " in front while it is open. */
export function notchTitle(n: Pick<Notch, "reason" | "lengthMs" | "open">): string {
  const length = formatDuration(n.lengthMs / 1000);
  return `${n.reason ?? focusTexts.interruption} · ${n.open ? `${focusTexts.nowPrefix}${length}` : length}`;
}

export function TimerRing({ state, breakFraction = 0, now, size = 280, dim = false, children, className }: TimerRingProps) {
  const g = ringGeometry(state, breakFraction, now);
  const ticks = useMemo(
    () =>
      RING_TICKS.map((t, i) => (
        <line key={i} x1={t.x1} y1={t.y1} x2={t.x2} y2={t.y2} stroke="var(--vt-text-3)" strokeOpacity={t.long ? 0.55 : 0.25} strokeWidth={t.long ? 1.4 : 0.9} />
      )),
    [],
  );
  const r = RING_RADIUS;
  return (
    <div
      className={`relative flex shrink-0 items-center justify-center ${className ?? ""}`}
      style={{ width: size, height: size, opacity: dim ? 0.45 : 1 }}
      data-testid="timer-ring"
    >
      <svg viewBox={`0 0 ${RING_BOX} ${RING_BOX}`} width={size} height={size} className="absolute inset-0 overflow-visible" aria-hidden>
        <defs>
          <filter id="vt-ring-glow" x="-20%" y="-20%" width="140%" height="140%">
            <feGaussianBlur stdDeviation="5" result="blur" />
            <feMerge>
              <feMergeNode in="blur" />
              <feMergeNode in="SourceGraphic" />
            </feMerge>
          </filter>
        </defs>
        <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r} fill="none" stroke="var(--vt-track)" strokeWidth={RING_STROKE} />
        <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r - HAIRLINE_OFFSET} fill="none" stroke="var(--vt-border)" strokeWidth={0.6} />
        <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r + HAIRLINE_OFFSET} fill="none" stroke="var(--vt-border)" strokeWidth={0.6} />
        {ticks}
        {g.overrun && (
          <>
            <circle cx={RING_CENTRE} cy={RING_CENTRE} r={g.overrun.radius} fill="none" stroke="var(--vt-amber)" strokeOpacity={0.35} strokeWidth={1.5} strokeDasharray="1 5" />
            <path d={g.overrun.path} fill="none" stroke="var(--vt-amber)" strokeWidth={5} strokeLinecap="round" data-part="overrun" />
          </>
        )}
        {g.breakArc && <path d={g.breakArc.path} fill="none" stroke="var(--vt-break)" strokeWidth={RING_STROKE} strokeLinecap="round" data-part="break" />}
        {g.focus.path && (
          <path
            d={g.focus.path}
            fill="none"
            stroke="var(--vt-focus)"
            strokeWidth={RING_STROKE}
            strokeLinecap="round"
            opacity={g.focus.dimmed ? 0.4 : 1}
            filter={g.focus.dimmed ? undefined : "url(#vt-ring-glow)"}
            data-part="focus"
          />
        )}
        {g.spiral && <path d={g.spiral.path} fill="none" stroke="var(--vt-flow)" strokeWidth={4} strokeLinecap="round" data-part="spiral" />}
        {g.notches.map((n, i) => (
          <g key={i} data-part="notch" className={n.open ? "animate-pulse" : undefined}>
            <title>{notchTitle(n)}</title>
            <path d={n.gapPath} fill="none" stroke="var(--vt-bg)" strokeWidth={RING_STROKE + 2} />
            <path d={n.markPath} fill="none" stroke="var(--vt-coral)" strokeWidth={4} strokeLinecap="round" />
            <circle cx={n.dot.x} cy={n.dot.y} r={3.5} fill="var(--vt-coral)" />
          </g>
        ))}
        {g.focus.head && <circle cx={g.focus.head.x} cy={g.focus.head.y} r={4} fill="#fff" data-part="head" />}
      </svg>
      <div className="relative flex flex-col items-center justify-center text-center">{children}</div>
    </div>
  );
}
