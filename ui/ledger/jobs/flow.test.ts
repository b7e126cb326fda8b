// Completing, invoicing and making jobs on a recording hub: what is sent, in what order, and what
// is never sent.
import { QueryClient } from "@tanstack/react-query";
import type { CardBilling, Job, JobInvoiceAnswer, JobStep } from "../../core/hub/records.ts";
import { agreeThenInvoice, completeJob, makeJob, type Asker, type JobHub } from "./flow.ts";

const step = (id: string, over: Partial<JobStep> = {}): JobStep => ({
  task_id: id,
  title: `Step ${id}`,
  done: true,
  running: false,
  extra: false,
  unpriced: false,
  billing: null,
  allotted_minutes: null,
  actual_seconds: 600,
  usual_seconds: null,
  value: null,
  area: null,
  ...over,
});

const baseJob = (over: Partial<Job> = {}): Job => ({
  name: "Bathroom",
  connection_id: "1",
  board_id: "b",
  currency: "GBP",
  quote: 500,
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
  steps: [step("a")],
  sections: [],
  totals: { effective_hourly_rate: 100, hourly_extras_value: 0, fixed_extras_value: 0 },
  compare: null,
  invoice: { pending: { quote: 500, fixed: [], hourly: 0 }, quote: null },
  ...over,
});

/** A hub that records every call and answers with the job, changed as the hub would. */
function recordingHub(start: Job, failOn: (call: [string, ...unknown[]]) => boolean = () => false) {
  const calls: [string, ...unknown[]][] = [];
  let job = start;
  const record = (call: [string, ...unknown[]]) => {
    calls.push(call);
    if (failOn(call)) throw new Error("The hub said no.");
  };
  const hub: JobHub = {
    updateJob: async (_c, _b, body) => {
      record(["updateJob", body]);
      job = { ...job, completed_at: body.completed ? 1 : null };
      return job;
    },
    setCardBilling: async (_c, _b, taskId, body) => {
      record(["setCardBilling", taskId, body]);
      job = {
        ...job,
        steps: job.steps.map((s) =>
          s.task_id !== taskId ? s : "kind" in body ? { ...s, unpriced: false } : { ...s, billing: { ...(s.billing as CardBilling), approved_at: 5 } },
        ),
      };
      return job;
    },
    invoiceJob: async () => {
      record(["invoiceJob"]);
      return { data: { lines: [{ ok: true, error: null }], sessions: [] }, job } as JobInvoiceAnswer;
    },
    makeJob: async (_c, _b, body) => {
      record(["makeJob", body]);
      return {};
    },
  };
  return { hub, calls };
}

const qc = () => new QueryClient();
const always =
  (answer: "confirm" | "other" | "cancel"): Asker =>
  async () =>
    answer;
const waitingExtra = (id: string) => step(id, { extra: true, billing: { kind: "hourly", needs_ok: true, approved_at: null, declined_at: null } });

describe("making a job", () => {
  it.each(["-1", "-5", "abc"])("refuses the quote %s before any call", async (text) => {
    const { hub, calls } = recordingHub(baseJob());
    expect(await makeJob(hub, { connection_id: "1", id: "b" }, text, true)).toEqual({ error: "A price, or empty for none." });
    expect(calls).toEqual([]);
  });

  it.each([
    ["a quote sends the switch", "250", false, { quote: 250, extras_need_ok: false }],
    ["no quote sends only the quote", "  ", true, { quote: null }],
  ])("%s", async (_name, text, ok, body) => {
    const { hub, calls } = recordingHub(baseJob());
    await makeJob(hub, { connection_id: "1", id: "b" }, text, ok);
    expect(calls).toEqual([["makeJob", body]]);
  });
});

