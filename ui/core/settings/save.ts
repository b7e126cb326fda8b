// The one saver of user settings. The cached me takes the change at once; the hub's answer is written
// back; a failure puts back only the keys that no later save has changed since, so two saves in
// flight never undo each other.
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { queryKeys } from "../cache/queryKeys.ts";
import { errorText } from "../hub/errorText.ts";
import type { User, UserSettings } from "../hub/records.ts";
import { getHub } from "../hub/session.ts";
import { showToast } from "../toast/store.ts";

export type SettingsHub = { updateSettings: (patch: Partial<UserSettings>) => Promise<UserSettings> };

// Per cache: the number of the latest save that touched each key.
const latest = new WeakMap<QueryClient, { next: number; byKey: Map<string, number> }>();

function tracker(qc: QueryClient) {
  let t = latest.get(qc);
  if (!t) {
    t = { next: 1, byKey: new Map() };
    latest.set(qc, t);
  }
  return t;
}

/** Saves a settings patch; resolves true when the hub stored it. Never throws. */
export async function saveUserSettings(qc: QueryClient, hub: SettingsHub, patch: Partial<UserSettings>): Promise<boolean> {
  const t = tracker(qc);
  const number = t.next++;
  const keys = Object.keys(patch);
  for (const key of keys) t.byKey.set(key, number);
  const ownKeys = () => keys.filter((key) => t.byKey.get(key) === number);
  /** Keys a later save has changed since this one began: theirs to show. */
  const laterKeys = (answered: Record<string, unknown>) => Object.keys(answered).filter((key) => (t.byKey.get(key) ?? 0) > number);

  const before = qc.getQueryData<User>(queryKeys.me);
  if (before) qc.setQueryData<User>(queryKeys.me, { ...before, settings: { ...before.settings, ...patch } });
  try {
    const answer = await hub.updateSettings(patch);
    const now = qc.getQueryData<User>(queryKeys.me);
    if (now && answer && typeof answer === "object") {
      const keep = Object.fromEntries(laterKeys(answer).map((key) => [key, now.settings[key]]));
      qc.setQueryData<User>(queryKeys.me, { ...now, settings: { ...answer, ...keep } });
    }
    return true;
  } catch (error) {
    const now = qc.getQueryData<User>(queryKeys.me);
    if (before && now) {
      const restore = Object.fromEntries(ownKeys().map((key) => [key, before.settings[key]]));
      const settings = { ...now.settings, ...restore };
      for (const key of ownKeys()) if (!(key in before.settings)) delete settings[key];
      qc.setQueryData<User>(queryKeys.me, { ...now, settings });
    }
    showToast("error", errorText(error));
    return false;
  }
}

/** The saver every settings section uses. */
export function useUpdateSettings(): (patch: Partial<UserSettings>) => Promise<boolean> {
  const qc = useQueryClient();
  return useCallback((patch: Partial<UserSettings>) => saveUserSettings(qc, getHub(), patch), [qc]);
}
