import type { CardBilling, Job, JobStep } from "../../core/hub/records.ts";
import { jobFigures, pendingText } from "./jobs.ts";

const step = (title: string, over: Partial<JobStep> = {}): JobStep => ({
  task_id: title,
  title,
  done: false,
  running: false,
  extra: false,
  unpriced: false,
  billing: null,
  allotted_minutes: null,
  actual_seconds: 0,
  usual_seconds: null,
  value: null,
  area: null,
  ...over,
});
const extra = (title: string, billing: Partial<CardBilling>, over: Partial<JobStep> = {}) =>
  step(title, { extra: true, billing: { kind: "fixed", ...billing } as CardBilling, ...over });

const job = (steps: JobStep[], over: Partial<Job> = {}): Job => ({
  name: "Bathroom",
  connection_id: "1",
  board_id: "2",
  currency: "GBP",
  quote: 600,
  prices_hidden: false,
  chained: false,
  extras_need_ok: true,
  bill_travel: false,
  yours: true,
  completed_at: null,
  preset_id: null,
  preset_name: null,
  next_task_id: null,
  note: null,
  ends_on: null,
  steps,
  sections: [],
  totals: { actual_seconds: 3600, effective_hourly_rate: 600, hourly_extras_value: 30, fixed_extras_value: 80, awaiting_ok: 0 },
  compare: null,
  invoice: { pending: null, quote: null },
  ...over,
});

const done = (t: string) => step(t, { done: true });

describe("jobFigures", () => {
  it.each<[string, Job, Partial<ReturnType<typeof jobFigures>>]>([
    [
      "a complete job does not count an extra nobody started",
      job([done("a"), done("b"), done("c"), extra("d", { untouched: true, amount: 50 })], { completed_at: 1 }),
      { done: 3, counted: 3, notStartedText: "1 not needed" },
    ],
    [
      "an open job counts every step and prices what is not started",
      job([done("a"), extra("d", { untouched: true, amount: 50 })]),
      { done: 1, counted: 2, notStartedText: "1 not started (£50.00 if done)" },
    ],
    [
      "a turned-down extra is not counted once complete",
      job([done("a"), extra("d", { declined_at: 5 }, { actual_seconds: 60 })], { completed_at: 1 }),
      { counted: 1, notStartedText: null },
    ],
    [
      "no \u201cif done\u201d when a fixed extra not started has no price",
      job([extra("d", { untouched: true, amount: 50 }), extra("e", { untouched: true, amount: null })]),
      { notStartedText: "2 not started" },
    ],
    ["hidden prices say nothing of money", job([extra("d", { untouched: true, amount: 50 })], { prices_hidden: true }), { notStartedText: "1 not started" }],
    ["the rate is money per hour", job([]), { rateText: "£600.00/h", extrasValue: 110 }],
    [
      "no rate before any time",
      job([], { totals: { effective_hourly_rate: null, hourly_extras_value: 0, fixed_extras_value: 0 } }),
      { rateText: null, extrasValue: 0 },
    ],
  ])("%s", (_name, input, expected) => {
    expect(jobFigures(input, "en-GB")).toMatchObject(expected);
  });

  it.each([
    [
      "quote, one extra and hourly time",
      { quote: 600, fixed: [{ task_id: "d", amount: 80 }], hourly: 45 },
      "Quote £600.00 · 1 extra £80.00 · hourly time £45.00",
      725,
    ],
    [
      "two extras summed",
      {
        quote: null,
        fixed: [
          { task_id: "d", amount: 80 },
          { task_id: "e", amount: 20 },
        ],
        hourly: 0,
      },
      "2 extras £100.00",
      100,
    ],
    ["nothing pending", { quote: null, fixed: [], hourly: 0 }, "", 0],
  ])("the pending invoice: %s", (_name, pending, text, amount) => {
    expect(pendingText(pending, "GBP", "en-GB")).toBe(text);
    expect(jobFigures(job([], { invoice: { pending, quote: null } }), "en-GB").pendingAmount).toBe(amount);
  });
});
