// When the Reminders sync runs: every 20 seconds, soon after the main window gains focus, and a few
// seconds after a linked board's task list changes in the cache. One run at a time per window; the
// links of the signed-in account run one after another.
import { useEffect } from "react";
import { useStore } from "zustand";
import { inDesktopShell } from "../../core/bridge/index.ts";
import { currentSettings, deviceTimeZone, queryClient, queryKeys, refreshDoing } from "../../core/cache/index.ts";
import { errorText, getHub } from "../../core/hub/index.ts";
import { linkSet } from "../../core/links/index.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { accountKey } from "../../core/stores/account.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { AppleError, appleReminders, appleStatus, saveAppleReminder } from "../bridge.ts";
import { isEventCard } from "../eventStarts.ts";
import { appleKeys } from "../hooks.ts";
import { syncReminderLink, type SyncHub } from "./engine.ts";
import { tasksFingerprint, type RemindersLink, type SyncZones } from "./model/sync.ts";
import { accountLinks, linkReads, remindersStore, UNREADABLE_LINK_TEXT } from "./store.ts";
import { remindersTexts } from "./texts.ts";

export const RUN_EVERY_MS = 20_000;
export const AFTER_FOCUS_MS = 800;
export const RERUN_MS = 4_000;
export const BOARDS_FRESH_MS = 10 * 60_000;
export const LOG_LINES = 80;

export type RemindersRunDeps = {
  inShell: () => boolean;
  status: typeof appleStatus;
  reminders: typeof appleReminders;
  saveReminder: typeof saveAppleReminder;
  hub: () => SyncHub & { boards: (options: { includeHidden?: boolean }) => Promise<Board[]> };
  account: () => string | null;
  zones: () => SyncZones;
  now: () => number;
  leaveOut: (task: Task) => boolean;
};

export const remindersRunDeps = linkSet<RemindersRunDeps>({
  inShell: () => inDesktopShell,
  status: appleStatus,
  reminders: appleReminders,
  saveReminder: saveAppleReminder,
  hub: () => getHub(),
  account: () => accountKey(useAuthStore.getState()),
  zones: () => {
    const device = deviceTimeZone();
    const zone = currentSettings().timezone;
    return { device, hub: typeof zone === "string" && zone !== "" ? zone : device };
  },
  now: () => Date.now(),
  leaveOut: (task) => isEventCard(task),
});

// The window's run state: one run at a time, one rerun held, one pending timer, and each linked
// board's fingerprint after its last run.
let running = false;
let rerun = false;
let pending: ReturnType<typeof setTimeout> | null = null;
const fingerprints = new Map<string, string>();

/** Forgets the run state (between tests, and when the runner unmounts). */
export function resetRemindersRunner(): void {
  running = false;
  rerun = false;
  if (pending) clearTimeout(pending);
  pending = null;
  fingerprints.clear();
}

export const boardKeyOfLink = (link: Pick<RemindersLink, "connection_id" | "board_id">) => `${link.connection_id}:${link.board_id}`;
const boardKeyOf = (board: Pick<Board, "connection_id" | "id">) => `${board.connection_id}:${board.id}`;
const store = () => remindersStore.getState();

/** The boards the cache holds: all of them with hidden ones, else the visible list. */
export function cachedBoards(): Board[] | undefined {
  return queryClient.getQueryData<Board[]>(queryKeys.allBoards) ?? queryClient.getQueryData<Board[]>(queryKeys.boards);
}

export function scheduleRemindersSync(delay = 0): void {
  if (pending) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    void runRemindersSync();
  }, delay);
}

export function cancelRemindersSync(): void {
  if (pending) clearTimeout(pending);
  pending = null;
}

const timeOfDay = (ms: number) => {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
};

/** The link's kept log after a run: an idle run is one line and replaces the earlier idle lines. */
export function nextLog(kept: readonly string[], runLog: readonly string[], at: number): string[] {
  const time = timeOfDay(at);
  if (runLog.includes("nothing to do")) {
    return [...kept.filter((l) => !l.startsWith("(idle) ")), `(idle) ${time}: ${runLog[0] ?? ""}; ${runLog[1] ?? ""}`].slice(-LOG_LINES);
  }
  return [...kept, `${time}:`, ...runLog.map((l) => `  ${l}`)].slice(-LOG_LINES);
}

export async function runRemindersSync(): Promise<void> {
  if (!remindersRunDeps().inShell()) return;
  const account = remindersRunDeps().account();
  if (accountLinks(store().links, account).length === 0) return;
  if (running) {
    rerun = true;
    return;
  }
  running = true;
  store().setSyncing(true);
  try {
    const status = await remindersRunDeps().status();
    // What the run found is the freshest word on access: the card, marks and notice follow it.
    queryClient.setQueryData(appleKeys.status, status);
    if (!status.available) return;
    if (status.reminders !== "granted") {
      store().setDenied(true);
      return;
    }
    const links = accountLinks(store().links, account);
    let boards = cachedBoards() ?? [];
    const has = (link: RemindersLink) => boards.some((b) => boardKeyOf(b) === boardKeyOfLink(link));
    if (links.some((l) => !has(l))) {
      try {
        boards = await queryClient.fetchQuery({
          queryKey: queryKeys.allBoards,
          queryFn: () => remindersRunDeps().hub().boards({ includeHidden: true }),
          staleTime: BOARDS_FRESH_MS,
          retry: false,
        });
      } catch (failure) {
        for (const link of links) store().patch(link.account, link.list_id, { last_error: errorText(failure) });
        return;
      }
    }
    for (const { list_id } of links) {
      if (remindersRunDeps().account() !== account) break;
      const link = store().links.find((l) => l.account === account && l.list_id === list_id);
      if (!link || !link.on) continue;
      const stop = await runLink(link, boards, account as string);
      if (stop) break;
    }
  } finally {
    running = false;
    store().setSyncing(false);
    if (rerun) {
      rerun = false;
      scheduleRemindersSync(RERUN_MS);
    }
  }
}

