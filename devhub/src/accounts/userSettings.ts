// A user's settings: each known key checked before anything is stored, the patch laid over what is
// kept.
import { isCurrencyCode, isHourlyRate, rateLimits, roundingUnits } from "../../../ui/ledger/model/billing.ts";
import { settingsProblems } from "../../../ui/frame/settings/model/rules.ts";
import type { UserSettings } from "../../../ui/core/hub/records.ts";
import type { Hub } from "../core/hub.ts";
import { invalid } from "../core/http.ts";
import { storedSettings, userJson, userRow } from "./users.ts";

/** Billing keys are the ledger's; checked here with the same limits its screen uses. */
function billingProblems(patch: Record<string, unknown>): Record<string, string> {
  const problems: Record<string, string> = {};
  if ("rounding_minutes" in patch && !(roundingUnits as readonly unknown[]).includes(patch.rounding_minutes)) {
    problems.rounding_minutes = `Choose one of ${roundingUnits.join(", ")} minutes.`;
  }
  if ("hourly_rate" in patch && !isHourlyRate(patch.hourly_rate)) {
    problems.hourly_rate = `Give a rate from ${rateLimits.min} to ${rateLimits.max}.`;
  }
  if ("currency" in patch && !isCurrencyCode(patch.currency)) {
    problems.currency = "Give a three-letter currency code.";
  }
  return problems;
}

/** Week flags waved away: a list of their keys, each a short text. */
const maxDismissed = 2000;
function statsProblems(patch: Record<string, unknown>): Record<string, string> {
  if (!("week_dismissed" in patch)) return {};
  const list = patch.week_dismissed;
  const ok = Array.isArray(list) && list.length <= maxDismissed && list.every((k) => typeof k === "string" && k.length > 0 && k.length <= 200);
  return ok ? {} : { week_dismissed: `Send a list of at most ${maxDismissed} flag keys, each a short text.` };
}

/** Stores a settings patch when every known key in it passes; a 422 names each key that doesn't. */
export function updateSettings(
  hub: Hub,
  userId: number,
  patch: Record<string, unknown>,
  serialise: (merged: Record<string, unknown>) => string = (merged) => JSON.stringify(merged),
): UserSettings {
  const problems = { ...settingsProblems(patch), ...billingProblems(patch), ...statsProblems(patch) };
  if (Object.keys(problems).length > 0) throw invalid(problems);
  const merged = { ...storedSettings(userRow(hub, userId)), ...patch };
  hub.db.prepare("UPDATE users SET settings = ? WHERE id = ?").run(serialise(merged), userId);
  return userJson(userRow(hub, userId)).settings;
}
