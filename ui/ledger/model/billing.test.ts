import { describe, expect, it } from "vitest";
import type { Board, CardBilling, JobStep } from "../../core/hub/records.ts";
import {
  approvalAnswer, approvalPatch, approvalRecordedBy, billableAmount, billableMinutes, billingLinkOf, billingRate, canConvertOnBoard, coveredExplanation,
  coveredLabel, extraAnswerPatch, extraState, fixedPriceSummary, formatMoney, idleMinutes, invoiceBlockers, isBillableBoard,
  needsApproval, needsIdleDecision, notBilledReason, receiptFigures, sessionBillsOn, stopFigures, sumByCurrency, unapprovedCards,
} from "./billing.ts";
import { extrasNotAgreedText } from "./texts.ts";

describe("billableMinutes", () => {
  it.each([
    // Under a minute never bills, whatever the unit.
    ...[0, 1, 5, 6, 10, 15, 30, 60].map((unit): [number, number, number] => [59, unit, 0]),
    [0, 15, 0], [-30, 15, 0], [Number.NaN, 15, 0],
    // Exact minutes, halves up.
    [60, 0, 1], [89, 0, 1], [90, 0, 2], [149, 0, 2], [150, 0, 3],
    // Each unit just at, and one second past, a boundary.
    [60, 1, 1], [61, 1, 2], [120, 1, 2],
    [60, 5, 5], [300, 5, 5], [301, 5, 10],
    [60, 6, 6], [360, 6, 6], [361, 6, 12],
    [60, 10, 10], [600, 10, 10], [601, 10, 20],
    [60, 15, 15], [900, 15, 15], [901, 15, 30],
    [60, 30, 30], [1800, 30, 30], [1801, 30, 60],
    [60, 60, 60], [3600, 60, 60], [3601, 60, 120],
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
      focus_seconds: 1500, overtime_seconds: 0, billable_minutes: 30, amount: 30,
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
      focus_seconds: 900, overtime_seconds: 0, billable_minutes: 15, amount: 22.5, hourly_rate: 90, currency: "GBP",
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

describe("sumByCurrency", () => {
  it("sums per currency in order of first appearance", () => {
    const sessions = [
      { amount: 10.1, currency: "EUR" },
      { amount: "5", currency: "GBP" },
      { amount: 0.2, currency: "EUR" },
      { amount: null, currency: "GBP" },
    ];
    expect(sumByCurrency(sessions, "en-GB")).toBe("€10.30 + £5.00");
  });

  it("writes zero pounds for no sessions", () => {
    expect(sumByCurrency([], "en-GB")).toBe("£0.00");
  });
});

const link = { billing_connection_id: "9", client_id: 1, client_name: "Acme", hourly_rate: null, currency: null, invoice_mode: "append" as const, line_breakdown: true };
const job = (over: Partial<NonNullable<Board["job"]>> = {}): NonNullable<Board["job"]> => ({
  chained: false, quote: null, prices_hidden: false, extras_need_ok: false, completed_at: null, bill_travel: false, yours: true, ...over,
});
const board = (over: Partial<Board> = {}) => ({ connection_id: "1", id: "b1", link: null, time_only: false, job: null, ...over }) as Board;

describe("board billing checks", () => {
  it.each([
    ["no board", undefined, false],
    ["a board without a link", board(), false],
    ["a linked board", board({ link }), true],
    ["a linked time-only board", board({ link, time_only: true }), false],
  ])("%s bills: %s", (_, b, bills) => {
    expect(isBillableBoard(b)).toBe(bills);
  });

  it.each([
    ["travel on a job that does not bill travel, even time only", board({ time_only: true, job: job() }), "travel", "travel"],
    ["travel on a job that bills travel", board({ job: job({ bill_travel: true }) }), "travel", "no_customer"],
    ["travel without a job", board({ time_only: true }), "travel", "time_only"],
    ["a time-only board", board({ time_only: true, job: job({ quote: 100 }) }), null, "time_only"],
    ["a quoted job", board({ job: job({ quote: 500 }) }), null, "quote"],
    ["a job with hidden prices", board({ job: job({ prices_hidden: true }) }), null, "quote"],
    ["a board whose prices are kept from the reader", board({ prices_hidden: true }), null, "prices_hidden"],
    ["a time-only board whose prices are kept from the reader", board({ prices_hidden: true, time_only: true }), null, "time_only"],
    ["an unlinked board", board(), null, "no_customer"],
    ["no board", null, null, "no_customer"],
  ])("%s: %s", (_, b, kind, reason) => {
    expect(notBilledReason(b, kind)).toBe(reason);
  });

  it.each([
    [null, true],
    [board(), true],
    [board({ job: job({ yours: true }) }), true],
    [board({ job: job({ yours: false }) }), false],
    [board({ prices_hidden: true }), false],
  ])("converting on %j is allowed: %s", (b, allowed) => {
    expect(canConvertOnBoard(b)).toBe(allowed);
  });
});

describe("session billing check", () => {
  const session = { connection_id: 1, board_id: "b1", billing: { client_name: "Acme" } };
  it.each([
    ["its board in the list bills", [board({ link })], { ...session, billing: null }, true],
    ["its board in the list is time only", [board({ link, time_only: true })], session, false],
    ["its board is missing from a loaded list, though it carries billing", [board({ id: "other", link })], session, false],
    ["no list is at hand and it carries billing", undefined, session, true],
    ["no list is at hand and it carries none", undefined, { ...session, billing: null }, false],
  ])("%s: %s", (_, boards, s, bills) => {
    expect(sessionBillsOn(s, boards)).toBe(bills);
  });
});

const extra = (over: Partial<CardBilling> = {}): CardBilling => ({ kind: "hourly", ...over });

describe("extras on a quoted job", () => {
  it.each([
    ["declined wins over approved", extra({ declined_at: 1, approved_at: 2 }), false, false, "turned_down"],
    ["approved", extra({ approved_at: 2, untouched: true }), false, false, "agreed"],
    ["untouched while the job runs, even when the job asks", extra({ untouched: true }), false, true, "not_needed_yet"],
    ["untouched on a finished job", extra({ untouched: true }), true, true, "not_needed"],
    ["the job asks", extra(), false, true, "not_agreed"],
    ["the card's own no overrides the job", extra({ needs_ok: false }), false, true, "no_ok"],
    ["the hub says it awaits", extra({ awaiting: true, needs_ok: false }), false, false, "not_agreed"],
    ["nothing asks", extra(), false, false, "no_ok"],
  ])("%s", (_, billing, finished, jobAsks, state) => {
    expect(extraState(billing, { finished, jobAsks })).toBe(state);
  });

  it.each([
    ["agreed", "agreed", { approved: false }],
    ["none", "agreed", { approved: true }],
    ["agreed", "turned_down", { declined: true }],
    ["turned_down", "turned_down", { declined: false }],
    ["turned_down", "none", { declined: false }],
    ["none", "none", null],
  ] as const)("from %s, choosing %s sends %j", (current, chosen, body) => {
    expect(extraAnswerPatch(current, chosen)).toEqual(body);
  });

  it("names who recorded the answer", () => {
    const by = { id: 4, name: "Ana" };
    expect(approvalRecordedBy(extra({ approved_at: 1, answered_by: by }), 4)).toBe("Recorded by you");
    expect(approvalRecordedBy(extra({ declined_at: 1, answered_by: by }), 5)).toBe("Recorded by Ana");
    expect(approvalRecordedBy(extra({ answered_by: by }), 4)).toBeNull();
    expect(approvalAnswer(extra({ approved_at: 1 }))).toBe("agreed");
  });

  it("asks for the OK by the card first, then the job", () => {
    expect(needsApproval(extra({ asks_ok: false, needs_ok: true }), true)).toBe(false);
    expect(needsApproval(extra({ needs_ok: true }), false)).toBe(true);
    expect(needsApproval(extra(), true)).toBe(true);
    expect(approvalPatch(true)).toEqual({ needs_ok: null });
    expect(approvalPatch(false)).toEqual({ needs_ok: true });
  });

  const step = (task_id: string, over: Partial<JobStep> = {}, billing: CardBilling | null = extra()) =>
    ({ task_id, title: `Card ${task_id}`, done: false, billing, ...over }) as JobStep;

  it("sums the fixed extras nobody has started", () => {
    const steps = [
      step("1", {}, null),
      step("2", {}, extra({ kind: "fixed", amount: 40.1, untouched: true })),
      step("3", {}, extra({ kind: "fixed", amount: 10.2, untouched: true })),
      step("4", {}, extra({ untouched: true })),
      step("5", { done: true }, extra({ kind: "fixed", amount: 99, untouched: true })),
    ];
    expect(fixedPriceSummary(steps)).toEqual({ count: 4, notStarted: ["Card 2", "Card 3", "Card 4"], ifDone: 50.3 });
    expect(fixedPriceSummary([...steps, step("6", {}, extra({ kind: "fixed", untouched: true }))]).ifDone).toBeNull();
    expect(fixedPriceSummary([step("1", {}, null)])).toEqual({ count: 0, notStarted: [], ifDone: 0 });
  });

  it("lists what keeps each extra off the invoice", () => {
    const steps = [
      step("1", {}, null),
      step("2", {}, extra({ declined_at: 1, untouched: true })),
      step("3", {}, extra({ untouched: true })),
      step("4", {}, extra({ needs_ok: true })),
      step("5", {}, extra({ kind: "fixed", amount: 5 })),
      step("6", { done: true }, extra({ kind: "fixed", amount: 5 })),
      step("7", {}, extra({ kind: "fixed", invoiced_at: 3 })),
      step("8", {}, extra({ kind: "fixed" })),
      step("9", {}, extra({ needs_ok: true, approved_at: 2 })),
    ];
    expect(invoiceBlockers(steps, ["8"], false)).toEqual([
      { title: "Card 2", why: "turned down" },
      { title: "Card 3", why: "not started" },
      { title: "Card 4", why: "waiting for the customer’s OK" },
      { title: "Card 5", why: "not done yet" },
    ]);
    expect(unapprovedCards(steps, false).map((s) => s.task_id)).toEqual(["4"]);
    expect(unapprovedCards(steps, true).map((s) => s.task_id)).toEqual(["4", "5", "6", "8"]);
  });

  it("asks before invoicing extras not agreed", () => {
    expect(extrasNotAgreedText(["Paint"])).toBe("1 extra isn’t marked agreed: Paint. Mark it agreed, or leave it off this invoice?");
    expect(extrasNotAgreedText(["Paint", "Tiles"])).toBe(
      "2 extras aren’t marked agreed: Paint, Tiles. Mark them agreed, or leave them off this invoice?",
    );
  });
});

describe("covered time and idle time", () => {
  it("labels covered time with its invoice date", () => {
    const at = Date.UTC(2026, 2, 14, 12);
    expect(coveredLabel({ covered: { reason: "fixed", invoiced_at: at } }, "en-GB")).toBe("Fixed extra · invoiced 14 Mar");
    expect(coveredLabel({ covered: { reason: "quote", invoiced_at: null } })).toBe("In the quote");
    expect(coveredLabel({ covered: null })).toBeNull();
    expect(coveredExplanation({ covered: { reason: "other", invoiced_at: null } })).toBeNull();
    expect(coveredExplanation({ covered: { reason: "declined", invoiced_at: null } })).toBe(
      "The customer turned this extra down, so its time isn’t billed.",
    );
  });

  it.each([
    [{ status: "unbilled", idle_seconds: 400, idle_decision: null }, true],
    [{ status: "unbilled", idle_seconds: 400, idle_decision: "kept" }, false],
    [{ status: "unbilled", idle_seconds: 0, idle_decision: null }, false],
    [{ status: "tracked", idle_seconds: 400, idle_decision: null }, false],
  ] as const)("%j waits for an idle decision: %s", (session, waits) => {
    expect(needsIdleDecision(session)).toBe(waits);
  });

  it.each([[0, 1], [20, 1], [89, 1], [90, 2], [630, 11]])("%d idle seconds show %d minutes", (seconds, minutes) => {
    expect(idleMinutes({ idle_seconds: seconds })).toBe(minutes);
  });
});
