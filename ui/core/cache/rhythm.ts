// The rhythm's four lengths: their editors' fields and where each length comes from.
import type { Rhythm, UserSettings } from "../hub/records";

export type RhythmKey = "work_minutes" | "short_break_minutes" | "long_break_minutes" | "long_break_every";

export interface RhythmField {
  key: RhythmKey;
  label: string;
  unit: string;
  min: number;
  max: number;
  step: number;
}

/** The rhythm editors' fields, in order. */
export const rhythmFields: readonly RhythmField[] = [
  { key: "work_minutes", label: "Block", unit: "min", min: 5, max: 180, step: 5 },
  { key: "short_break_minutes", label: "Short break", unit: "min", min: 1, max: 60, step: 1 },
  { key: "long_break_minutes", label: "Long break", unit: "min", min: 1, max: 60, step: 1 },
  { key: "long_break_every", label: "Long break every", unit: "blocks", min: 0, max: 12, step: 1 },
];

/** Each of the four lengths from the rhythm when it holds a value there, else from the settings. */
export function rhythmOf(
  rhythm: Partial<Record<RhythmKey, number | null>> | Rhythm | null | undefined,
  settings: Pick<UserSettings, RhythmKey>,
): Record<RhythmKey, number> {
  const out = {} as Record<RhythmKey, number>;
  for (const { key } of rhythmFields) {
    const own = (rhythm as Partial<Record<RhythmKey, number | null>> | null | undefined)?.[key];
    out[key] = own === null || own === undefined ? settings[key] : own;
  }
  return out;
}

/** True when some member is neither null nor absent. */
export function hasAnyValue(record: Record<string, unknown> | null | undefined): boolean {
  return !!record && Object.values(record).some((v) => v !== null && v !== undefined);
}
