// Money added in whole hundredths, so a long list of amounts sums exactly (ten thousand 0.10s make
// 1000.00, where adding floats drifts). Shared by the page and the stand-in hub.
import { formatMoney, moneyValue } from "../../core/model/money.ts";

/** An amount from the wire (number or decimal text) in hundredths; anything else is 0. */
export function moneyCents(value: unknown): number {
  return Math.round(moneyValue(value) * 100);
}

/** Hundredths back to an amount with two decimals. */
export const fromCents = (cents: number): number => cents / 100;

/** Sums per currency in hundredths, in order of first appearance. */
export function sumCents<T>(items: readonly T[], amount: (item: T) => unknown, currency: (item: T) => string | null | undefined): Map<string, number> {
  const sums = new Map<string, number>();
  for (const item of items) {
    const code = currency(item) ?? "";
    sums.set(code, (sums.get(code) ?? 0) + moneyCents(amount(item)));
  }
  return sums;
}

/** Sums in hundredths as money texts, one per currency in the map's order, joined by " + ". */
export function formatSums(sums: ReadonlyMap<string, number>, locale?: string): string {
  return [...sums].map(([code, cents]) => formatMoney(fromCents(cents), code, locale)).join(" + ");
}
