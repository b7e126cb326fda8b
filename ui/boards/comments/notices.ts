// Comment notices from the live link: the task's comments are read again; the user is told with a
// toast that opens the task (window focused, another task in the tray) or a system notification
// (window not focused; focusing it within a minute opens the task).
import { create } from "zustand";
import { notify } from "../../core/bridge/index.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { joinResetAll, linkSet } from "../../core/links/index.ts";
import type { Notification, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { parseTaskPath } from "../../sessions/model/index.ts";
import { commentsKey } from "./queries.ts";
import { commentTexts } from "./texts.ts";

export type NoticeRef = { connection_id: number | string; board_id: string; task_id: string };

/** The task whose comments should come into view once they have loaded (set by opening from a notice). */
export const useCommentFocus = create<{ target: NoticeRef | null; set: (target: NoticeRef | null) => void }>()((set) => ({
  target: null,
  set: (target) => set({ target }),
}));

const same = (a: NoticeRef, b: { connection_id: number | string; board_id: string; task_id?: string; id?: string }) =>
  String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && String(a.task_id) === String(b.task_id ?? b.id);

/** The task's title as the cached board list knows it (empty when the board was never read here). */
function cachedTitle(ref: NoticeRef): string {
  for (const [key, list] of queryClient.getQueriesData<Task[]>({ queryKey: ["tasks"] })) {
    if (String(key[1]) !== String(ref.connection_id) || key[2] !== ref.board_id || !Array.isArray(list)) continue;
    const hit = list.find((t) => String(t.id) === String(ref.task_id));
    if (hit) return hit.title;
  }
  return "";
}

export function openTaskFromNotice(ref: NoticeRef): void {
  useCommentFocus.getState().set(ref);
  useUiStore.getState().showTask({ connection_id: ref.connection_id, board_id: ref.board_id, task_id: ref.task_id, title: cachedTitle(ref) });
}

/** How long after a system notification a return to the window still opens its task. */
export const noticeFocusWindowMs = 60_000;

/** The clock and the focus the notices see (tests put their own). */
export const noticeDeps = linkSet<{ now: () => number; hasFocus: () => boolean }>({
  now: () => Date.now(),
  hasFocus: () => typeof document !== "undefined" && document.hasFocus(),
});

let pending: { ref: NoticeRef; until: number } | null = null;
joinResetAll(() => {
  pending = null;
});

/** The window came into focus: a task named by a recent system notification opens. */
export function noticeWindowFocused(): void {
  const waiting = pending;
  pending = null;
  if (waiting && noticeDeps().now() <= waiting.until) openTaskFromNotice(waiting.ref);
}

export function handleTaskNotice(notification: Pick<Notification, "title" | "body" | "path">): void {
  const ref = parseTaskPath(notification.path);
  if (!ref) {
    void notify(notification.title, notification.body ?? "");
    return;
  }
  void queryClient.invalidateQueries({ queryKey: commentsKey(ref.connection_id, ref.board_id, ref.task_id) });
  if (noticeDeps().hasFocus()) {
    const open = useUiStore.getState().openTask;
    if (open && same(ref, open)) return;
    showToast("info", notification.title, { label: commentTexts.open, run: () => openTaskFromNotice(ref) });
    return;
  }
  pending = { ref, until: noticeDeps().now() + noticeFocusWindowMs };
  void notify(notification.title, notification.body ?? "");
}

/** Listens for the window's focus (the browser's and the desktop shell's). */
export function installNoticeFocus(): () => void {
  const onFocus = () => noticeWindowFocused();
  window.addEventListener("focus", onFocus);
  return () => window.removeEventListener("focus", onFocus);
}