describe("completing a job", () => {
  it.each([
    ["a board that does not bill", baseJob(), false],
    ["nothing pending", baseJob({ invoice: { pending: { quote: null, fixed: [], hourly: 0 }, quote: null } }), true],
  ])("on %s sends {completed: true} without asking", async (_name, job, bills) => {
    const { hub, calls } = recordingHub(job);
    const asked: string[] = [];
    const outcome = await completeJob(
      hub,
      qc(),
      job,
      bills,
      async (q) => (asked.push(q.title), "confirm"),
      () => {},
    );
    expect(outcome).toBe("completed");
    expect(calls).toEqual([["updateJob", { completed: true }]]);
    expect(asked).toEqual([]);
  });

  it("asks about invoicing and, on Just complete it, completes only", async () => {
    const { hub, calls } = recordingHub(baseJob());
    const asked: string[] = [];
    await completeJob(
      hub,
      qc(),
      baseJob(),
      true,
      async (q) => (asked.push(`${q.title} | ${q.confirmLabel} | ${q.other}`), "other"),
      () => {},
      "en-GB",
    );
    expect(asked).toEqual(["Invoice the job too? | Complete and invoice £500.00 | Just complete it"]);
    expect(calls).toEqual([["updateJob", { completed: true }]]);
  });

  it("keeps two unpriced cards in the quote one after another, then invoices", async () => {
    const job = baseJob({ steps: [step("a"), step("x", { extra: true, unpriced: true }), step("y", { extra: true, unpriced: true })] });
    const { hub, calls } = recordingHub(job);
    const outcome = await completeJob(hub, qc(), job, true, always("confirm"), () => {});
    expect(calls).toEqual([
      ["updateJob", { completed: true }],
      ["setCardBilling", "x", { kind: null }],
      ["setCardBilling", "y", { kind: null }],
      ["invoiceJob"],
    ]);
    expect(outcome).toMatchObject({ ok: true, message: "The job is on the invoice." });
  });

  it("stops at Price them first with the job complete and nothing invoiced", async () => {
    const job = baseJob({ steps: [step("x", { extra: true, unpriced: true })] });
    const { hub, calls } = recordingHub(job);
    let asks = 0;
    const outcome = await completeJob(
      hub,
      qc(),
      job,
      true,
      async () => (++asks === 1 ? "confirm" : "other"),
      () => {},
    );
    expect(outcome).toBe("stopped");
    expect(calls).toEqual([["updateJob", { completed: true }]]);
  });

  it("hands unagreed extras to Before you invoice instead of invoicing", async () => {
    const job = baseJob({ steps: [step("a"), waitingExtra("w")] });
    const { hub, calls } = recordingHub(job);
    const before: string[][] = [];
    expect(await completeJob(hub, qc(), job, true, always("confirm"), (ids) => before.push(ids))).toBe("before");
    expect(before).toEqual([["w"]]);
    expect(calls.map((c) => c[0])).toEqual(["updateJob"]);
  });
});

describe("Mark all agreed and invoice", () => {
  it("approves each in turn and invoices", async () => {
    const job = baseJob({ steps: [waitingExtra("v"), waitingExtra("w")] });
    const { hub, calls } = recordingHub(job);
    await agreeThenInvoice(hub, qc(), job, ["v", "w"]);
    expect(calls).toEqual([["setCardBilling", "v", { approved: true }], ["setCardBilling", "w", { approved: true }], ["invoiceJob"]]);
  });

  it("stops at the first failed approval, before invoicing", async () => {
    const job = baseJob({ steps: [waitingExtra("v"), waitingExtra("w"), waitingExtra("z")] });
    const { hub, calls } = recordingHub(job, (c) => c[0] === "setCardBilling" && c[1] === "w");
    await expect(agreeThenInvoice(hub, qc(), job, ["v", "w", "z"])).rejects.toThrow("The hub said no.");
    expect(calls.map((c) => c.slice(0, 2))).toEqual([
      ["setCardBilling", "v"],
      ["setCardBilling", "w"],
    ]);
  });

  it("reports the first failed line of the invoice", async () => {
    const job = baseJob();
    const { hub } = recordingHub(job);
    hub.invoiceJob = async () =>
      ({
        data: {
          lines: [
            { ok: true, error: null },
            { ok: false, error: "Stripe said no." },
          ],
          sessions: [],
        },
        job,
      }) as JobInvoiceAnswer;
    expect(await agreeThenInvoice(hub, qc(), job, [])).toMatchObject({ ok: false, message: "Stripe said no." });
    hub.invoiceJob = async () => ({ data: { lines: [], sessions: [{ ok: false, error: null }] }, job }) as unknown as JobInvoiceAnswer;
    expect(await agreeThenInvoice(hub, qc(), job, [])).toMatchObject({ ok: false, message: "Some of the job could not be invoiced." });
  });
});
