import { describe, expect, it } from "vitest";
import type { Board } from "../hub/records.ts";
import { billableAmount, billableMinutes, billingLinkOf, billingRate, formatMoney, receiptFigures, stopFigures } from "./money.ts";

describe("billableMinutes", () => {
  it.each([
    // Under a minute never bills, whatever the unit.
    ...[0, 1, 5, 6, 10, 15, 30, 60].map((unit): [number, number, number] => [59, unit, 0]),
    [0, 15, 0],
    [-30, 15, 0],
    [Number.NaN, 15, 0],
    // Exact minutes, halves up.
    [60, 0, 1],
    [89, 0, 1],
    [90, 0, 2],
    [149, 0, 2],
    [150, 0, 3],
    // Each unit just at, and one second past, a boundary.
    [60, 1, 1],
    [61, 1, 2],
    [120, 1, 2],
    [60, 5, 5],
    [300, 5, 5],
    [301, 5, 10],
    [60, 6, 6],
    [360, 6, 6],
    [361, 6, 12],
    [60, 10, 10],
    [600, 10, 10],
    [601, 10, 20],
    [60, 15, 15],
    [900, 15, 15],
    [901, 15, 30],
    [60, 30, 30],
    [1800, 30, 30],
    [1801, 30, 60],
    [60, 60, 60],
    [3600, 60, 60],
    [3601, 60, 120],
  ])("%d seconds with unit %d bill %d minutes", (seconds, unit, minutes) => {
    expect(billableMinutes(seconds, unit)).toBe(minutes);
  });
});

describe("billableAmount", () => {
  it.each([
    [7, 100, 11.67],
    [15, 60, 15],
    [90, 0, 0],
    [0, 60, 0],
    [60, 99.99, 99.99],
    // Doubles evaluated as m * p / 60 * 100: the hub stores these cents, so must the page. Each
    // row comes out differently when the arithmetic is reordered or done in exact decimals.
    [1, 8.1, 0.13],
    [1, 11.7, 0.19],
    [1, 5.1, 0.09],
    [1, 18.9, 0.32],
    [1, 3.3, 0.06],
    [1, 45.3, 0.76],
  ])("%d minutes at %d an hour amount to %d", (minutes, rate, amount) => {
    expect(billableAmount(minutes, rate)).toBe(amount);
  });
});

describe("receiptFigures", () => {
  it("bills only focus and overtime, in rounded seconds", () => {
    expect(receiptFigures({ focusMs: 1_499_600, overtimeMs: 400 }, 15, 60)).toEqual({
      focus_seconds: 1500,
      overtime_seconds: 0,
      billable_minutes: 30,
      amount: 30,
    });
    expect(receiptFigures({ focusMs: 50_000, overtimeMs: 9_000 }, 1, 60)).toMatchObject({ billable_minutes: 0, amount: 0 });
  });
});

describe("what a session bills at", () => {
  const user = { hourly_rate: 60, currency: "GBP", rounding_minutes: 15 };
  const running = { hourly_rate: null, currency: null };
  const link = (hourly_rate: number | null, currency: string | null) => ({ hourly_rate, currency });

  it.each([
    ["a running session on a board billing £90/h takes the link's rate", running, link(90, null), { hourly_rate: 90, currency: "GBP" }],
    ["the link's currency too", running, link(90, "EUR"), { hourly_rate: 90, currency: "EUR" }],
    ["a link without a rate leaves the user's rate", running, link(null, "USD"), { hourly_rate: 60, currency: "USD" }],
    ["no link: the user's rate and currency", running, null, { hourly_rate: 60, currency: "GBP" }],
    ["a stopped session keeps what it was stored with", { hourly_rate: 45, currency: "EUR" }, null, { hourly_rate: 45, currency: "EUR" }],
    ["a rate sent as decimal text", { hourly_rate: "72.5", currency: null }, null, { hourly_rate: 72.5, currency: "GBP" }],
    ["a rate of 0 is a rate", running, link(0, null), { hourly_rate: 0, currency: "GBP" }],
    ["a rate that is not a number falls through", { hourly_rate: "lots", currency: "" }, null, { hourly_rate: 60, currency: "GBP" }],
  ])("%s", (_name, session, given, expected) => {
    expect(billingRate(session, given, user)).toEqual(expected);
  });

  it("works the running money out as the stop will: 15 minutes on a £90/h board are £22.50", () => {
    const state = { focusMs: 15 * 60_000, overtimeMs: 0 };
    expect(stopFigures(state, running, link(90, null), user)).toEqual({
      focus_seconds: 900,
      overtime_seconds: 0,
      billable_minutes: 15,
      amount: 22.5,
      hourly_rate: 90,
      currency: "GBP",
    });
    // The same rounding as the receipt: one second past the unit bills the next one.
    expect(stopFigures({ focusMs: 901_000, overtimeMs: 0 }, running, link(90, null), user)).toMatchObject({ billable_minutes: 30, amount: 45 });
  });

  it.each([
    ["a board with a link", { link: { hourly_rate: 90 }, time_only: false }, true],
    ["a time-only board", { link: { hourly_rate: 90 }, time_only: true }, false],
    ["a board without a link", { link: null, time_only: false }, false],
    ["no board", undefined, false],
  ])("takes the link only of a board that bills: %s", (_name, board, has) => {
    expect(billingLinkOf(board as Board | undefined)).toBe(has ? (board as Board).link : null);
  });
});

describe("formatMoney", () => {
  it.each([
    [12.5, "GBP", "en-GB", "£12.50"],
    [12.5, "USD", "en-US", "$12.50"],
    [1234.5, "JPY", "en-US", "¥1,235"],
    [12.5, "EUR", "de-DE", "12,50\u00a0€"],
    ["7.1", "GBP", "en-GB", "£7.10"],
    [null, "GBP", "en-GB", "£0.00"],
  ])("writes %s %s in %s as %s", (amount, code, locale, text) => {
    expect(formatMoney(amount, code, locale)).toBe(text);
  });

  it.each([
    ["GB", "GB 12.50"],
    ["euro", "euro 12.50"],
    ["", "12.50"],
    [null, "12.50"],
  ])("falls back to the code and two decimals for %j", (code, text) => {
    expect(formatMoney(12.5, code, "en-GB")).toBe(text);
  });
});
