// The ledger's money rules, shared by the page and the stand-in hub: rounding units, sums, why time is
// not billed, extras on a quoted job, covered and idle time; with the money rules every area shares.
// Pure: no clock, no cache, no state.
import type { CardBilling, JobStep, Session } from "../../core/hub/records.ts";
import { formatMoney, type BoardLike } from "../../core/model/money.ts";
import { macOr } from "../../core/platform.ts";
import { formatSums, sumCents } from "./hundredths.ts";
import { blockerTexts, coveredTexts, notBilledTexts, type ApprovalState, type CoveredReason, type NotBilledReason } from "./texts.ts";

export * from "../../core/model/money.ts";
export * from "../../core/model/limits.ts";

/** The rounding units the user can pick, in minutes; 0 means exact minutes. */
export const roundingUnits = [0, 1, 5, 6, 10, 15, 30, 60] as const;

/** One money text per currency, in order of first appearance, joined by " + "; added in hundredths. */
export function sumByCurrency(sessions: readonly Pick<Session, "amount" | "currency">[], locale?: string): string {
  if (sessions.length === 0) return formatMoney(0, "GBP", locale);
  return formatSums(
    sumCents(
      sessions,
      (s) => s.amount,
      (s) => s.currency,
    ),
    locale,
  );
}

/** Why a session is not billed; the first rule that matches wins. */
export function notBilledReason(board: BoardLike | null | undefined, kind: string | null | undefined): NotBilledReason {
  const job = board?.job ?? null;
  if (kind === "travel" && job && !job.bill_travel) return "travel";
  if (board?.time_only) return "time_only";
  if (job && ((job.quote !== null && job.quote !== undefined) || job.prices_hidden)) return "quote";
  if (board?.prices_hidden) return "prices_hidden";
  return "no_customer";
}

export const notBilledText = (board: BoardLike | null | undefined, kind: string | null | undefined): string => notBilledTexts[notBilledReason(board, kind)];

/** An entry may become money unless the board's job says it is someone else's, or its prices are kept from the user. */
export function canConvertOnBoard(board: BoardLike | null | undefined): boolean {
  return board?.job?.yours !== false && !board?.prices_hidden;
}

// ---- Extras on a quoted job --------------------------------------------------------------------

const firstSet = (...values: (boolean | null | undefined)[]): boolean | null => {
  for (const v of values) if (v !== null && v !== undefined) return v;
  return null;
};

/** The approval state of an extra; the first rule that matches wins. */
export function extraState(billing: CardBilling, { finished, jobAsks }: { finished: boolean; jobAsks: boolean }): ApprovalState {
  if (billing.declined_at) return "turned_down";
  if (billing.approved_at) return "agreed";
  if (billing.untouched) return finished ? "not_needed" : "not_needed_yet";
  if (firstSet(billing.awaiting, billing.asks_ok, billing.needs_ok) ?? jobAsks) return "not_agreed";
  return "no_ok";
}

export type ApprovalAnswer = "turned_down" | "agreed" | "none";

export function approvalAnswer(billing: CardBilling): ApprovalAnswer {
  if (billing.declined_at) return "turned_down";
  if (billing.approved_at) return "agreed";
  return "none";
}

/** The body that records the chosen answer; a second tap on the current answer clears it. */
export function extraAnswerPatch(current: ApprovalAnswer, chosen: ApprovalAnswer): Record<string, boolean> | null {
  const outcome = chosen === current ? "none" : chosen;
  if (outcome === current) return null;
  if (outcome === "agreed") return { approved: true };
  if (outcome === "turned_down") return { declined: true };
  return current === "agreed" ? { approved: false } : { declined: false };
}

export function approvalRecordedBy(billing: CardBilling, userId: number | null | undefined): string | null {
  const by = billing.answered_by;
  if (!by || approvalAnswer(billing) === "none") return null;
  return by.id === userId ? "Recorded by you" : `Recorded by ${by.name}`;
}

export function needsApproval(billing: CardBilling, jobAsks: boolean): boolean {
  return firstSet(billing.asks_ok, billing.needs_ok) ?? jobAsks;
}

/** The body that makes an extra wait for the OK: follow the job when it asks by default. */
export function approvalPatch(jobAsks: boolean): { needs_ok: boolean | null } {
  return { needs_ok: jobAsks ? null : true };
}

const isExtra = (billing: CardBilling | null | undefined): billing is CardBilling => !!billing && billing.kind !== null && billing.kind !== undefined;

