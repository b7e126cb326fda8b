import { describe, expect, it } from "vitest";
import { SessionFold } from "../../model/fold.ts";
import type { Rhythm, SessionEvent, TimerMode } from "../../../core/hub/sessionTypes.ts";
import {
  FULL_TURN_DEG,
  GLOW_BLUR,
  NOTCH_MAX_DEG,
  NOTCH_MIN_DEG,
  PIECE_OVERLAP_DEG,
  RING_BOX,
  RING_CENTRE,
  RING_RADIUS,
  RING_STROKE,
  RING_TICKS,
  SPIRAL_MAX_DEG,
  SPIRAL_STEP_DEG,
  arcPath,
  arcPieces,
  clampTurn,
  glowBox,
  piecePath,
  polar,
  ringGeometry,
  ringInstant,
  ringPeriodMs,
  ringStepMs,
  spiralPath,
  spiralPiecePath,
} from "./ring.ts";

const t = Date.UTC(2026, 0, 12, 9, 0, 0);
const M = 60_000;
const at = (min: number) => t + min * M;
const ev = (type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent => ({ type, at: at(min), ...extra });
const tap: Rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "tap" };

const ring = (events: SessionEvent[], nowMin: number, mode: TimerMode = "pomodoro", rhythm: Rhythm | null = null, work = 25, breakFraction = 0) =>
  ringGeometry(SessionFold(events, work, at(nowMin), mode, rhythm), breakFraction, at(nowMin));

