// The shared query hooks: hub data read through the window's cache under the keys of `queryKeys`.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { create } from "zustand";
import { getHub } from "../hub/session";
import type { Board, BoardLabel, Task, User, UserSettings } from "../hub/records";
import { withSettingsDefaults } from "../hub/settings";
import { useAuthStore } from "../stores/authStore";
import { useLiveUpdatesWorking } from "../stores/liveStatusStore";
import { placeholderKey, queryKeys } from "./queryKeys";
import { queryClient } from "./queryClient";
import type { TaskReference } from "./reads";
import { deviceTimeZone } from "./time";

const MINUTE = 60_000;

/** While live updates are proven to work, polling slows to once every five minutes at most. */
export const STRETCHED_POLL_MS = 5 * MINUTE;

export function pollInterval(ms: number, liveWorking: boolean): number {
  return liveWorking ? Math.max(ms, STRETCHED_POLL_MS) : ms;
}

type BoardRef = { connection_id: string | number; id: string; provider?: string };
type JobRef = { connection_id: string | number; id?: string; board_id?: string };

const idOf = (ref: JobRef) => String(ref.id ?? ref.board_id);

export function useMe() {
  const token = useAuthStore((s) => s.token);
  const stored = useAuthStore((s) => s.user) as User | null;
  return useQuery({
    queryKey: queryKeys.me,
    queryFn: () => getHub().me(),
    enabled: !!token,
    // The stored user shows at once but counts as old, so the hub's copy is fetched straight away.
    initialData: stored ?? undefined,
    initialDataUpdatedAt: 0,
  });
}

export function useSettings(): UserSettings {
  const me = useMe();
  return withSettingsDefaults(me.data?.settings ?? null);
}

export function useProviders() {
  return useQuery({ queryKey: queryKeys.providers, queryFn: () => getHub().providers(), staleTime: 5 * MINUTE });
}

export function useConnections() {
  return useQuery({ queryKey: queryKeys.connections, queryFn: () => getHub().connections() });
}

export function useBoards() {
  return useQuery({ queryKey: queryKeys.boards, queryFn: () => getHub().boards() });
}

export function useAllBoards(enabled = true) {
  return useQuery({ queryKey: queryKeys.allBoards, queryFn: () => getHub().boards({ includeHidden: true }), enabled });
}

/** Lower-cased label name → colour, for the labels that have one. */
export function labelColours(labels: readonly BoardLabel[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const label of labels) if (label.color) out[label.name.toLowerCase()] = label.color;
  return out;
}

export function useBoardLabels(board: BoardRef | null) {
  return useQuery({
    queryKey: board ? queryKeys.boardLabels(board.connection_id, board.id) : placeholderKey("boardLabels"),
    queryFn: () => getHub().boardLabels(String(board!.connection_id), board!.id),
    enabled: !!board,
    staleTime: board?.provider === "native" ? MINUTE : 10 * MINUTE,
    select: labelColours,
  });
}

export function useBoardLocations(connectionId: string | number | null) {
  return useQuery({
    queryKey: connectionId !== null ? queryKeys.boardLocations(connectionId) : placeholderKey("boardLocations"),
    queryFn: () => getHub().boardLocations(String(connectionId)),
    enabled: connectionId !== null,
    staleTime: 5 * MINUTE,
    retry: false,
  });
}

export function useDoingTasks() {
  const live = useLiveUpdatesWorking();
  return useQuery({
    queryKey: queryKeys.doing,
    queryFn: () => getHub().doingTasks(20),
    refetchInterval: pollInterval(30_000, live),
    staleTime: 10_000,
    placeholderData: keepPreviousData,
  });
}

const boardTasksOf = (board: BoardRef) => getHub().tasks(String(board.connection_id), board.id);

export function useBoardTasks(board: BoardRef | null) {
  const live = useLiveUpdatesWorking();
  return useQuery({
    queryKey: board ? queryKeys.tasks(board.connection_id, board.id) : placeholderKey("tasks"),
    queryFn: () => boardTasksOf(board!),
    enabled: !!board,
    refetchInterval: pollInterval(MINUTE, live),
  });
}

/** Asks for a board's tasks ahead of the screen that shows them (nothing when they are fresh or on their way). */
export function prefetchBoardTasks(board: BoardRef): void {
  void queryClient.prefetchQuery({ queryKey: queryKeys.tasks(board.connection_id, board.id), queryFn: () => boardTasksOf(board) });
}

function cachedCopy(lists: ReadonlyArray<readonly [unknown, Task[] | undefined]>, ref: TaskReference): Task | undefined {
  for (const [, list] of lists) {
    const found = list?.find((t) => String(t.id) === String(ref.task_id));
    if (found) return found;
  }
  return undefined;
}

export function useTask(ref: TaskReference | null) {
  const qc = useQueryClient();
  const live = useLiveUpdatesWorking();
  return useQuery({
    queryKey: ref ? queryKeys.task(ref.connection_id, ref.board_id, ref.task_id) : placeholderKey("task"),
    queryFn: async () => {
      const task = await getHub().task(String(ref!.connection_id), ref!.board_id, ref!.task_id);
      // The board's list follows a move or rename the full answer shows.
      qc.setQueryData<Task[]>(queryKeys.tasks(ref!.connection_id, ref!.board_id), (list) =>
        list?.map((t) => (String(t.id) === String(task.id) && t.column_id !== task.column_id ? { ...t, column_id: task.column_id, title: task.title } : t)),
      );
      return task;
    },
    enabled: !!ref,
    placeholderData: () => {
      if (!ref) return undefined;
      const copy = cachedCopy(qc.getQueriesData<Task[]>({ queryKey: queryKeys.tasks(ref.connection_id, ref.board_id) }), ref);
      return copy ? { ...copy, fields: {} } : undefined;
    },
    refetchInterval: pollInterval(10_000, live),
    refetchOnMount: "always",
    staleTime: 0,
  });
}

