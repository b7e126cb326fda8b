import { describe, expect, it } from "vitest";
import type { Board, CardBilling, JobStep } from "../../core/hub/records.ts";
import {
  approvalAnswer,
  approvalPatch,
  approvalRecordedBy,
  canConvertOnBoard,
  coveredExplanation,
  coveredLabel,
  extraAnswerPatch,
  extraState,
  fixedPriceSummary,
  idleMinutes,
  invoiceBlockers,
  isBillableBoard,
  needsApproval,
  needsIdleDecision,
  notBilledReason,
  sessionBillsOn,
  sumByCurrency,
  unapprovedCards,
} from "./billing.ts";
import { extrasNotAgreedText } from "./texts.ts";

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

  it("adds in hundredths, each amount to the cent first, as the hub's stats do", () => {
    const halves = [
      { amount: "0.005", currency: "GBP" },
      { amount: "0.005", currency: "GBP" },
    ];
    expect(sumByCurrency(halves, "en-GB")).toBe("£0.02");
    expect(
      sumByCurrency(
        Array.from({ length: 10_000 }, () => ({ amount: 0.1, currency: "EUR" })),
        "en-GB",
      ),
    ).toBe("€1,000.00");
  });

  it("writes zero pounds for no sessions", () => {
    expect(sumByCurrency([], "en-GB")).toBe("£0.00");
  });
});

const link = {
  billing_connection_id: "9",
  client_id: 1,
  client_name: "Acme",
  hourly_rate: null,
  currency: null,
  invoice_mode: "append" as const,
  line_breakdown: true,
};
const job = (over: Partial<NonNullable<Board["job"]>> = {}): NonNullable<Board["job"]> => ({
  chained: false,
  quote: null,
  prices_hidden: false,
  extras_need_ok: false,
  completed_at: null,
  bill_travel: false,
  yours: true,
  ...over,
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
    expect(extrasNotAgreedText(["Paint", "Tiles"])).toBe("2 extras aren’t marked agreed: Paint, Tiles. Mark them agreed, or leave them off this invoice?");
  });
});

describe("covered time and idle time", () => {
  it("labels covered time with its invoice date", () => {
    const at = Date.UTC(2026, 2, 14, 12);
    expect(coveredLabel({ covered: { reason: "fixed", invoiced_at: at } }, "en-GB")).toBe("Fixed extra · invoiced 14 Mar");
    expect(coveredLabel({ covered: { reason: "quote", invoiced_at: null } })).toBe("In the quote");
    expect(coveredLabel({ covered: null })).toBeNull();
    expect(coveredExplanation({ covered: { reason: "other", invoiced_at: null } })).toBeNull();
    expect(coveredExplanation({ covered: { reason: "declined", invoiced_at: null } })).toBe("The customer turned this extra down, so its time isn’t billed.");
  });

  it.each([
    [{ status: "unbilled", idle_seconds: 400, idle_decision: null }, true],
    [{ status: "unbilled", idle_seconds: 400, idle_decision: "kept" }, false],
    [{ status: "unbilled", idle_seconds: 0, idle_decision: null }, false],
    [{ status: "tracked", idle_seconds: 400, idle_decision: null }, false],
  ] as const)("%j waits for an idle decision: %s", (session, waits) => {
    expect(needsIdleDecision(session)).toBe(waits);
  });

  it.each([
    [0, 1],
    [20, 1],
    [89, 1],
    [90, 2],
    [630, 11],
  ])("%d idle seconds show %d minutes", (seconds, minutes) => {
    expect(idleMinutes({ idle_seconds: seconds })).toBe(minutes);
  });
});
