// What the cache holds now, read outside components: the settings, a task's parent, and the lists a
// change marks stale.
import type { QueryClient } from "@tanstack/react-query";
import type { Task, User, UserSettings } from "../hub/records";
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
