// The one ring drawing: the Focus screen, the mini timer and the receipt all show a timer through it.
// What moves is drawn in pieces (see `arcPieces`), each in an SVG layer of its own, so a ring that moves
// redraws only around the end of what moved, and the focus arc's glow is blurred once per piece, not
// over the whole ring each time it moves.
import { memo, useId, type ReactNode } from "react";
import { formatDuration } from "../model/format.ts";
import type { TimerState } from "../../core/hub/sessionTypes.ts";
import {
  GLOW_BLUR,
  HAIRLINE_OFFSET,
  RING_BOX,
  RING_CENTRE,
  RING_RADIUS,
  RING_STROKE,
  RING_TICKS,
  SPIRAL_MAX_DEG,
  SPIRAL_PIECE_DEG,
  arcPath,
  arcPieces,
  clampTurn,
  glowBox,
  pieceBox,
  piecePath,
  pixelBox,
  polar,
  ringGeometry,
  spiralPieceBox,
  spiralPiecePath,
  type Box,
  type Notch,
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

// The track, its hairlines and the ticks: the same for every ring, drawn once.
const RingFrame = memo(function RingFrame() {
  const r = RING_RADIUS;
  return (
    <>
      <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r} fill="none" stroke="var(--vt-track)" strokeWidth={RING_STROKE} />
      <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r - HAIRLINE_OFFSET} fill="none" stroke="var(--vt-border)" strokeWidth={0.6} />
      <circle cx={RING_CENTRE} cy={RING_CENTRE} r={r + HAIRLINE_OFFSET} fill="none" stroke="var(--vt-border)" strokeWidth={0.6} />
      {RING_TICKS.map((t, i) => (
        <line key={i} x1={t.x1} y1={t.y1} x2={t.x2} y2={t.y2} stroke="var(--vt-text-3)" strokeOpacity={t.long ? 0.55 : 0.25} strokeWidth={t.long ? 1.4 : 0.9} />
      ))}
    </>
  );
});

/**
 * One layer of the ring: an SVG of its own, over the whole ring or, given a box (in the ring's units),
 * over that box alone. WebKit redraws what changes in an SVG together with much of the rest of that SVG,
 * so each part that moves (a piece of an arc, the head dot) sits in a small one of its own, and a change
 * redraws only that box.
 */
function Layer({
  size,
  box,
  children,
  interactive = false,
  ...data
}: { size: number; box?: Box; children: ReactNode; interactive?: boolean } & Record<`data-${string}`, string | undefined>) {
  const at = box ? pixelBox(box, size) : null;
  const view = at ? at.viewBox : { x: 0, y: 0, width: RING_BOX, height: RING_BOX };
  return (
    <svg
      viewBox={`${view.x} ${view.y} ${view.width} ${view.height}`}
      width={at ? at.width : size}
      height={at ? at.height : size}
      className={`absolute ${at ? "overflow-hidden" : "inset-0 overflow-visible"} ${interactive ? "" : "pointer-events-none"}`}
      style={at ? { left: at.left, top: at.top } : undefined}
      aria-hidden
      {...data}
    >
      {children}
    </svg>
  );
}

/**
 * The focus arc with its glow, in pieces (see `arcPieces`), each in a layer of its own that blurs its
 * glow in a box of its own: as the arc grows only the tip is drawn again, and a piece's glow is worked
 * out once. The pieces meet with flat ends; the arc's two round ends are dots in the first piece and the
 * tip. Dimmed (paused) nothing moves: the arc is one path without a glow.
 */
function FocusArc({ deg, dimmed, id, size }: { deg: number; dimmed: boolean; id: string; size: number }) {
  if (dimmed)
    return (
      <Layer size={size} data-part="focus">
        <path d={arcPath(0, deg, RING_RADIUS)} fill="none" stroke="var(--vt-focus)" strokeWidth={RING_STROKE} strokeLinecap="round" opacity={0.4} />
      </Layer>
    );
  const end = polar(clampTurn(deg), RING_RADIUS);
  const start = polar(0, RING_RADIUS);
  const cap = RING_STROKE / 2;
  return (
    <>
      {arcPieces(deg).map((piece) => {
        const glow = `${id}-${piece.key}`;
        const box = glowBox(piece.index);
        return (
          <Layer key={piece.key} size={size} box={box} data-part="focus" data-piece={piece.key} data-tip={piece.tip ? "" : undefined}>
            <filter id={glow} filterUnits="userSpaceOnUse" x={box.x} y={box.y} width={box.width} height={box.height}>
              <feGaussianBlur stdDeviation={GLOW_BLUR} result="blur" />
              <feMerge>
                <feMergeNode in="blur" />
                <feMergeNode in="SourceGraphic" />
              </feMerge>
            </filter>
            <g filter={`url(#${glow})`} fill="var(--vt-focus)">
              <path d={piecePath(piece, RING_RADIUS)} fill="none" stroke="var(--vt-focus)" strokeWidth={RING_STROKE} strokeLinecap="butt" />
              {piece.index === 0 && <circle cx={start.x} cy={start.y} r={cap} />}
              {piece.tip && <circle cx={end.x} cy={end.y} r={cap} />}
            </g>
          </Layer>
        );
      })}
    </>
  );
}

