// Small shared rules over hub records and the cache: settings, rhythm fields, provider colours,
// parents of subtasks, numeric neighbours.
import type { QueryClient } from "@tanstack/react-query";
import type { Connection, Rhythm, Task, User, UserSettings } from "../hub/records";
import { withSettingsDefaults } from "../hub/settings";
import { useAuthStore } from "../stores/authStore";
import { queryClient } from "./queryClient";
import { queryKeys } from "./queryKeys";

/** The defaults overlaid with the cached me's settings, else with the stored user's. */
export function currentSettings(cache: QueryClient = queryClient): UserSettings {
  const me = cache.getQueryData<User>(queryKeys.me);
  const stored = me?.settings ?? (useAuthStore.getState().user?.settings as Partial<UserSettings> | null | undefined);
  return withSettingsDefaults(stored ?? null);
}

export function refreshDoing(cache: QueryClient = queryClient): Promise<void> {
  return cache.invalidateQueries({ queryKey: queryKeys.doing });
}

export function refreshJobs(cache: QueryClient = queryClient): Promise<void> {
  return cache.invalidateQueries({ queryKey: ["job"] });
}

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

const PROVIDER_COLOURS: Record<string, string> = {
  native: "#8B83F0",
  trello: "#3C8DF0",
  clickup: "#F0618B",
  github: "#C9D1D9",
  missive: "#2F9BFF",
  paymenter: "#2BC48A",
  stripe: "#7A73FF",
  invoiceninja: "#58A6FF",
};

export function providerColor(provider: string | null | undefined): string {
  return (provider && PROVIDER_COLOURS[provider]) || "#A09FAE";
}

export type BoardCreation = "direct" | "none" | string;

/** How boards are created in a connection: its own word for task connections, else by provider. */
export function boardCreation(connection: Pick<Connection, "kinds" | "provider" | "board_creation">): BoardCreation {
  if (!connection.kinds?.includes("tasks")) return "none";
  if (typeof connection.board_creation === "string" && connection.board_creation !== "") return connection.board_creation;
  return connection.provider === "native" ? "direct" : "none";
}

export function containerWord(provider: string | null | undefined): "list" | "board" {
  return provider === "clickup" ? "list" : "board";
}

export function syncWriteId(record: { sync_write_id?: string | null } | null | undefined): string | null {
  return record?.sync_write_id ?? null;
}

/** The place of an id among records with all-digit ids, sorted as numbers: {at (1-based), of}. */
export function numericNeighbours(records: readonly { id: string | number }[], id: string | number): { at: number; of: number } | null {
  if (records.length < 2) return null;
  const ids = records.map((r) => String(r.id));
  if (!ids.every((x) => /^\d+$/.test(x))) return null;
  const sorted = [...ids].sort((a, b) => (BigInt(a) < BigInt(b) ? -1 : BigInt(a) > BigInt(b) ? 1 : 0));
  const at = sorted.indexOf(String(id));
  return at === -1 ? null : { at: at + 1, of: sorted.length };
}

export interface TaskReference {
  connection_id: string | number;
  board_id: string;
  task_id: string;
}

/** The parent {id, title} of a task, from the first cached list of its board that holds it. */
export function parentOfTask(ref: TaskReference, cache: QueryClient = queryClient): { id: string; title: string } | null {
  for (const [key, data] of cache.getQueriesData<Task[]>({ queryKey: ["tasks"] })) {
    if (key[2] !== ref.board_id || !Array.isArray(data)) continue;
    const task = data.find((t) => String(t.id) === String(ref.task_id));
    if (!task) continue;
    const parent = task.parent_id ? data.find((t) => String(t.id) === String(task.parent_id)) : undefined;
    return parent ? { id: String(parent.id), title: parent.title } : null;
  }
  return null;
}

type WithParent = { parent?: { id: string | number; title: string } | null };

/** The parent title to show above the item, only when its parent differs from the previous item's. */
export function parentHeadingAt(items: readonly WithParent[], index: number): string | null {
  const parent = items[index]?.parent;
  if (!parent) return null;
  const before = index > 0 ? items[index - 1]?.parent : null;
  return before && String(before.id) === String(parent.id) ? null : parent.title;
}
