import { describe, expect, it } from "vitest";
import { fromCents, moneyCents, sumCents } from "./hundredths.ts";

describe("money in hundredths", () => {
  it("ten thousand amounts of 0.10 make exactly 1000.00", () => {
    const items = Array.from({ length: 10_000 }, () => ({ amount: 0.1, currency: "GBP" }));
    const sums = sumCents(
      items,
      (i) => i.amount,
      (i) => i.currency,
    );
    expect(sums.get("GBP")).toBe(100_000);
    expect(fromCents(sums.get("GBP")!)).toBe(1000);
    // What adding floats gives instead, to show the fault this guards against.
    expect(items.reduce((s, i) => s + i.amount, 0)).not.toBe(1000);
  });
  it.each([
    ["decimal text", "12.345", 1235],
    ["a number", 0.29, 29],
    ["nothing", null, 0],
    ["junk", "abc", 0],
  ])("reads %s", (_n, value, cents) => expect(moneyCents(value)).toBe(cents));
  it("keeps currencies apart in order of first appearance", () => {
    const sums = sumCents(
      [
        { a: "1.10", c: "EUR" },
        { a: 2, c: "GBP" },
        { a: "0.90", c: "EUR" },
      ],
      (i) => i.a,
      (i) => i.c,
    );
    expect([...sums]).toEqual([
      ["EUR", 200],
      ["GBP", 200],
    ]);
  });
});
