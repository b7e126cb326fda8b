// The ring's drawing as numbers: every arc, notch, spiral and tick of one folded timer state, in a
// 360-unit square. Pure: the SVG component draws what this returns, the benchmark and tests read it.
import { hourMs } from "../../model/fold.ts";
import type { Interruption, TimerState } from "../../../core/hub/sessionTypes.ts";

export const RING_BOX = 360;
export const RING_STROKE = 14;
/** 360 / 2 − 14 − 10. */
export const RING_RADIUS = RING_BOX / 2 - RING_STROKE - 10;
export const RING_CENTRE = RING_BOX / 2;
/** The hairlines either side of the track. */
export const HAIRLINE_OFFSET = 7;
/** Interruption marks sit this far outside the track. */
export const NOTCH_OFFSET = 13;
export const NOTCH_GAP_DEG = 1.6;
export const NOTCH_MIN_DEG = 6;
export const NOTCH_MAX_DEG = 120;
/** The focus arc's head dot shows from this angle on. */
export const HEAD_DOT_FROM_DEG = 2;
export const SPIRAL_MAX_DEG = 720;
export const SPIRAL_SHRINK_PER_TURN = 16;
export const SPIRAL_STEP_DEG = 3;
/** The spiral starts just inside the track. */
export const SPIRAL_INSET = RING_STROKE / 2 + 4;
/** The outer dotted circle of an allotment's overrun. */
export const OVERRUN_OFFSET = 22;
/** An arc of a full turn or more is drawn a hair short of it, or the path would vanish. */
export const FULL_TURN_DEG = 359.99;

export interface Point {
  x: number;
  y: number;
}

export interface Tick {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  long: boolean;
}

export interface Notch {
  /** Where the interruption began on the ring, degrees clockwise from 12 o'clock. */
  atDeg: number;
  /** The gap cut into the track and the focus arc. */
  gapPath: string;
  /** The coral mark outside the track and its length in degrees. */
  markDeg: number;
  markPath: string;
  dot: Point;
  open: boolean;
  reason: string | null;
  /** The interruption's length so far, ms. */
  lengthMs: number;
}

export interface RingGeometry {
  focus: { deg: number; path: string; head: Point | null; dimmed: boolean };
  notches: Notch[];
  spiral: { deg: number; path: string } | null;
  overrun: { deg: number; path: string; radius: number } | null;
  breakArc: { deg: number; path: string } | null;
}

const rad = Math.PI / 180;
const round = (n: number) => Math.round(n * 100) / 100;

/** A finite number, else 0. */
const num = (n: unknown): number => (typeof n === "number" && Number.isFinite(n) ? n : 0);

/** An angle for drawing: not below 0, a full turn or more as 359.99°. */
export function clampTurn(deg: number): number {
  const d = num(deg);
  if (d <= 0) return 0;
  return d >= 360 ? FULL_TURN_DEG : d;
}

/** The point at `deg` clockwise from 12 o'clock on a circle of radius `r` around the centre. */
export function polar(deg: number, r: number): Point {
  return { x: round(RING_CENTRE + r * Math.sin(deg * rad)), y: round(RING_CENTRE - r * Math.cos(deg * rad)) };
}

/** An SVG arc on radius `r` from `from` over `over` degrees clockwise; empty for no length. */
export function arcPath(from: number, over: number, r: number): string {
  const sweep = clampTurn(over);
  if (sweep <= 0) return "";
  const a = polar(from, r);
  const b = polar(from + sweep, r);
  return `M ${a.x} ${a.y} A ${r} ${r} 0 ${sweep > 180 ? 1 : 0} 1 ${b.x} ${b.y}`;
}

function makeTicks(): Tick[] {
  const ticks: Tick[] = [];
  for (let i = 0; i < 60; i++) {
    const long = i % 5 === 0;
    const outer = RING_RADIUS - HAIRLINE_OFFSET - 4;
    const inner = outer - (long ? 9 : 4);
    const a = polar(i * 6, outer);
    const b = polar(i * 6, inner);
    ticks.push({ x1: a.x, y1: a.y, x2: b.x, y2: b.y, long });
  }
  return ticks;
}

