// Money rules shared by the page and the stand-in hub. Pure: no clock, no cache, no state.
import type { Board, BoardLink, CardBilling, JobStep, Session, UserSettings } from "../../core/hub/records.ts";
import { macOr } from "../../core/platform.ts";
import type { TimerState } from "../../core/hub/sessionTypes.ts";
import {
  blockerTexts, coveredTexts, notBilledTexts, type ApprovalState, type CoveredReason, type NotBilledReason,
} from "./texts.ts";

/** The rounding units the user can pick, in minutes; 0 means exact minutes. */
export const roundingUnits = [0, 1, 5, 6, 10, 15, 30, 60] as const;

/** The largest number of billable minutes one session may carry (a whole day). */
export const maxBillableMinutes = 1440;

/**
 * Whole billable minutes for worked seconds, rounded up to the unit (minutes); unit 0 means exact
 * minutes, halves up. Under a minute never bills, whatever the unit.
 */
export function billableMinutes(seconds: number, unit: number): number {
  if (!(seconds >= 60)) return 0;
  if (unit > 0) return Math.ceil(seconds / (unit * 60)) * unit;
  return Math.floor(seconds / 60 + 0.5);
}

/**
 * Minutes at an hourly rate, to the cent, halves up. The order of the arithmetic is part of the
 * rule: the hub evaluates `m * p / 60 * 100` on doubles, and the page must show the same cents.
 */
export function billableAmount(minutes: number, rate: number): number {
  const cents = Math.round(((minutes * rate) / 60) * 100);
  return cents / 100;
}

export interface ReceiptFigures {
  focus_seconds: number;
  overtime_seconds: number;
  billable_minutes: number;
  amount: number;
}

/** The stored figures of a stop, worked out from the fold: only focus and overtime bill. */
export function receiptFigures(state: Pick<TimerState, "focusMs" | "overtimeMs">, unit: number, rate: number): ReceiptFigures {
  const focus = Math.round(state.focusMs / 1000);
  const overtime = Math.round(state.overtimeMs / 1000);
  const minutes = billableMinutes(focus + overtime, unit);
  return { focus_seconds: focus, overtime_seconds: overtime, billable_minutes: minutes, amount: billableAmount(minutes, rate) };
}

/** The rate and currency money is worked out at. */
export interface BillingRate {
  hourly_rate: number;
  currency: string;
}

const rateNumber = (value: unknown): number | null => {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? n : null;
};

const currencyCode = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/**
 * What a session bills at: the rate and currency of its board's billing link, else those the
 * session already carries (a stopped one keeps what it was stored with), else the user's own.
 * `link` is the link of a board that bills, and nothing otherwise.
 */
export function billingRate(
  session: Pick<Session, "hourly_rate" | "currency">,
  link: Pick<BoardLink, "hourly_rate" | "currency"> | null | undefined,
  settings: Pick<UserSettings, "hourly_rate" | "currency">,
): BillingRate {
  return {
    hourly_rate: rateNumber(link?.hourly_rate) ?? rateNumber(session.hourly_rate) ?? rateNumber(settings.hourly_rate) ?? 0,
    currency: currencyCode(link?.currency) ?? currencyCode(session.currency) ?? settings.currency,
  };
}

/**
 * The figures a stop at the fold's moment stores: focus and overtime, billable minutes by the user's
 * rounding unit and the amount at the session's billing rate. The running figures and the receipt
 * shown before the hub answers both come from here, so they agree with each other and with the hub.
 */
export function stopFigures(
  state: Pick<TimerState, "focusMs" | "overtimeMs">,
  session: Pick<Session, "hourly_rate" | "currency">,
  link: Pick<BoardLink, "hourly_rate" | "currency"> | null | undefined,
  settings: Pick<UserSettings, "rounding_minutes" | "hourly_rate" | "currency">,
): ReceiptFigures & BillingRate {
  const rate = billingRate(session, link, settings);
  return { ...receiptFigures(state, settings.rounding_minutes, rate.hourly_rate), ...rate };
}