/** Runs one link; answers true when the other links must not run (access was lost). */
async function runLink(link: RemindersLink, boards: Board[], account: string): Promise<boolean> {
  const patch = (fields: Partial<RemindersLink>) => store().patch(account, link.list_id, fields);
  if (!linkReads(link)) {
    patch({ last_error: UNREADABLE_LINK_TEXT });
    return false;
  }
  const board = boards.find((b) => boardKeyOf(b) === boardKeyOfLink(link));
  if (!board) {
    patch({ last_error: remindersTexts.boardGone(link.list_title) });
    return false;
  }
  const now = remindersRunDeps().now();
  try {
    const result = await syncReminderLink(link, {
      hub: remindersRunDeps().hub(),
      appleReminders: remindersRunDeps().reminders,
      saveAppleReminder: remindersRunDeps().saveReminder,
      board,
      zones: remindersRunDeps().zones(),
      now,
      store: (state) => patch(state),
      alive: () => remindersRunDeps().account() === account && store().links.some((l) => l.account === account && l.list_id === link.list_id && l.on),
      leaveOut: remindersRunDeps().leaveOut,
    });
    const kept = store().links.find((l) => l.account === account && l.list_id === link.list_id)?.last_log ?? [];
    if (result.permission) {
      store().setDenied(true);
      patch({ last_error: errorText(result.permission), last_log: nextLog(kept, result.log, now) });
      return true;
    }
    if (store().denied) store().setDenied(false);
    fingerprints.set(boardKeyOf(board), tasksFingerprint(result.tasks));
    if (result.written.length > 0) {
      const connection = String(board.connection_id);
      void queryClient.invalidateQueries({ queryKey: queryKeys.tasks(connection, board.id) });
      void queryClient.invalidateQueries({ queryKey: queryKeys.job(connection, board.id) });
      for (const id of result.written) void queryClient.invalidateQueries({ queryKey: queryKeys.task(connection, board.id, id) });
      void refreshDoing();
    }
    const last = result.errors.at(-1);
    patch({ last_synced_at: now, last_error: last === undefined ? null : errorText(last), last_log: nextLog(kept, result.log, now) });
    return false;
  } catch (failure) {
    if (failure instanceof AppleError && failure.code === "permission") {
      store().setDenied(true);
      patch({ last_error: errorText(failure) });
      return true;
    }
    patch({ last_error: errorText(failure) });
    return false;
  }
}

/** Whether a fetched task list of a linked board differs from what the last run left. */
export function taskListChanged(key: readonly unknown[], tasks: unknown, links: readonly RemindersLink[]): boolean {
  if (key[0] !== "tasks" || key.length !== 3 || !Array.isArray(tasks)) return false;
  const link = links.find((l) => String(l.connection_id) === String(key[1]) && l.board_id === String(key[2]));
  if (!link) return false;
  const boardKey = boardKeyOfLink(link);
  if (!cachedBoards()?.some((b) => boardKeyOf(b) === boardKey)) return true;
  const synced = (tasks as Task[]).filter((t) => t && typeof t.id === "string" && !t.id.startsWith("tmp-") && !remindersRunDeps().leaveOut(t));
  return tasksFingerprint(synced) !== fingerprints.get(boardKey);
}

/** The main window's sync: at once, every 20 s, 0.8 s after focus, and 4 s after a linked board's list changes. */
export function useRemindersSync(): void {
  const account = useAuthStore((s) => accountKey(s));
  const active = useStore(remindersStore, (s) => remindersRunDeps().inShell() && accountLinks(s.links, account).length > 0);
  useEffect(() => {
    if (!active) return;
    scheduleRemindersSync(0);
    const every = setInterval(() => scheduleRemindersSync(0), RUN_EVERY_MS);
    const onFocus = () => scheduleRemindersSync(AFTER_FOCUS_MS);
    window.addEventListener("focus", onFocus);
    const unwatch = queryClient.getQueryCache().subscribe((event) => {
      if (event.type !== "updated" || event.action.type !== "success") return;
      if (taskListChanged(event.query.queryKey, event.query.state.data, accountLinks(store().links, remindersRunDeps().account())))
        scheduleRemindersSync(RERUN_MS);
    });
    return () => {
      clearInterval(every);
      window.removeEventListener("focus", onFocus);
      unwatch();
      cancelRemindersSync();
    };
  }, [active, account]);
}
