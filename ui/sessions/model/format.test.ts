import { describe, expect, it } from "vitest";
import { formatClock, formatDuration, formatHours } from "./format.ts";

describe("formatClock", () => {
  it.each([
    [0, "00:00"],
    [499, "00:00"],
    [500, "00:01"],
    [59_400, "00:59"],
    [25 * 60_000, "25:00"],
    [3_599_499, "59:59"],
    [3_599_500, "1:00:00"],
    [10 * 3_600_000 + 61_000, "10:01:01"],
    [-5_000, "00:00"],
    [Number.NaN, "00:00"],
  ])("%d ms reads %s", (ms, text) => {
    expect(formatClock(ms)).toBe(text);
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "0s"],
    [42.4, "42s"],
    [59, "59s"],
    [60, "1m"],
    [89, "1m"],
    [1_000, "17m"],
    [3_569, "59m"],
    [3_600, "1h"],
    [3_900, "1h 5m"],
    [7_170, "2h"],
    [26 * 3_600 + 60, "26h 1m"],
  ])("%d s reads %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("formatHours", () => {
  it.each([
    [0, "0.00 h"],
    [90, "1.50 h"],
    [25, "0.42 h"],
    [600, "10.00 h"],
  ])("%d min reads %s", (minutes, text) => {
    expect(formatHours(minutes)).toBe(text);
  });
});