type StepLike = Pick<JobStep, "task_id" | "title" | "done" | "billing">;

function notStarted(step: StepLike): boolean {
  return isExtra(step.billing) && !step.done && !!step.billing.untouched && !step.billing.declined_at;
}

export function fixedPriceSummary(steps: readonly StepLike[]): { count: number; notStarted: string[]; ifDone: number | null } {
  const extras = steps.filter((s) => isExtra(s.billing));
  const waiting = extras.filter(notStarted);
  let ifDone: number | null = 0;
  for (const step of waiting) {
    if (step.billing?.kind !== "fixed") continue;
    const amount = step.billing.amount;
    if (amount === null || amount === undefined || ifDone === null) {
      ifDone = null;
      continue;
    }
    ifDone += amount;
  }
  return { count: extras.length, notStarted: waiting.map((s) => s.title), ifDone: ifDone === null ? null : Math.round(ifDone * 100) / 100 };
}

/** What keeps each extra off the invoice. */
export function invoiceBlockers(steps: readonly StepLike[], fixedOnInvoice: readonly string[], jobAsks: boolean): { title: string; why: string }[] {
  const blockers: { title: string; why: string }[] = [];
  for (const step of steps) {
    const billing = step.billing;
    if (!isExtra(billing)) continue;
    if (billing.invoiced_at || fixedOnInvoice.includes(step.task_id)) continue;
    let why: string | null = null;
    if (billing.declined_at) why = blockerTexts.declined;
    else if (notStarted(step)) why = blockerTexts.notStarted;
    else if (needsApproval(billing, jobAsks) && !billing.approved_at) why = blockerTexts.waiting;
    else if (billing.kind === "fixed" && !step.done) why = blockerTexts.notDone;
    if (why) blockers.push({ title: step.title, why });
  }
  return blockers;
}

/** Extras not yet invoiced that still wait for the customer's OK. */
export function unapprovedCards<S extends StepLike>(steps: readonly S[], jobAsks: boolean): S[] {
  return steps.filter((s) => isExtra(s.billing) && !s.billing.invoiced_at && extraState(s.billing, { finished: false, jobAsks }) === "not_agreed");
}

// ---- Covered time ------------------------------------------------------------------------------

const coveredOf = (session: Pick<Session, "covered">) => {
  const reason = session.covered?.reason;
  return reason && reason in coveredTexts ? coveredTexts[reason as CoveredReason] : null;
};

export function coveredLabel(session: Pick<Session, "covered">, locale?: string): string | null {
  const covered = session.covered;
  if (!covered) return null;
  const label = coveredOf(session)?.label ?? null;
  if (!label) return null;
  const at = covered.invoiced_at;
  if (at === null || at === undefined) return label;
  const date = new Date(typeof at === "string" && /^\d+$/.test(at) ? Number(at) : at);
  if (Number.isNaN(date.getTime())) return label;
  return `${label} · invoiced ${new Intl.DateTimeFormat(locale, { day: "numeric", month: "short" }).format(date)}`;
}

export function coveredExplanation(session: Pick<Session, "covered">): string | null {
  return coveredOf(session)?.explanation ?? null;
}

// ---- Idle time ---------------------------------------------------------------------------------

/** An "unbilled" session with idle time and no decision about it cannot be billed yet. */
export function needsIdleDecision(session: Pick<Session, "status" | "idle_seconds" | "idle_decision">): boolean {
  return session.status === "unbilled" && (session.idle_seconds ?? 0) > 0 && !session.idle_decision;
}

/**
 * The note about idle time once it is settled: "Mac idle <n> min" ("Computer idle" away from macOS),
 * with " · removed" or " · kept"
 * for money; nothing while the timer runs, while a decision waits, or without idle time.
 */
export function idleNote(session: Pick<Session, "status" | "idle_seconds" | "idle_decision">): string | null {
  if (!((session.idle_seconds ?? 0) > 0)) return null;
  if (session.status === "running" || session.status === "parked" || needsIdleDecision(session)) return null;
  const head = `${macOr("Mac", "Computer")} idle ${idleMinutes(session)} min`;
  if (session.status === "tracked" || !session.idle_decision) return head;
  return `${head} · ${session.idle_decision}`;
}

/** The idle minutes shown: at least 1. */
export function idleMinutes(session: Pick<Session, "idle_seconds">): number {
  return Math.max(1, Math.round((session.idle_seconds ?? 0) / 60));
}