/** The 60 ticks, every 6°, every fifth longer. The same for every ring. */
export const RING_TICKS: readonly Tick[] = makeTicks();

/** The spiral's radius at `deg` degrees into it: just inside the track, 16 units less each turn. */
const spiralRadius = (deg: number) => RING_RADIUS - SPIRAL_INSET - (deg / 360) * SPIRAL_SHRINK_PER_TURN;

/**
 * The spiral of `deg` degrees (at most 720), its radius shrinking 16 units a turn, in 3° steps; from
 * `fromDeg` on when given (a piece of it: its steps fall where the whole spiral's do).
 */
export function spiralPath(deg: number, fromDeg = 0): string {
  const total = Math.min(SPIRAL_MAX_DEG, Math.max(0, num(deg)));
  const start = Math.min(total, Math.max(0, num(fromDeg)));
  if (total <= 0 || total <= start) return "";
  const parts: string[] = [];
  for (let a = start; ; a = (Math.floor(a / SPIRAL_STEP_DEG) + 1) * SPIRAL_STEP_DEG) {
    const at = Math.min(a, total);
    const p = polar(at, spiralRadius(at));
    parts.push(`${parts.length === 0 ? "M" : "L"} ${p.x} ${p.y}`);
    if (at >= total) break;
  }
  return parts.join(" ");
}

/**
 * How often a ring that goes round once in `periodMs`, drawn `sizePx` pixels wide, needs drawing: the
 * time its arc takes to move one pixel along the track, at least a frame (16 ms). Drawing it more often
 * changes nothing a user can see, yet costs a repaint; drawing it less often would make it jump. A ring
 * that does not move at all (no period) is looked at once a minute.
 */
export function ringStepMs(periodMs: number, sizePx: number = RING_BOX): number {
  if (!(periodMs > 0) || !Number.isFinite(periodMs)) return 60_000;
  const scale = sizePx > 0 && Number.isFinite(sizePx) ? sizePx / RING_BOX : 1;
  const perimeterPx = 2 * Math.PI * RING_RADIUS * scale;
  return Math.max(16, Math.floor(periodMs / perimeterPx));
}

/** The time a ring takes to go round once: a break's length in a break, an hour for an open timer, else the block. */
export function ringPeriodMs(state: TimerState, inBreak: boolean): number {
  return inBreak ? num(state.breakMs) : state.mode === "open" ? hourMs : num(state.workMs);
}

/** Whether anything on the ring moves as time passes in this phase (a bell or a break that is over stands still). */
export function ringMoves(state: TimerState): boolean {
  return state.phase === "focus" || state.phase === "overtime" || state.phase === "break" || state.phase === "paused";
}

/** `now` brought back to the last whole step. */
export const ringInstant = (now: number, stepMs: number): number => now - (((now % stepMs) + stepMs) % stepMs);

/** Which interruptions the ring shows: the current block's with a rhythm, the current hour's in open mode, else all. */
function shownInterruptions(state: TimerState): { list: Interruption[]; hourStart: number } {
  const all = Array.isArray(state.interruptions) ? state.interruptions : [];
  if (state.rhythm) return { list: all.filter((i) => i.block === state.block), hourStart: 0 };
  if (state.mode === "open") {
    const hourStart = Math.floor(num(state.activeMs) / hourMs) * hourMs;
    return { list: all.filter((i) => num(i.offset_seconds) * 1000 >= hourStart), hourStart };
  }
  return { list: all, hourStart: 0 };
}

/**
 * The ring of one timer state. `breakFraction` is the share of a break still to run (0 without one);
 * `now` gives an open interruption its length so far. In a break the ring is the break's alone: the
 * block before it is done, and its full focus arc would cover the break's arc as it empties.
 */
