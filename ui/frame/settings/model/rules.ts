// The rules of user settings shared by the settings screen and the stand-in hub: the bounds of every
// number, the choices of every enumerated key, and the interruption-reason limits.
import type { UserSettings } from "../../../core/hub/records.ts";

export type NumberKey = "work_minutes" | "short_break_minutes" | "long_break_minutes" | "long_break_every" | "flow_break_ratio";

/** Whole-number settings and their bounds, inclusive. */
export const numberBounds: Record<NumberKey, { min: number; max: number }> = {
  work_minutes: { min: 5, max: 180 },
  short_break_minutes: { min: 1, max: 60 },
  long_break_minutes: { min: 1, max: 60 },
  long_break_every: { min: 0, max: 12 },
  flow_break_ratio: { min: 0, max: 30 },
};

export const timerModes = ["pomodoro", "open", "allotted"] as const;
export const changeovers = ["smart", "auto", "tap", "manual"] as const;
export const themes = ["dark", "light", "system"] as const;

export const reasonLimits = { count: 12, length: 24 } as const;

/** Why a list of interruption reasons can't be stored, or null when it can. */
export function reasonsProblem(value: unknown): string | null {
  if (!Array.isArray(value)) return "Give a list of reasons.";
  if (value.length > reasonLimits.count) return `At most ${reasonLimits.count} reasons.`;
  const seen = new Set<string>();
  for (const reason of value) {
    if (typeof reason !== "string" || reason.trim() === "") return "Every reason needs some text.";
    if (reason.length > reasonLimits.length) return `Reasons are at most ${reasonLimits.length} characters.`;
    if (seen.has(reason)) return "Each reason can be listed once.";
    seen.add(reason);
  }
  return null;
}

/** A reason list with one typed reason added, or null when it is blank, already there or one too many. */
export function withReason(reasons: readonly string[], typed: string): string[] | null {
  const reason = typed.trim().slice(0, reasonLimits.length);
  if (reason === "" || reasons.includes(reason) || reasons.length >= reasonLimits.count) return null;
  return [...reasons, reason];
}

/** The list with the reason at `from` moved to `to`. */
export function movedReason(reasons: readonly string[], from: number, to: number): string[] {
  const next = [...reasons];
  if (from < 0 || from >= next.length || to < 0 || to >= next.length || from === to) return next;
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}

const oneOf = (values: readonly string[]) => (v: unknown) => (typeof v === "string" && values.includes(v) ? null : `Choose one of ${values.join(", ")}.`);
const bool = (v: unknown) => (typeof v === "boolean" ? null : "Give true or false.");
const whole =
  ({ min, max }: { min: number; max: number }) =>
  (v: unknown) =>
    typeof v === "number" && Number.isInteger(v) && v >= min && v <= max ? null : `Give a whole number from ${min} to ${max}.`;

/** The check of each settings key this screen writes; other keys are their owners' to check. */
export const settingChecks: Partial<Record<keyof UserSettings, (value: unknown) => string | null>> = {
  default_mode: oneOf(timerModes),
  move_to_doing: bool,
  interruption_reasons: reasonsProblem,
  blocks: bool,
  changeover: oneOf(changeovers),
  theme: oneOf(themes),
  ...Object.fromEntries(Object.entries(numberBounds).map(([key, bounds]) => [key, whole(bounds)])),
};

/** The message per refused key of a settings patch (empty when every known key passes). */
export function settingsProblems(patch: Record<string, unknown>): Record<string, string> {
  const problems: Record<string, string> = {};
  for (const [key, value] of Object.entries(patch)) {
    // Own keys only: "constructor" or "toString" in a patch are plain settings keys, not the object's.
    const check = Object.hasOwn(settingChecks, key) ? settingChecks[key as keyof UserSettings] : undefined;
    const problem = check?.(value);
    if (problem) problems[key] = problem;
  }
  return problems;
}
