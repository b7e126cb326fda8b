import { describe, expect, it } from "vitest";
import { SessionFold } from "../../model/fold.ts";
import type { Rhythm, SessionEvent, TimerMode } from "../../model/types.ts";
import {
  FULL_TURN_DEG, NOTCH_MAX_DEG, NOTCH_MIN_DEG, RING_RADIUS, RING_TICKS, SPIRAL_MAX_DEG, SPIRAL_STEP_DEG, arcPath, clampTurn,
  polar, ringGeometry, ringInstant, ringStepMs, spiralPath,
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
    const run = ring([ev("start", 0), ev("pause", 5), ev("resume", 6), ev("break", 26), ev("focus", 31), ev("pause", 33), ev("resume", 34)], 40, "pomodoro", tap);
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
  it.each([
    ["a 25-minute block moves less than a unit a second", 25 * 60_000, 1000],
    ["an hour of an open timer", 3_600_000, 1000],
    ["a 5-minute break", 5 * 60_000, 306],
    ["a one-minute block", 60_000, 61],
    ["a 10-second test block is drawn every frame", 10_000, 16],
    ["no period at all", 0, 1000],
  ])("%s", (_n, period, step) => {
    expect(ringStepMs(period)).toBe(step);
    // Whatever the step, the arc moves at most a unit between two drawings.
    if (period > 0 && step > 16 && step < 1000) expect((step / period) * 2 * Math.PI * RING_RADIUS).toBeLessThanOrEqual(1);
  });

  it("brings an instant back to its step, before 1970 too", () => {
    expect(ringInstant(12_345, 1000)).toBe(12_000);
    expect(ringInstant(12_000, 1000)).toBe(12_000);
    expect(ringInstant(-1, 1000)).toBe(-1000);
    expect(ringInstant(1_765_000_000_123, 306)).toBe(1_765_000_000_123 - (1_765_000_000_123 % 306));
  });
});
