import { describe, expect, it } from "vitest";
import { clampRate, currencyCodeOf, isCurrencyCode, isHourlyRate } from "./limits.ts";

describe("hourly rates", () => {
  it.each<[unknown, boolean]>([
    [0, true],
    [60, true],
    [99.99, true],
    [100000, true],
    [-0.01, false],
    [100000.01, false],
    [Number.NaN, false],
    [Number.POSITIVE_INFINITY, false],
    ["60", false],
    [null, false],
    [undefined, false],
    [true, false],
  ])("%s is a rate: %s", (value, ok) => {
    expect(isHourlyRate(value)).toBe(ok);
  });

  it.each([
    [80.555, 80.56],
    [80.554, 80.55],
    [-5, 0],
    [100000.4, 100000],
    [250000, 100000],
    [0.004, 0],
  ])("%s typed is kept as %s", (typed, kept) => {
    expect(clampRate(typed)).toBe(kept);
  });
});

describe("currency codes", () => {
  it.each<[unknown, boolean, string | null]>([
    ["GBP", true, "GBP"],
    ["eur", false, "EUR"],
    ["Usd", false, "USD"],
    ["EU", false, null],
    ["EURO", false, null],
    ["E1R", false, null],
    [" EUR", false, null],
    ["ÉUR", false, null],
    ["", false, null],
    [null, false, null],
    [826, false, null],
  ])("%s: stored form %s, names %s", (value, stored, code) => {
    expect(isCurrencyCode(value)).toBe(stored);
    expect(currencyCodeOf(value)).toBe(code);
  });
});
