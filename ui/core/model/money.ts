// The money rules every area that shows money shares, and the stand-in hub with them: billable minutes
// and amounts, the rate a session bills at, money texts, and whether a board bills. Pure: no clock, no
// cache, no state.
import type { Board, BoardLink, Session, UserSettings } from "../hub/records.ts";
import type { TimerState } from "../hub/sessionTypes.ts";
import { workedSeconds } from "./worked.ts";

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
  const minutes = billableMinutes(workedSeconds({ focus_seconds: focus, overtime_seconds: overtime }), unit);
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

// A running timer's figures are formatted every second: each locale and currency's formatter is made once.
const moneyFormats = new Map<string, Intl.NumberFormat>();

function moneyFormat(locale: string | undefined, currency: string): Intl.NumberFormat {
  const key = `${locale ?? ""}|${currency}`;
  let format = moneyFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, { style: "currency", currency });
    moneyFormats.set(key, format);
  }
  return format;
}

/**
 * An amount in the locale's currency format. A code the formatter refuses (malformed or missing)
 * gives the code, a blank and the amount with two decimals; this never throws.
 */
export function formatMoney(amount: number | string | null | undefined, currency: string | null | undefined, locale?: string): string {
  const value = moneyValue(amount);
  try {
    if (typeof currency !== "string" || currency === "") throw new RangeError("no currency");
    return moneyFormat(locale, currency).format(value);
  } catch {
    return `${currency ?? ""} ${value.toFixed(2)}`.trimStart();
  }
}

export type BoardLike = Pick<Board, "link" | "time_only"> & { job?: Board["job"]; prices_hidden?: boolean };

/** A board bills when it exists, has a billing link and is not time only. */
export function isBillableBoard(board: BoardLike | null | undefined): boolean {
  return !!board && !!board.link && !board.time_only;
}

/** The billing link of a board that bills (a link and not time only), else nothing. */
export const billingLinkOf = (board: (BoardLike & Pick<Board, "link">) | null | undefined): BoardLink | null => (isBillableBoard(board) ? board!.link : null);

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