describe("ring geometry", () => {
  it("has a 156-unit radius in its 360-unit square and sixty ticks, every fifth long", () => {
    expect(RING_RADIUS).toBe(156);
    expect(RING_TICKS).toHaveLength(60);
    expect(RING_TICKS.filter((t) => t.long)).toHaveLength(12);
    expect(RING_TICKS[0]).toMatchObject({ x1: 180, x2: 180, long: true });
    expect(RING_TICKS[15].y1).toBeCloseTo(180, 5);
  });

  it.each([
    ["12 o'clock", 0, { x: 180, y: 24 }],
    ["3 o'clock", 90, { x: 336, y: 180 }],
    ["6 o'clock", 180, { x: 180, y: 336 }],
    ["9 o'clock", 270, { x: 24, y: 180 }],
  ])("places %s clockwise from the top", (_name, deg, point) => {
    expect(polar(deg, 156)).toEqual(point);
  });

  it.each([
    [-5, 0],
    [0, 0],
    [Number.NaN, 0],
    [180, 180],
    [359.5, 359.5],
    [360, FULL_TURN_DEG],
    [1000, FULL_TURN_DEG],
    [Number.POSITIVE_INFINITY, 0],
  ])("clamps an arc of %s° to %s°", (deg, want) => {
    expect(clampTurn(deg)).toBe(want);
  });

  it("draws a full turn as a large arc ending a hair before its start", () => {
    const d = arcPath(0, 400, 156);
    expect(d.startsWith("M 180 24 A 156 156 0 1 1 ")).toBe(true);
    const [x, y] = d.split(" ").slice(-2).map(Number);
    expect(x).toBeLessThan(180);
    expect(y).toBeCloseTo(24, 1);
    expect(arcPath(0, 0, 156)).toBe("");
    expect(arcPath(0, 90, 156)).toContain(" 0 0 1 ");
  });

  it.each([
    ["focus, 10 of 25 min", [ev("start", 0)], 10, "pomodoro", null, 25, 144],
    ["pomodoro at the bell", [ev("start", 0)], 30, "pomodoro", null, 25, FULL_TURN_DEG],
    ["open mode, 75 min: the current hour's 15", [ev("start", 0)], 75, "open", null, 25, 90],
    ["allotted 60, 30 worked", [ev("start", 0)], 30, "allotted", null, 60, 180],
    ["a rhythm's second block counts from its own start", [ev("start", 0), ev("break", 25), ev("focus", 30)], 35, "pomodoro", tap, 25, 72],
    ["zero-minute block", [ev("start", 0)], 10, "pomodoro", null, 0, 0],
  ] as const)("sweeps the focus arc: %s", (_name, events, now, mode, rhythm, work, deg) => {
    expect(ring([...events], now, mode, rhythm, work).focus.deg).toBeCloseTo(deg, 6);
  });

  it("puts a head dot on the arc in focus past 2°, none while paused or at 1°", () => {
    expect(ring([ev("start", 0)], 10).focus.head).toEqual(polar(144, 156));
    expect(ring([ev("start", 0)], 0.05).focus.head).toBeNull();
    const paused = ring([ev("start", 0), ev("pause", 10)], 12);
    expect(paused.focus.head).toBeNull();
    expect(paused.focus.dimmed).toBe(true);
  });

  it("notches an interruption at its offset, its mark at least 6° and at most 120°, open ones marked open", () => {
    const g = ring([ev("start", 0), ev("pause", 5, { reason: "Call" }), ev("resume", 5.1), ev("pause", 10)], 80, "pomodoro", null, 25);
    expect(g.notches).toHaveLength(2);
    const [short, open] = g.notches;
    expect(short).toMatchObject({ atDeg: 72, markDeg: NOTCH_MIN_DEG, open: false, reason: "Call" });
    // 9.9 minutes of the block had run when the second began (the first took 6 s).
    expect(open.atDeg).toBeCloseTo(142.56, 6);
    expect(open).toMatchObject({ markDeg: NOTCH_MAX_DEG, open: true, reason: null, lengthMs: 70 * M });
    expect(short.dot).toEqual(polar(72, 156 + 13));
  });

  it("shows only the current block's interruptions with a rhythm, the current hour's in open mode", () => {
    const run = ring(
      [ev("start", 0), ev("pause", 5), ev("resume", 6), ev("break", 26), ev("focus", 31), ev("pause", 33), ev("resume", 34)],
      40,
      "pomodoro",
      tap,
    );
    expect(run.notches.map((n) => Math.round(n.atDeg))).toEqual([29]);
    const open = ring([ev("start", 0), ev("pause", 10), ev("resume", 11), ev("pause", 70), ev("resume", 72)], 80, "open");
    // The second began 69 minutes into the timer: 9 minutes into the current hour.
    expect(open.notches.map((n) => Math.round(n.atDeg))).toEqual([54]);
  });

  it.each([
    ["10 min of overtime on a 25-min block", 35, 144],
    ["50 min of overtime: two turns", 75, 720],
    ["three hours of overtime stops at two turns", 205, SPIRAL_MAX_DEG],
  ])("spirals overtime inside the track: %s", (_name, now, deg) => {
    const g = ring([ev("start", 0), ev("overtime", 26)], now);
    expect(g.spiral?.deg).toBeCloseTo(deg, 6);
    expect(g.overrun).toBeNull();
  });

  it("shrinks the spiral 16 units a turn in 3° steps", () => {
    const d = spiralPath(720);
    const points = d.split(/[ML]/).filter((p) => p.trim() !== "");
    expect(points).toHaveLength(720 / SPIRAL_STEP_DEG + 1);
    const radius = (p: string) => {
      const [x, y] = p.trim().split(" ").map(Number);
      return Math.hypot(x - 180, y - 180);
    };
    expect(radius(points[0]) - radius(points[120])).toBeCloseTo(16, 1);
    expect(radius(points[0]) - radius(points[240])).toBeCloseTo(32, 1);
    expect(spiralPath(0)).toBe("");
  });

  it.each([
    ["15 of a 60-min allotment", 75, 90],
    ["twice the allotment stops at a full turn", 200, FULL_TURN_DEG],
  ])("draws an allotment's overrun on the outer circle in amber: %s", (_name, now, deg) => {
    const g = ring([ev("start", 0)], now, "allotted", null, 60);
    expect(g.overrun?.deg).toBeCloseTo(deg, 6);
    expect(g.overrun?.radius).toBe(156 + 22);
    expect(g.spiral).toBeNull();
  });

  it.each([
    [0.25, 90],
    [1, FULL_TURN_DEG],
    [3, FULL_TURN_DEG],
    [-1, null],
    [Number.NaN, null],
  ])("draws a break fraction of %s as %s°", (fraction, deg) => {
    const g = ring([ev("start", 0)], 10, "pomodoro", null, 25, fraction);
    expect(g.breakArc?.deg ?? null).toBe(deg);
  });

  // The block before a break is done: its full focus arc, its interruptions and its overtime would
  // cover the break's arc, which shows what is left of the break.
  it.each([
    ["two minutes into a five-minute break", [ev("start", 0), ev("break", 25)], 27, 0.6, 216],
    ["after a block with an interruption and overtime", [ev("start", 0), ev("pause", 5), ev("resume", 7), ev("overtime", 24), ev("break", 31)], 32, 0.9, 324],
    ["once the break is over", [ev("start", 0), ev("break", 25)], 31, 0, null],
  ] as const)("draws only the break's arc %s", (_n, events, now, fraction, deg) => {
    const g = ring([...events], now, "pomodoro", tap, 25, fraction);
    if (deg === null) expect(g.breakArc).toBeNull();
    else expect(g.breakArc?.deg).toBeCloseTo(deg, 6);
    expect(g.focus.deg).toBe(0);
    expect(g.focus.head).toBeNull();
    expect(g.notches).toEqual([]);
    expect(g.spiral).toBeNull();
  });

  it("survives sessions the hub may send: no events, unknown types, a zero block, 500 interruptions", () => {
    expect(ring([], 10).focus.deg).toBe(0);
    expect(ring([ev("start", 0), ev("wobble", 5)], 10).focus.deg).toBeCloseTo(144, 6);
    const zero = ring([ev("start", 0), ev("pause", 1), ev("resume", 2)], 10, "pomodoro", null, 0);
    expect(zero.notches.every((n) => Number.isFinite(n.atDeg) && Number.isFinite(n.markDeg))).toBe(true);
    const many: SessionEvent[] = [ev("start", 0)];
    for (let i = 0; i < 500; i++) many.push(ev("pause", 0.1 + i * 0.1), ev("resume", 0.15 + i * 0.1));
    const g = ring(many, 60, "open");
    expect(g.notches.length).toBe(500);
    expect(g.notches.every((n) => n.markDeg >= NOTCH_MIN_DEG && n.markDeg <= NOTCH_MAX_DEG && !n.gapPath.includes("NaN"))).toBe(true);
  });
});

