import { describe, expect, it } from "vitest";
import { barColour, barMinutes, barText } from "./text.ts";

describe("barText", () => {
  it.each([
    ["typographic quotes and prime", "\u2018Don\u2019t\u201A\u2032 \u201Chi\u201D\u201E", "'Don't'' \"hi\"\""],
    // NFKD comes first and splits the double prime into two primes.
    ["double prime", "6\u2033", "6''"],
    ["dashes and minus", "a\u2013b\u2014c\u2212d", "a-b-c-d"],
    ["ellipsis", "wait\u2026", "wait..."],
    ["pound and euro", "\u00A312 or \u20AC5", "GBP 12 or EUR 5"],
    ["accents split off by NFKD", "Caf\u00E9 na\u00EFve", "Cafe naive"],
    ["compatibility forms", "\uFB01le \u2460", "file 1"],
    ["runs of blanks and no-break spaces", "a \u00A0\t\n b\u202Fc", "a b c"],
    ["control characters dropped", "a\u0000b\u0007c\u007F", "abc"],
    ["bidi marks dropped", "\u202Eabc\u202C\u200F", "abc"],
    ["trimmed", "   title  ", "title"],
    ["only emoji", "\u{1F600}\u{1F680}", "-"],
    ["empty", "", "-"],
    ["null", null, "-"],
  ])("%s", (_, input, expected) => {
    expect(barText(input)).toBe(expected);
  });

  it("keeps a very long title whole, printable only", () => {
    const long = "x\u200B".repeat(10_000);
    const out = barText(long);
    expect(out).toBe("x".repeat(10_000));
  });
});

describe("barMinutes", () => {
  it.each([
    [0, "0m"],
    [59 * 60_000, "59m"],
    [59 * 60_000 + 29_999, "59m"],
    [59 * 60_000 + 30_000, "1h"],
    [60 * 60_000, "1h"],
    [65 * 60_000, "1h05"],
    [90 * 60_000, "1h30"],
    [120 * 60_000, "2h"],
    [25 * 60_000, "25m"],
  ])("%d ms is %s", (ms, expected) => {
    expect(barMinutes(ms)).toBe(expected);
  });
});

describe("barColour", () => {
  it.each([
    ["#8b83f0", "#8B83F0FF"],
    ["#ABCDEF", "#ABCDEFFF"],
    ["8b83f0", null],
    ["#8b83f", null],
    ["#8b83f0ff", null],
    ["#gggggg", null],
    [" #8b83f0", null],
    ["", null],
    [null, null],
    [undefined, null],
  ])("%s gives %s", (input, expected) => {
    expect(barColour(input)).toBe(expected);
  });
});