export function useTaskUrl(ref: TaskReference | null, provider: string | null | undefined) {
  const qc = useQueryClient();
  const copy = ref ? cachedCopy(qc.getQueriesData<Task[]>({ queryKey: queryKeys.tasks(ref.connection_id, ref.board_id) }), ref) : undefined;
  const query = useQuery({
    queryKey: ref ? ["task-url", ref.connection_id, ref.board_id, ref.task_id] : placeholderKey("task-url"),
    queryFn: async () => (await getHub().task(String(ref!.connection_id), ref!.board_id, ref!.task_id)).url ?? null,
    enabled: !!ref && !copy?.url && provider !== "native",
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
  return copy?.url ?? query.data ?? null;
}

export function useTaskTime(ref: TaskReference | null, extraIds: readonly string[] = []) {
  const live = useLiveUpdatesWorking();
  const base = ref ? queryKeys.taskTime(ref.connection_id, ref.board_id, ref.task_id) : placeholderKey("taskTime");
  return useQuery({
    queryKey: ref && extraIds.length > 0 ? [...base, extraIds.join(",")] : base,
    queryFn: () => getHub().taskTime(String(ref!.connection_id), ref!.board_id, ref!.task_id, [...extraIds]),
    enabled: !!ref,
    refetchInterval: pollInterval(10_000, live),
    refetchOnMount: "always",
    staleTime: 0,
  });
}

export function useSessions(status: string) {
  return useQuery({ queryKey: queryKeys.sessions(status), queryFn: () => getHub().sessions({ status }) });
}

export function useTrackedDays(zone: string) {
  return useQuery({
    queryKey: queryKeys.trackedDays(zone),
    queryFn: () => getHub().timeRollups({ grain: "day", tz: zone, status: ["tracked"], by: "board" }),
  });
}

export function useTrackedDay(date: string | null, zone: string) {
  return useQuery({
    queryKey: date ? queryKeys.trackedDay(date, zone) : placeholderKey("sessions"),
    queryFn: () => getHub().sessions({ status: "tracked", from: date!, to: date!, tz: zone }),
    enabled: date !== null,
  });
}

export function useBundles(enabled = true) {
  return useQuery({ queryKey: queryKeys.bundles, queryFn: () => getHub().bundles(), enabled });
}

export function usePresets(enabled = true) {
  return useQuery({ queryKey: queryKeys.presets, queryFn: () => getHub().presets(), enabled });
}

export function useJob(board: JobRef | null, options: { live?: boolean } = {}) {
  const liveWorking = useLiveUpdatesWorking();
  return useQuery({
    queryKey: board ? queryKeys.job(board.connection_id, idOf(board)) : placeholderKey("job"),
    queryFn: () => getHub().job(String(board!.connection_id), idOf(board!)),
    enabled: !!board,
    refetchInterval: options.live ? pollInterval(15_000, liveWorking) : false,
    staleTime: 5_000,
  });
}

/** The rhythm of a board in the cached boards list, else null. */
export function useBoardRhythm(board: JobRef | null) {
  const boards = useBoards();
  if (!board) return null;
  const found = boards.data?.find((b: Board) => String(b.connection_id) === String(board.connection_id) && String(b.id) === idOf(board));
  return found?.rhythm ?? null;
}

export function useTimeZone(): string {
  const settings = useSettings();
  return typeof settings.timezone === "string" && settings.timezone !== "" ? settings.timezone : deviceTimeZone();
}

let timeZoneSynced = false;

/** Once per window: when the me query has been fetched since mount and the device's zone differs, store it. */
export function useTimeZoneSync(): void {
  const qc = useQueryClient();
  const me = useMe();
  const mountedAt = useRef(Date.now());
  useEffect(() => {
    if (timeZoneSynced || me.isError || !me.data || me.dataUpdatedAt < mountedAt.current) return;
    timeZoneSynced = true;
    const device = deviceTimeZone();
    if (me.data.settings?.timezone === device) return;
    getHub()
      .updateSettings({ timezone: device })
      .then((settings) => qc.setQueryData<User>(queryKeys.me, (old) => (old ? { ...old, settings: { ...old.settings, ...settings } } : old)))
      .catch(() => {});
  }, [qc, me.data, me.dataUpdatedAt, me.isError]);
}

/** The parent heading under the pointer, so its subtasks light up. */
export const useHoveredParentStore = create<{ id: string | null; setId: (id: string | null) => void }>()((set) => ({
  id: null,
  setId: (id) => set({ id }),
}));

/** The time on a parent heading: the parent's own time with its subtasks', on boards that show parents as headings. */
export function useHeadingTime(board: Pick<Board, "connection_id" | "id" | "parents_as_headings"> | null, parent: Task | null, subtaskIds: readonly string[]) {
  const on = !!board?.parents_as_headings && !!parent && subtaskIds.length > 0;
  const base = on ? queryKeys.taskTime(board!.connection_id, board!.id, parent!.id) : placeholderKey("taskTime");
  const query = useQuery({
    queryKey: on ? [...base, subtaskIds.join(",")] : base,
    queryFn: () => getHub().taskTime(String(board!.connection_id), board!.id, parent!.id, [...subtaskIds]),
    enabled: on,
    staleTime: MINUTE,
  });
  return on ? (query.data?.total_seconds ?? null) : null;
}