/** A money value from the wire (number or decimal text); anything else is 0. */
export function moneyValue(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

/**
 * An amount in the locale's currency format. A code the formatter refuses (malformed or missing)
 * gives the code, a blank and the amount with two decimals; this never throws.
 */
export function formatMoney(amount: number | string | null | undefined, currency: string | null | undefined, locale?: string): string {
  const value = moneyValue(amount);
  try {
    if (typeof currency !== "string" || currency === "") throw new RangeError("no currency");
    return new Intl.NumberFormat(locale, { style: "currency", currency }).format(value);
  } catch {
    return `${currency ?? ""} ${value.toFixed(2)}`.trimStart();
  }
}

/** One money text per currency, in order of first appearance, joined by " + ". */
export function sumByCurrency(
  sessions: readonly Pick<Session, "amount" | "currency">[],
  locale?: string,
): string {
  if (sessions.length === 0) return formatMoney(0, "GBP", locale);
  const sums = new Map<string, number>();
  for (const s of sessions) {
    const code = s.currency ?? "";
    sums.set(code, (sums.get(code) ?? 0) + moneyValue(s.amount));
  }
  return [...sums].map(([code, sum]) => formatMoney(Math.round(sum * 100) / 100, code, locale)).join(" + ");
}

type BoardLike = Pick<Board, "link" | "time_only"> & { job?: Board["job"]; prices_hidden?: boolean };

/** A board bills when it exists, has a billing link and is not time only. */
export function isBillableBoard(board: BoardLike | null | undefined): boolean {
  return !!board && !!board.link && !board.time_only;
}

/** The billing link of a board that bills (a link and not time only), else nothing. */
export const billingLinkOf = (board: (BoardLike & Pick<Board, "link">) | null | undefined): BoardLink | null =>
  isBillableBoard(board) ? board!.link : null;

type SessionBoardRef = Pick<Session, "connection_id" | "board_id"> & { billing?: unknown };
type BoardRef = BoardLike & Pick<Board, "connection_id" | "id">;

/** The session's board in a list: same connection and board id. */
export function boardOfSession<B extends Pick<Board, "connection_id" | "id">>(
  session: Pick<Session, "connection_id" | "board_id">,
  boards: readonly B[],
): B | undefined {
  return boards.find((b) => String(b.connection_id) === String(session.connection_id) && b.id === session.board_id);
}

/**
 * Whether a stop makes the session "unbilled": by its board in the list; with no list at hand, by
 * whether the session carries billing; a list that lacks the board means it does not bill.
 */
export function sessionBillsOn(session: SessionBoardRef, boards: readonly BoardRef[] | null | undefined): boolean {
  if (!boards) return !!session.billing;
  return isBillableBoard(boardOfSession(session, boards));
}

/** Why a session is not billed; the first rule that matches wins. */
export function notBilledReason(board: BoardLike | null | undefined, kind: string | null | undefined): NotBilledReason {
  const job = board?.job ?? null;
  if (kind === "travel" && job && !job.bill_travel) return "travel";
  if (board?.time_only) return "time_only";
  if (job && (job.quote !== null && job.quote !== undefined || job.prices_hidden)) return "quote";
  if (board?.prices_hidden) return "prices_hidden";
  return "no_customer";
}

export const notBilledText = (board: BoardLike | null | undefined, kind: string | null | undefined): string =>
  notBilledTexts[notBilledReason(board, kind)];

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
export function invoiceBlockers(
  steps: readonly StepLike[],
  fixedOnInvoice: readonly string[],
  jobAsks: boolean,
): { title: string; why: string }[] {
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
  return steps.filter(
    (s) => isExtra(s.billing) && !s.billing.invoiced_at && extraState(s.billing, { finished: false, jobAsks }) === "not_agreed",
  );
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