describe("how often the ring is drawn", () => {
  const pixelsMoved = (step: number, period: number, size: number) => (step / period) * 2 * Math.PI * RING_RADIUS * (size / 360);
  it.each([
    ["a 25-minute block at 280 px moves a pixel in about 2 s", 25 * 60_000, 280, 1967],
    ["a 25-minute block in the mini timer (184 px): about 3 s", 25 * 60_000, 184, 2994],
    ["an hour of an open timer at 280 px", 3_600_000, 280, 4722],
    ["a 5-minute break at 280 px", 5 * 60_000, 280, 393],
    ["a 5-minute break drawn at 360 px, a pixel a unit", 5 * 60_000, 360, 306],
    ["a one-minute block at 200 px", 60_000, 200, 110],
    ["a 10-second test block is drawn every frame", 10_000, 280, 16],
  ])("%s", (_n, period, size, step) => {
    expect(ringStepMs(period, size)).toBe(step);
    // Above a frame, the arc moves at most a pixel between two drawings, and a step any longer would move it more.
    if (step > 16) {
      expect(pixelsMoved(step, period, size)).toBeLessThanOrEqual(1);
      expect(pixelsMoved(step + 1, period, size)).toBeGreaterThan(1);
    }
  });

  it.each([
    ["no period", 0],
    ["a period that is not a number", Number.NaN],
    ["an endless period", Number.POSITIVE_INFINITY],
  ])("looks at a ring with %s once a minute", (_n, period) => {
    expect(ringStepMs(period, 280)).toBe(60_000);
  });

  it("brings an instant back to its step, before 1970 too", () => {
    expect(ringInstant(12_345, 1000)).toBe(12_000);
    expect(ringInstant(12_000, 1000)).toBe(12_000);
    expect(ringInstant(-1, 1000)).toBe(-1000);
    expect(ringInstant(1_765_000_000_123, 306)).toBe(1_765_000_000_123 - (1_765_000_000_123 % 306));
  });

  it.each([
    ["a block in focus goes round in its length", [ev("start", 0)], 10, "pomodoro", null, false, 25 * M],
    ["an open timer goes round in an hour", [ev("start", 0)], 10, "open", null, false, 60 * M],
    ["a break goes round in its own length", [ev("start", 0), ev("break", 25)], 27, "pomodoro", tap, true, 5 * M],
  ] as const)("%s", (_n, events, now, mode, rhythm, inBreak, period) => {
    expect(ringPeriodMs(SessionFold([...events], 25, at(now), mode, rhythm), inBreak)).toBe(period);
  });
});

