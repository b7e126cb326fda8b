// Length fields of the mode chooser: whole numbers in a range, stepping by multiples of a step.
import { rhythmFields, type RhythmField, type RhythmKey } from "../../../core/cache/rhythm.ts";
import type { TimerMode } from "../../../core/hub/sessionTypes.ts";
import { startTexts as T } from "../texts.ts";
import { formatMinutes } from "./format.ts";
import type { Lengths, StartOptions } from "./choice.ts";

export const ALLOTMENT_PRESETS = [30, 60, 120, 240] as const;
export const ALLOTMENT_MIN = 5;
export const ALLOTMENT_MAX = 1440;

export const lengthField = (key: RhythmKey): RhythmField => rhythmFields.find((f) => f.key === key)!;

/** The previous (-1) or next (+1) multiple of the field's step, kept within its range. */
export function stepLength(field: Pick<RhythmField, "min" | "max" | "step">, value: number, dir: 1 | -1): number {
  const { min, max, step } = field;
  const next = dir > 0 ? Math.floor(value / step) * step + step : Math.ceil(value / step) * step - step;
  return Math.min(max, Math.max(min, next));
}

export type Entry = { value: number } | { error: string };

/** A typed length: a whole number in range, else the field's message and the old value kept. */
export function readLength(field: Pick<RhythmField, "label" | "min" | "max" | "unit">, text: string, current: number): Entry {
  const t = text.trim();
  const n = /^\d{1,6}$/.test(t) ? Number(t) : NaN;
  if (Number.isInteger(n) && n >= field.min && n <= field.max) return { value: n };
  return { error: T.lengthRange(field.label, field.min, field.max, field.unit, current) };
}

export function readAllotment(text: string, current: number): Entry {
  const t = text.trim();
  const n = /^\d{1,6}$/.test(t) ? Number(t) : NaN;
  if (Number.isInteger(n) && n >= ALLOTMENT_MIN && n <= ALLOTMENT_MAX) return { value: n };
  return { error: T.allotmentRange(formatMinutes(current)) };
}

/** Overrides with the values equal to the default dropped. */
export function withOverride(lengths: Lengths | undefined, key: RhythmKey, value: number, defaults: Record<RhythmKey, number>): Lengths {
  const next: Lengths = { ...(lengths ?? {}) };
  if (value === defaults[key]) delete next[key];
  else next[key] = value;
  return next;
}

/** The default mode: the settings' mode, but open when pomodoro is not allowed here. */
export function defaultMode(settingsMode: TimerMode | null | undefined, allowed: readonly TimerMode[]): TimerMode {
  const mode = settingsMode ?? "pomodoro";
  if (mode === "pomodoro" && !allowed.includes("pomodoro")) return "open";
  return allowed.includes(mode) ? mode : (allowed[0] ?? "open");
}

/** The start options as the page's store keeps them. */
export interface StoredStartOptions {
  startMode: string | null;
  allotment: number;
  startPrivate: boolean;
  startTravel: boolean;
  lengths: Lengths;
}

/** The choice from the stored start options. */
export function choiceOf(state: StoredStartOptions, fallback: TimerMode, allowed: readonly TimerMode[], teamSpace: boolean): StartOptions {
  const stored = state.startMode as TimerMode | null;
  const mode = stored && allowed.includes(stored) ? stored : fallback;
  const choice: StartOptions = { mode, minutes: state.allotment };
  if (mode === "pomodoro" && Object.keys(state.lengths).length > 0) choice.lengths = { ...state.lengths };
  if (state.startPrivate && teamSpace) choice.private = true;
  if (state.startTravel) choice.kind = "travel";
  return choice;
}
