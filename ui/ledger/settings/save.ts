// Saving billing settings through the one settings saver: the cached me takes the change at once,
// the hub's answer is written back, and a failure puts back what no later save has changed.
import type { UserSettings } from "../../core/hub/records.ts";
import { saveUserSettings } from "../../core/settings/save.ts";
import { clampRate } from "../model/billing.ts";
import { ledgerDeps } from "../deps.ts";

export function saveSettings(patch: Partial<UserSettings>): Promise<boolean> {
  const { qc, hub } = ledgerDeps();
  return saveUserSettings(qc, hub(), patch);
}

/** An hourly rate typed by the user: null when blank or not a number, else rounded to cents within the rate limits. */
export function parseRate(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number(text);
  if (!Number.isFinite(n)) return null;
  return clampRate(n);
}

/** Letters only, upper case, at most three. */
export const currencyInput = (text: string): string =>
  text
    .replace(/[^A-Za-z]/g, "")
    .toUpperCase()
    .slice(0, 3);