export function ringGeometry(state: TimerState, breakFraction: number, now: number): RingGeometry {
  const fraction = Math.min(1, Math.max(0, num(breakFraction)));
  const breakDeg = clampTurn(fraction * 360);
  const breakArc = breakDeg > 0 ? { deg: breakDeg, path: arcPath(0, breakDeg, RING_RADIUS) } : null;
  if (state.phase === "break" || state.phase === "break_over") {
    return { focus: { deg: 0, path: "", head: null, dimmed: false }, notches: [], spiral: null, overrun: null, breakArc };
  }

  const open = state.mode === "open";
  const allotted = state.mode === "allotted";
  const blockMs = open ? hourMs : num(state.workMs);
  const perDeg = blockMs > 0 ? 360 / blockMs : 0;

  let focusMs: number;
  if (open) focusMs = num(state.activeMs) % hourMs;
  else if (state.rhythm) focusMs = num(state.blockFocusMs);
  else focusMs = num(state.focusMs);
  const focusDeg = clampTurn(focusMs * perDeg);
  const r = RING_RADIUS;
  const paused = state.phase === "paused";
  const focus = {
    deg: focusDeg,
    path: arcPath(0, focusDeg, r),
    head: state.phase === "focus" && focusDeg > HEAD_DOT_FROM_DEG ? polar(focusDeg, r) : null,
    dimmed: paused,
  };

  const { list, hourStart } = shownInterruptions(state);
  const notches: Notch[] = [];
  for (const i of list) {
    const isOpen = i.end_at === null || i.end_at === undefined;
    const lengthMs = isOpen ? Math.max(0, num(now) - num(i.start_at)) : Math.max(0, num(i.end_at) - num(i.start_at));
    const offsetMs = num(i.offset_seconds) * 1000 - hourStart;
    const atDeg = (((offsetMs * perDeg) % 360) + 360) % 360;
    const markDeg = Math.min(NOTCH_MAX_DEG, Math.max(NOTCH_MIN_DEG, lengthMs * perDeg));
    notches.push({
      atDeg,
      gapPath: arcPath(atDeg - NOTCH_GAP_DEG, 2 * NOTCH_GAP_DEG, r),
      markDeg,
      markPath: arcPath(atDeg, markDeg, r + NOTCH_OFFSET),
      dot: polar(atDeg, r + NOTCH_OFFSET),
      open: isOpen,
      reason: typeof i.reason === "string" && i.reason !== "" ? i.reason : null,
      lengthMs,
    });
  }

  let spiral: RingGeometry["spiral"] = null;
  let overrun: RingGeometry["overrun"] = null;
  if (allotted) {
    const over = num(state.overtimeMs);
    if (over > 0 && blockMs > 0) {
      const deg = clampTurn(over * perDeg);
      overrun = { deg, path: arcPath(0, deg, r + OVERRUN_OFFSET), radius: r + OVERRUN_OFFSET };
    }
  } else if (!open) {
    const over = state.rhythm ? num(state.blockOvertimeMs) : num(state.overtimeMs);
    if (over > 0 && perDeg > 0) {
      const deg = Math.min(SPIRAL_MAX_DEG, over * perDeg);
      spiral = { deg, path: spiralPath(deg) };
    }
  }

  return { focus, notches, spiral, overrun, breakArc };
}

// ---- Drawing in pieces ---------------------------------------------------------------------------

/** An arc is drawn in pieces of this many degrees, from its start. */
export const PIECE_DEG = 10;
/** The spiral, in pieces of this many degrees. */
export const SPIRAL_PIECE_DEG = 30;
/** Each piece after the first reaches back this far under the one before, so no seam shows between them. */
export const PIECE_OVERLAP_DEG = 0.3;
/** The glow's blur (its standard deviation, in units). */
export const GLOW_BLUR = 5;

export interface ArcPiece {
  /** "p<n>" for the piece that starts at n pieces from the arc's start. */
  key: string;
  index: number;
  /** Where the piece starts and how far it goes, degrees from where the arc starts. */
  from: number;
  over: number;
  /** The last piece: the one that grows or shrinks. */
  tip: boolean;
}

/**
 * An arc of `over` degrees as pieces of `pieceDeg`, the last one, the tip, never empty. As the arc
 * grows or shrinks only its tip changes (and a piece comes or goes as the tip rolls over), so a moving
 * arc redraws only around its tip.
 */
