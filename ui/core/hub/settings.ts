// The defaults every user's settings are read over, key by key. Pure: the stand-in hub imports it too.
import type { UserSettings } from "./records.ts";

export const userSettingsDefaults: UserSettings = {
  default_mode: "pomodoro",
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  rounding_minutes: 15,
  flow_break_ratio: 5,
  hourly_rate: 60,
  currency: "GBP",
  interruption_reasons: ["Call", "Slack", "Client", "Coffee"],
  theme: "dark",
  changeover: "smart",
  move_to_doing: true,
};

export function withSettingsDefaults(stored: Partial<UserSettings> | null | undefined): UserSettings {
  return { ...userSettingsDefaults, ...(stored ?? {}), interruption_reasons: [...(stored?.interruption_reasons ?? userSettingsDefaults.interruption_reasons)] };
}
