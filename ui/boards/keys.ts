// What the task keys do in the main window: open the task where it lives (the tray's, the card
// pointed at, or the running one), show it on its board, and complete it after asking.
import { openInProvider } from "../core/bridge/index.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { countPointedOpen, pointedCard, registerShortcutHandler, shortcutTexts, type ShortcutContext } from "../core/shortcuts/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import { cachedActiveSession } from "../sessions/index.ts";
import { providerAppLink } from "../sessions/focus/index.ts";
import { completeActiveTask, completeTaskOnBoard } from "./complete.ts";
import { chainsNext, finishJobStep } from "./jobs.ts";
import { boardDeps, boardLinks } from "./links.ts";
import { isSharedMissiveInbox } from "./model/index.ts";
import { quoted } from "./texts.ts";

type Target = { connection_id: number | string; board_id: string; task_id: string; title: string | null; running: boolean };

const same = (a: { connection_id: unknown; board_id: unknown; task_id: unknown }, b: { connection_id: unknown; board_id: unknown; task_id: unknown }) =>
  String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && a.task_id === b.task_id;

function runningTarget(): Target | null {
  const s = cachedActiveSession();
  if (!s || s.task_id === null || !s.board_id || s.connection_id === null || s.connection_id === undefined) return null;
  return { connection_id: s.connection_id, board_id: s.board_id, task_id: s.task_id, title: s.task_title ?? null, running: true };
}

/** The tray's task, else (when asked) the card pointed at, else the running task. */
function targetOf(withPointed: boolean): { target: Target | null; pointed: boolean } {
  const ui = useUiStore.getState();
  const running = runningTarget();
  const isRunning = (t: { connection_id: unknown; board_id: unknown; task_id: unknown }) => !!running && same(running, t);
  if (ui.openTask) return { target: { ...ui.openTask, title: ui.openTask.title || null, running: isRunning(ui.openTask) }, pointed: false };
  const card = withPointed ? pointedCard() : null;
  if (card) return { target: { ...card, title: null, running: isRunning(card) }, pointed: true };
  return { target: running, pointed: false };
}

const cachedBoards = (): Board[] => boardDeps().qc.getQueryData<Board[]>(queryKeys.boards) ?? [];
const boardOf = (t: Target) => cachedBoards().find((b) => String(b.connection_id) === String(t.connection_id) && b.id === t.board_id) ?? null;

/** The task as the cache has it: its own entry, else its board's list. */
function cachedTask(t: Target): Task | null {
  const { qc } = boardDeps();
  const own = qc.getQueryData<Task>(queryKeys.task(t.connection_id, t.board_id, t.task_id));
  if (own) return own;
  return qc.getQueryData<Task[]>(queryKeys.tasks(t.connection_id, t.board_id))?.find((x) => x.id === t.task_id) ?? null;
}

/** The task's web link: cached, else read afresh from a provider board (a failed read is no link). */
async function webLinkOf(t: Target): Promise<{ url: string | null; provider: string | null }> {
  const board = boardOf(t);
  const cached = cachedTask(t);
  if (cached?.url) return { url: cached.url, provider: board?.provider ?? null };
  if (!board || board.provider === "native") return { url: null, provider: board?.provider ?? null };
  try {
    const fresh = await boardDeps().hub().task(String(t.connection_id), t.board_id, t.task_id);
    return { url: fresh?.url ?? null, provider: board.provider };
  } catch {
    return { url: null, provider: board.provider };
  }
}

export async function onOpenProviderKey(context: ShortcutContext): Promise<void> {
  const onBoard = useUiStore.getState().route === "board";
  const { target, pointed } = targetOf(onBoard);
  if (pointed) countPointedOpen();
  if (!target) {
    showToast("info", shortcutTexts.noTarget);
    return;
  }
  context.claim();
  const { url, provider } = await webLinkOf(target);
  if (!url) {
    showToast("info", shortcutTexts.nowhereElse);
    return;
  }
  await openInProvider(url, providerAppLink(provider, url));
}

export function onGoToCardKey(context: ShortcutContext): void {
  const { target } = targetOf(false);
  if (!target) {
    showToast("info", shortcutTexts.noTarget);
    return;
  }
  context.claim();
  const ui = useUiStore.getState();
  const board = boardOf(target);
  if (board) ui.setBoard(`${board.connection_id}:${board.id}`);
  ui.setFlashTask({ board_id: target.board_id, task_id: target.task_id });
  ui.showTask(null);
  ui.go("board");
}

export async function onCompleteTaskKey(context: ShortcutContext): Promise<void> {
  context.claim();
  const { target } = targetOf(false);
  if (!target) {
    showToast("info", shortcutTexts.noCompleteTarget);
    return;
  }
  const board = boardOf(target);
  if (!board) {
    showToast("info", shortcutTexts.boardNotLoaded);
    return;
  }
  const session = cachedActiveSession();
  if (target.running && session && chainsNext(board, session)) {
    await finishJobStep(board);
    return;
  }
  const task = cachedTask(target);
  const title = task?.title || target.title;
  const asking: Task =
    task ??
    ({ id: target.task_id, connection_id: target.connection_id, board_id: target.board_id, title: title ?? "", column_id: "", labels: [] } as unknown as Task);
  if (!(await Promise.resolve(boardLinks().askToSaveChanges(asking, "complete")))) return;
  const note = target.running && session ? boardLinks().putBackNote(session) : null;
  const body = [shortcutTexts.completeBody, note, task && isSharedMissiveInbox(board, task) ? shortcutTexts.missiveShared : null].filter(Boolean).join(" ");
  useUiStore.getState().ask({
    title: shortcutTexts.completeTitle(title ? quoted(title) : null),
    body,
    confirmLabel: shortcutTexts.complete,
    onConfirm: () => {
      if (target.running) void completeActiveTask(board);
      else if (task) void completeTaskOnBoard(board, task);
      else showToast("info", shortcutTexts.taskNotLoaded);
    },
  });
}

/** Registers the task keys; returns their removal. */
export function installTaskKeys(): () => void {
  const removals = [
    registerShortcutHandler("openProvider", (c) => void onOpenProviderKey(c)),
    registerShortcutHandler("goToCard", onGoToCardKey),
    registerShortcutHandler("completeTask", (c) => void onCompleteTaskKey(c)),
  ];
  return () => removals.forEach((remove) => remove());
}
