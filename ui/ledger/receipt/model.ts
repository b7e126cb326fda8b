// The receipt's rules, without React: minutes typed, when "Bill now" may run, a run's lines and
// their states, the billable lines of a run, its info text and totals.
import type { Board, Session } from "../../core/hub/records.ts";
import { billableAmount, isBillableBoard, maxBillableMinutes, moneyValue, needsIdleDecision, notBilledReason } from "../model/billing.ts";
import { formatSums, sumCents } from "../model/hundredths.ts";
import { notBilledTexts, type NotBilledReason } from "../model/texts.ts";
import { receiptTexts } from "../texts.ts";

/**
 * The minutes of a minutes field: the number rounded, 0 when blank or not a number, never below 0
 * and never above a day (the hub refuses more).
 */

/** How a receipt is left: its sessions kept (billed or for later), or all discarded. */
export type LeaveKind = "kept" | "discarded";
export function parseMinutes(text: string | number | null | undefined): number {
  const n = typeof text === "number" ? text : typeof text === "string" && text.trim() !== "" ? Number(text) : NaN;
  if (!Number.isFinite(n)) return 0;
  return Math.min(maxBillableMinutes, Math.max(0, Math.round(n)));
}

/** A minutes text above a day is shown as a day, the most that is sent; anything else stays as typed. */
export function capMinutesText(text: string): string {
  const n = Number(text);
  return text.trim() !== "" && Number.isFinite(n) && n > maxBillableMinutes ? String(maxBillableMinutes) : text;
}

export const rateOf = (session: Pick<Session, "hourly_rate">): number => moneyValue(session.hourly_rate);

/** Shown as time, not money: kept as time, or on a board whose prices are kept from the user. */
export const isTimeOnly = (s: Pick<Session, "status" | "prices_hidden">): boolean => s.status === "tracked" || s.prices_hidden === true;

/**
 * What a receipt line's edits change, as a body for `updateSession`, or null when nothing changes:
 * the note (trimmed, when not blank and not the line's description) and, for money, the minutes
 * (when they differ from the line's). A text left undefined was not touched.
 */
export function editBody(
  line: Pick<Session, "description" | "billable_minutes" | "status" | "prices_hidden">,
  note: string | undefined,
  minutes: string | undefined,
): Record<string, unknown> | null {
  const body: Record<string, unknown> = {};
  const trimmed = note?.trim() ?? "";
  if (trimmed !== "" && trimmed !== (line.description ?? "")) body.description = trimmed;
  if (!isTimeOnly(line) && minutes !== undefined) {
    const m = parseMinutes(minutes);
    if (m !== line.billable_minutes) body.billable_minutes = m;
  }
  return Object.keys(body).length > 0 ? body : null;
}

/** Whether "Bill now" may run for a money session. */
export function canBillNow(input: {
  session: Pick<Session, "billing" | "status" | "idle_seconds" | "idle_decision">;
  pending: boolean;
  busy: boolean;
  minutes: number;
}): boolean {
  const { session, pending, busy, minutes } = input;
  return !pending && !busy && !!session.billing && !needsIdleDecision(session) && minutes > 0;
}

/**
 * Why a time-only session is not billed. A session on a board that bills (or that carries billing)
 * was taken out of billing by the user: it is time only, not a board without a customer.
 */
export function receiptNotBilledReason(board: Board | null | undefined, session: Pick<Session, "kind" | "billing" | "prices_hidden">): NotBilledReason {
  if (session.prices_hidden && !board?.job) return "prices_hidden";
  const reason = notBilledReason(board, session.kind);
  if (reason === "no_customer" && (isBillableBoard(board) || (!board && !!session.billing))) return "time_only";
  return reason;
}

// ---- Durations ---------------------------------------------------------------------------------

const two = (n: number) => (n < 10 ? `0${n}` : String(n));

/** A length for a figure row: "MM:SS", or "H:MM:SS" for every row once any reaches an hour. */
export function clockText(seconds: number, long: boolean): string {
  const total = Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (long || h > 0) return `${h}:${two(m)}:${two(s)}`;
  return `${two(m)}:${two(s)}`;
}

// ---- A run's lines -----------------------------------------------------------------------------

export type LineOutcome = "billed" | "discarded";
export type LineState = LineOutcome | "open";

export interface RunLocal {
  outcomes: Record<number, LineOutcome>;
  minutes: Record<number, string>;
}

export function lineState(line: Pick<Session, "id" | "status">, outcomes: Record<number, LineOutcome>): LineState {
  const set = outcomes[line.id];
  if (set) return set;
  if (line.status === "billed" || line.status === "discarded") return line.status;
  return "open";
}

export const lineMinutes = (line: Pick<Session, "id" | "billable_minutes">, minutes: Record<number, string>): number =>
  minutes[line.id] !== undefined ? parseMinutes(minutes[line.id]) : parseMinutes(line.billable_minutes ?? 0);

export function runGroups(lines: readonly Session[], local: RunLocal) {
  const visible = lines.filter((l) => lineState(l, local.outcomes) !== "discarded");
  const open = visible.filter((l) => lineState(l, local.outcomes) === "open");
  const money = visible.filter((l) => !isTimeOnly(l));
  const allTimeOnly = open.length > 0 && open.every(isTimeOnly);
  const billable = open.filter((l) => !isTimeOnly(l) && !!l.billing && lineMinutes(l, local.minutes) > 0 && !needsIdleDecision(l));
  return { visible, open, money, allTimeOnly, billable };
}

/** The money total of a run: per currency, every money line (billed ones too) at its minutes and rate, in hundredths. */
export function runTotal(lines: readonly Session[], local: RunLocal, locale?: string): string {
  const money = runGroups(lines, local).money;
  return formatSums(
    sumCents(
      money,
      (line) => billableAmount(lineMinutes(line, local.minutes), rateOf(line)),
      (line) => line.currency,
    ),
    locale,
  );
}

/** The run's info box; `boardOf` finds a line's board (or nothing). */
export function runInfo(lines: readonly Session[], local: RunLocal, pending: boolean, boardOf: (line: Session) => Board | undefined): string {
  if (pending) return receiptTexts.saving;
  const { open, billable, allTimeOnly } = runGroups(lines, local);
  if (billable.length > 0) {
    let text = receiptTexts.runWillBill(billable.length, open.length);
    if (billable.length < open.length) text += open.some(isTimeOnly) ? receiptTexts.runRestTimeOnly : receiptTexts.runRestWaits;
    return text;
  }
  if (allTimeOnly) {
    const reasons = new Set(open.map((l) => receiptNotBilledReason(boardOf(l), l)));
    const reason = reasons.size === 1 ? notBilledTexts[[...reasons][0]] : receiptTexts.runNotBilled;
    return receiptTexts.runAllTimeOnly(reason);
  }
  if (open.some((l) => !isTimeOnly(l) && !!l.billing && needsIdleDecision(l))) return receiptTexts.runIdleFirst;
  return receiptTexts.runNothing;
}

/** The toast after a send in which nothing failed. */
export const runBilledText = (billed: number, openBefore: number): string => receiptTexts.runBilled(billed, openBefore - billed);