export function arcPieces(over: number, pieceDeg = PIECE_DEG, limitDeg = 360): ArcPiece[] {
  const d = num(over);
  const total = limitDeg === 360 ? clampTurn(d) : Math.min(limitDeg, Math.max(0, d));
  if (total <= 0 || !(pieceDeg > 0)) return [];
  const count = Math.ceil(total / pieceDeg);
  const pieces: ArcPiece[] = [];
  for (let i = 0; i < count; i++) {
    const tip = i === count - 1;
    pieces.push({ key: `p${i}`, index: i, from: i * pieceDeg, over: tip ? total - i * pieceDeg : pieceDeg, tip });
  }
  return pieces;
}

/** A piece's own path on radius `r`, reaching back under the piece before it (none for the first). */
export function piecePath(piece: ArcPiece, r: number, startDeg = 0): string {
  const back = piece.from > 0 ? Math.min(PIECE_OVERLAP_DEG, piece.from) : 0;
  return arcPath(startDeg + piece.from - back, piece.over + back, r);
}

/** A spiral piece's path, reaching back a step under the piece before it. */
export function spiralPiecePath(piece: ArcPiece): string {
  return spiralPath(piece.from + piece.over, Math.max(0, piece.from - SPIRAL_STEP_DEG));
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The box around an arc on radius `r` from `from` over `over` degrees, `pad` units wider on each side. */
export function arcBox(from: number, over: number, r: number, pad: number): Box {
  const points = [polar(from, r), polar(from + over, r)];
  for (let a = Math.ceil(from / 90) * 90; a < from + over; a += 90) points.push(polar(a, r));
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs) - pad;
  const y = Math.min(...ys) - pad;
  return { x: round(x), y: round(y), width: round(Math.max(...xs) + pad - x), height: round(Math.max(...ys) + pad - y) };
}

/**
 * Where a focus piece's glow is worked out: the whole of its piece of the ring (also while it is the
 * tip and still growing), the stroke and three blurs around it. It depends on the piece's place alone,
 * so it stays the same as the tip grows: a glow box that moved would make the page redraw the ring.
 */
export function glowBox(index: number, pieceDeg = PIECE_DEG, r = RING_RADIUS): Box {
  const from = index * pieceDeg;
  const back = from > 0 ? PIECE_OVERLAP_DEG : 0;
  return arcBox(from - back, Math.min(pieceDeg, 360 - from) + back, r, RING_STROKE / 2 + 3 * GLOW_BLUR + 1);
}

/** The box of a plain piece of an arc (no glow): its whole place on the ring and its stroke, round ends included. */
export function pieceBox(index: number, r: number, strokeWidth: number, pieceDeg = PIECE_DEG): Box {
  const from = index * pieceDeg;
  const back = from > 0 ? PIECE_OVERLAP_DEG : 0;
  return arcBox(from - back, Math.min(pieceDeg, 360 - from) + back, r, strokeWidth / 2 + 1);
}

/** The box of a piece of the spiral: every step of its place, a step before it, and its stroke. */
export function spiralPieceBox(index: number, strokeWidth: number): Box {
  const from = Math.max(0, index * SPIRAL_PIECE_DEG - SPIRAL_STEP_DEG);
  const to = Math.min(SPIRAL_MAX_DEG, (index + 1) * SPIRAL_PIECE_DEG);
  const points: Point[] = [];
  for (let a = from; a <= to; a += 1) points.push(polar(a, spiralRadius(a)));
  const pad = strokeWidth / 2 + 1;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs) - pad;
  const y = Math.min(...ys) - pad;
  return { x: round(x), y: round(y), width: round(Math.max(...xs) + pad - x), height: round(Math.max(...ys) + pad - y) };
}

/**
 * A box of the ring's units on the page, for a ring drawn `size` pixels wide: grown to whole pixels, and
 * the units it then shows, so what is drawn in it lines up with what is drawn over the whole ring.
 */
export function pixelBox(box: Box, size: number): { left: number; top: number; width: number; height: number; viewBox: Box } {
  const scale = size > 0 && Number.isFinite(size) ? size / RING_BOX : 1;
  const left = Math.floor(box.x * scale);
  const top = Math.floor(box.y * scale);
  const width = Math.ceil((box.x + box.width) * scale) - left;
  const height = Math.ceil((box.y + box.height) * scale) - top;
  return { left, top, width, height, viewBox: { x: left / scale, y: top / scale, width: width / scale, height: height / scale } };
}
