// What a job's strip and summary say about it, worked out from the hub's `Job`: steps done against
// steps counted, the extras' value, the pending invoice, the rate and the extras not started.
import type { Job, JobStep } from "../../core/hub/records.ts";
import { fixedPriceSummary, formatMoney } from "./billing.ts";

export type PendingInvoice = { quote: number | null; fixed: { task_id: string; amount: number }[]; hourly: number };

export type JobInvoice = { pending: PendingInvoice | null; quote: { amount: number; at: number } | null };

export type JobTotals = {
  actual_seconds: number;
  allotted_minutes: number;
  over_seconds: number;
  effective_hourly_rate: number | null;
  value: number | null;
  awaiting_ok: number;
  hourly_extras_value: number;
  fixed_extras_value: number;
  travel_seconds: number;
  extras_seconds: number;
  elapsed_seconds: number;
  interrupted_seconds: number;
  break_seconds: number;
};

export type JobFigures = {
  done: number;
  counted: number;
  extras: number;
  extrasValue: number;
  pendingAmount: number;
  pendingText: string;
  rateText: string | null;
  notStartedText: string | null;
};

export const totalsOf = (job: Pick<Job, "totals">): JobTotals => job.totals as unknown as JobTotals;
export const invoiceOf = (job: Pick<Job, "invoice">): JobInvoice => (job.invoice ?? { pending: null, quote: null }) as JobInvoice;

/** An extra the finished job went on without: never started, or turned down, and not done. */
export function neverNeeded(step: Pick<JobStep, "done" | "billing">): boolean {
  return !step.done && !!step.billing && (!!step.billing.untouched || !!step.billing.declined_at);
}

const money = (amount: number, currency: string, locale?: string) => formatMoney(amount, currency, locale);

export function pendingAmount(pending: PendingInvoice | null): number {
  if (!pending) return 0;
  const fixed = pending.fixed.reduce((n, f) => n + f.amount, 0);
  return Math.round(((pending.quote ?? 0) + fixed + pending.hourly) * 100) / 100;
}

export function pendingText(pending: PendingInvoice | null, currency: string, locale?: string): string {
  if (!pending) return "";
  const parts: string[] = [];
  if (pending.quote !== null) parts.push(`Quote ${money(pending.quote, currency, locale)}`);
  if (pending.fixed.length > 0) {
    const sum = pending.fixed.reduce((n, f) => n + f.amount, 0);
    parts.push(`${pending.fixed.length === 1 ? "1 extra" : `${pending.fixed.length} extras`} ${money(sum, currency, locale)}`);
  }
  if (pending.hourly > 0) parts.push(`hourly time ${money(pending.hourly, currency, locale)}`);
  return parts.join(" · ");
}

export function jobFigures(job: Job, locale?: string): JobFigures {
  const complete = job.completed_at !== null;
  const totals = totalsOf(job);
  const counted = complete ? job.steps.filter((s) => !neverNeeded(s)) : job.steps;
  const pending = invoiceOf(job).pending;
  const summary = fixedPriceSummary(job.steps);
  let notStartedText: string | null = null;
  const n = summary.notStarted.length;
  if (n > 0) {
    notStartedText = complete ? `${n} not needed` : `${n} not started`;
    if (!complete && !job.prices_hidden && summary.ifDone !== null && summary.ifDone > 0) {
      notStartedText += ` (${money(summary.ifDone, job.currency, locale)} if done)`;
    }
  }
  return {
    done: job.steps.filter((s) => s.done).length,
    counted: counted.length,
    extras: summary.count,
    extrasValue: Math.round(((totals.hourly_extras_value ?? 0) + (totals.fixed_extras_value ?? 0)) * 100) / 100,
    pendingAmount: pendingAmount(pending),
    pendingText: pendingText(pending, job.currency, locale),
    rateText:
      totals.effective_hourly_rate === null || totals.effective_hourly_rate === undefined
        ? null
        : `${money(totals.effective_hourly_rate, job.currency, locale)}/h`,
    notStartedText,
  };
}