describe("the ring in pieces", () => {
  it.each([
    ["nothing", 0, []],
    ["less than a piece: the tip alone", 7, [["p0", 0, 7, true]]],
    ["exactly one piece", 10, [["p0", 0, 10, true]]],
    [
      "a piece and a bit",
      10.5,
      [
        ["p0", 0, 10, false],
        ["p1", 10, 0.5, true],
      ],
    ],
    [
      "three pieces and a tip",
      34,
      [
        ["p0", 0, 10, false],
        ["p1", 10, 10, false],
        ["p2", 20, 10, false],
        ["p3", 30, 4, true],
      ],
    ],
  ] as const)("cuts %s", (_n, deg, want) => {
    const pieces = arcPieces(deg);
    expect(pieces.map((p) => [p.key, p.from, p.over, p.tip])).toEqual(want.map((w) => [w[0], w[1], expect.closeTo(w[2], 9), w[3]]));
    expect(pieces.map((p) => p.index)).toEqual(want.map((_w, i) => i));
  });

  it("keeps every piece before the tip as it is while the arc grows, so only the tip changes", () => {
    const before = arcPieces(123.4);
    const after = arcPieces(124.1);
    expect(after.slice(0, -1)).toEqual(before.slice(0, -1));
    expect(after.at(-1)).not.toEqual(before.at(-1));
    expect(after.at(-1)!.key).toBe(before.at(-1)!.key);
    // Rolling over: the old tip becomes a whole piece, and the new tip starts the next.
    const rolled = arcPieces(130.2);
    expect(rolled.slice(0, before.length - 1)).toEqual(before.slice(0, -1));
    expect(rolled.slice(-2).map((p) => [p.key, p.over, p.tip])).toEqual([
      ["p12", 10, false],
      ["p13", expect.closeTo(0.2, 9), true],
    ]);
  });

  it("draws a full turn as 359.99° and a spiral up to two turns", () => {
    expect(arcPieces(400).reduce((sum, p) => sum + p.over, 0)).toBeCloseTo(FULL_TURN_DEG, 9);
    expect(arcPieces(500, 30, SPIRAL_MAX_DEG).reduce((sum, p) => sum + p.over, 0)).toBe(500);
    expect(arcPieces(900, 30, SPIRAL_MAX_DEG).reduce((sum, p) => sum + p.over, 0)).toBe(SPIRAL_MAX_DEG);
  });

  it("lets each piece after the first reach back under the one before, never before the arc's start", () => {
    const [first, second] = arcPieces(25);
    expect(piecePath(first, 156)).toBe(arcPath(0, 10, 156));
    expect(piecePath(second, 156)).toBe(arcPath(10 - PIECE_OVERLAP_DEG, 10 + PIECE_OVERLAP_DEG, 156));
  });

  it("draws the spiral's pieces on the whole spiral's own steps", () => {
    const whole = spiralPath(95);
    const points = (d: string) =>
      d
        .split(/[ML]/)
        .map((p) => p.trim())
        .filter(Boolean);
    const all = new Set(points(whole));
    for (const piece of arcPieces(95, 30, SPIRAL_MAX_DEG)) {
      const own = points(spiralPiecePath(piece));
      expect(own.length).toBeGreaterThan(1);
      for (const p of own) expect(all.has(p)).toBe(true);
    }
    // Together they cover it from end to end.
    const tip = arcPieces(95, 30, SPIRAL_MAX_DEG).at(-1)!;
    expect(points(spiralPiecePath(tip)).at(-1)).toBe(points(whole).at(-1));
    expect(points(spiralPiecePath(arcPieces(95, 30, SPIRAL_MAX_DEG)[0])).at(0)).toBe(points(whole).at(0));
  });

  it("gives each piece's glow a box around its whole place on the ring, the stroke and three blurs, and no more", () => {
    const pad = RING_STROKE / 2 + 3 * GLOW_BLUR + 1;
    // The first piece, from 0° to 10° at the top of the ring, whether it is whole or a growing tip.
    const top = glowBox(0);
    const a = polar(0, RING_RADIUS);
    const b = polar(10, RING_RADIUS);
    expect(top.x).toBeCloseTo(a.x - pad, 1);
    expect(top.y).toBeCloseTo(a.y - pad, 1);
    expect(top.x + top.width).toBeCloseTo(b.x + pad, 1);
    expect(top.y + top.height).toBeCloseTo(b.y + pad, 1);
    // A piece across 3 o'clock reaches the ring's right edge.
    const right = glowBox(8);
    expect(right.x + right.width).toBeCloseTo(RING_CENTRE + RING_RADIUS + pad, 1);
    // Each box holds its piece, reaching back under the one before, and every tip it can grow into.
    for (let i = 0; i < 36; i++) {
      const box = glowBox(i);
      for (const deg of [i * 10 - (i > 0 ? PIECE_OVERLAP_DEG : 0), i * 10 + 5, Math.min(359.99, i * 10 + 10)]) {
        const p = polar(deg, RING_RADIUS);
        expect(p.x - RING_STROKE / 2).toBeGreaterThanOrEqual(box.x);
        expect(p.x + RING_STROKE / 2).toBeLessThanOrEqual(box.x + box.width);
        expect(p.y - RING_STROKE / 2).toBeGreaterThanOrEqual(box.y);
        expect(p.y + RING_STROKE / 2).toBeLessThanOrEqual(box.y + box.height);
      }
    }
    // Far smaller than the ring's own box.
    expect(top.width * top.height).toBeLessThan((RING_BOX * RING_BOX) / 20);
  });
});
