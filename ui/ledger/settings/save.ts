// Saving billing settings: the cached me takes the change at once, the hub's answer is written
// back, and a failure puts the settings shown before it back with the error text.
import { queryKeys } from "../../frame/cache/queryKeys.ts";
import { errorText } from "../../frame/hub/errorText.ts";
import type { User, UserSettings } from "../../frame/hub/records.ts";
import { showToast } from "../../frame/toast/store.ts";
import { ledgerDeps } from "../deps.ts";

export async function saveSettings(patch: Partial<UserSettings>): Promise<boolean> {
  const { qc, hub } = ledgerDeps();
  const before = qc.getQueryData<User>(queryKeys.me);
  if (before) qc.setQueryData<User>(queryKeys.me, { ...before, settings: { ...before.settings, ...patch } });
  try {
    const answer = await hub().updateSettings(patch);
    const now = qc.getQueryData<User>(queryKeys.me);
    if (now && answer && typeof answer === "object") qc.setQueryData<User>(queryKeys.me, { ...now, settings: { ...now.settings, ...answer } });
    return true;
  } catch (error) {
    if (before) qc.setQueryData<User>(queryKeys.me, before);
    showToast("error", errorText(error));
    return false;
  }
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