/** An arc without a glow, in pieces each in a layer of its own (see `FocusArc`), round at both ends. */
function PlainArc({ deg, r, stroke, width, part, size }: { deg: number; r: number; stroke: string; width: number; part: string; size: number }) {
  return (
    <>
      {arcPieces(deg).map((piece) => (
        <Layer key={piece.key} size={size} box={pieceBox(piece.index, r, width)} data-part={part} data-piece={piece.key} data-tip={piece.tip ? "" : undefined}>
          <path d={piecePath(piece, r)} fill="none" stroke={stroke} strokeWidth={width} strokeLinecap="round" />
        </Layer>
      ))}
    </>
  );
}

function NotchMark({ n }: { n: Notch }) {
  return (
    <g data-part="notch" className={n.open ? "animate-pulse" : undefined}>
      <title>{notchTitle(n)}</title>
      <path d={n.gapPath} fill="none" stroke="var(--vt-bg)" strokeWidth={RING_STROKE + 2} />
      <path d={n.markPath} fill="none" stroke="var(--vt-coral)" strokeWidth={4} strokeLinecap="round" />
      <circle cx={n.dot.x} cy={n.dot.y} r={3.5} fill="var(--vt-coral)" />
    </g>
  );
}

export function TimerRing({ state, breakFraction = 0, now, size = 280, dim = false, children, className }: TimerRingProps) {
  // Ids in url(#…) references take letters, digits, "-" and "_" only.
  const id = `vt-glow${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
  return (
    <div
      className={`relative flex shrink-0 items-center justify-center ${className ?? ""}`}
      style={{ width: size, height: size, opacity: dim ? 0.45 : 1 }}
      data-testid="timer-ring"
    >
      <RingLayers state={state} breakFraction={breakFraction} now={now} size={size} id={id} />
      <div className="relative flex flex-col items-center justify-center text-center">{children}</div>
    </div>
  );
}

/**
 * Everything the ring draws, worked out again only when what it is drawn from changes: a clock that
 * turns in the middle leaves it alone (its owner keeps the same state and instant between steps).
 */
const RingLayers = memo(function RingLayers({
  state,
  breakFraction,
  now,
  size,
  id,
}: {
  state: TimerState;
  breakFraction: number;
  now: number;
  size: number;
  id: string;
}) {
  const g = ringGeometry(state, breakFraction, now);
  // The interruptions that are over never change; an open one grows and pulses in a layer of its own.
  const closed = g.notches.filter((n) => !n.open);
  const open = g.notches.filter((n) => n.open);
  return (
    <>
      <Layer size={size} data-part="frame">
        <RingFrame />
        {g.overrun && (
          <circle
            cx={RING_CENTRE}
            cy={RING_CENTRE}
            r={g.overrun.radius}
            fill="none"
            stroke="var(--vt-amber)"
            strokeOpacity={0.35}
            strokeWidth={1.5}
            strokeDasharray="1 5"
          />
        )}
      </Layer>
      {g.overrun && <PlainArc deg={g.overrun.deg} r={g.overrun.radius} stroke="var(--vt-amber)" width={5} part="overrun" size={size} />}
      {g.breakArc && <PlainArc deg={g.breakArc.deg} r={RING_RADIUS} stroke="var(--vt-break)" width={RING_STROKE} part="break" size={size} />}
      {g.focus.deg > 0 && <FocusArc deg={g.focus.deg} dimmed={g.focus.dimmed} id={id} size={size} />}
      {g.spiral &&
        arcPieces(g.spiral.deg, SPIRAL_PIECE_DEG, SPIRAL_MAX_DEG).map((piece) => (
          <Layer
            key={piece.key}
            size={size}
            box={spiralPieceBox(piece.index, 4)}
            data-part="spiral"
            data-piece={piece.key}
            data-tip={piece.tip ? "" : undefined}
          >
            <path d={spiralPiecePath(piece)} fill="none" stroke="var(--vt-flow)" strokeWidth={4} strokeLinecap="round" />
          </Layer>
        ))}
      {closed.length > 0 && (
        <Layer size={size} interactive data-part="notches">
          {closed.map((n, i) => (
            <NotchMark key={i} n={n} />
          ))}
        </Layer>
      )}
      {open.map((n, i) => (
        <Layer key={i} size={size} interactive data-part="open-notch">
          <NotchMark n={n} />
        </Layer>
      ))}
      {g.focus.head && (
        <Layer size={size} box={{ x: g.focus.head.x - 5, y: g.focus.head.y - 5, width: 10, height: 10 }} data-part="head">
          <circle cx={g.focus.head.x} cy={g.focus.head.y} r={4} fill="#fff" />
        </Layer>
      )}
    </>
  );
});
