// The limits of what time is worth, read alike by the screens that take them and by the stand-in hub
// that checks them: hourly rates, currency codes and a session's billable minutes. Pure.

/** An hourly rate is a number from 0 to 100000, kept to the cent. */
export const rateLimits = { min: 0, max: 100000 } as const;

/** The largest number of billable minutes one session may carry (a whole day). */
export const maxBillableMinutes = 1440;

/** Whether a value is an hourly rate the hub keeps: a finite number within the limits. */
export function isHourlyRate(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= rateLimits.min && value <= rateLimits.max;
}

/** A typed rate as it is kept: rounded to the cent and brought within the limits. */
export function clampRate(value: number): number {
  return Math.min(rateLimits.max, Math.max(rateLimits.min, Math.round(value * 100) / 100));
}

/**
 * A currency code as it is stored and formatted: three upper-case letters (ISO 4217). A board's link
 * may be given one in any case; it keeps the code upper-cased (`currencyCodeOf`).
 */
export const currencyShape = /^[A-Z]{3}$/;

export function isCurrencyCode(value: unknown): value is string {
  return typeof value === "string" && currencyShape.test(value);
}

/** Three letters in any case, as the code they name; anything else is null. */
export function currencyCodeOf(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const code = value.toUpperCase();
  return isCurrencyCode(code) ? code : null;
}
