// Saving billing settings through the one settings saver: the cached me takes the change at once,
// the hub's answer is written back, and a failure puts back what no later save has changed.
import type { UserSettings } from "../../core/hub/records.ts";
import { saveUserSettings } from "../../core/settings/save.ts";
import { ledgerDeps } from "../deps.ts";

export function saveSettings(patch: Partial<UserSettings>): Promise<boolean> {
  const { qc, hub } = ledgerDeps();
  return saveUserSettings(qc, hub(), patch);
}

/** An hourly rate typed by the user: null when blank or not a number, else rounded to cents within 0 to 100000. */
export function parseRate(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number(text);
  if (!Number.isFinite(n)) return null;
  return Math.min(100000, Math.max(0, Math.round(n * 100) / 100));
}

/** Letters only, upper case, at most three. */
export const currencyInput = (text: string): string => text.replace(/[^A-Za-z]/g, "").toUpperCase().slice(0, 3);
