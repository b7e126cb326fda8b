// Completing tasks: from a board (with the parent rules), on a board without further ado, and the
// running session's task.
import { CancelledError } from "@tanstack/react-query";
import { applyCachePatch, holdCachePatches, type CachePatch } from "../core/cache/patches.ts";
import { isRetryable, withRetry } from "../core/cache/retry.ts";
import { runIfFree, withWriteKeys } from "../core/cache/writeKeys.ts";
import { HubError } from "../core/hub/errors.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { cachedActiveSession } from "../sessions/index.ts";
import { cachedList, listKey, listPatch, refreshTask, snapshotOf, taskPatch } from "./cache.ts";
import { boardDeps, boardLinks } from "./links.ts";
import { completeLockKey, firstDoneColumn, isDoneColumn, isTempTask, taskWriteKey } from "./model/index.ts";
import { completionNotes } from "./notes.ts";
import { runParentRules } from "./parentRules.ts";
import { boardTexts } from "./texts.ts";
import { askCloseForEveryone } from "./update.ts";

/** The card goes to the board's first done column, or leaves the list when the board has none. */
function completionPatches(board: Board, task: Task): CachePatch[] {
  const done = firstDoneColumn(board);
  return [
    listPatch(board, (list) => (done === null ? list.filter((t) => t.id !== task.id) : list.map((t) => (t.id === task.id ? { ...t, column_id: done } : t)))),
    taskPatch(task, (t) => (done === null ? t : { ...t, column_id: done })),
  ];
}

/**
 * After a completion that got no answer, the hub's own view decides: the task in a done column, or
 * gone from a board without one (an archived card), counts as completed.
 */
async function doneAfterAll(board: Board, task: Task): Promise<boolean> {
  try {
    const now = await boardDeps().hub().task(String(task.connection_id), task.board_id, task.id);
    return isDoneColumn(board, now?.column_id);
  } catch (error) {
    return firstDoneColumn(board) === null && error instanceof HubError && error.status === 404;
  }
}

/**
 * Completes the task on the board; true when done. `restore` puts back the copies as they were
 * before the caller's own patch, when it made one.
 */
export async function completeTaskOnBoard(board: Board, task: Task, restore?: () => void, before?: readonly Task[]): Promise<boolean> {
  const { qc, hub } = boardDeps();
  const patches = completionPatches(board, task);
  const listBefore = before ?? cachedList(board);
  const putBack = restore ?? snapshotOf(patches);
  for (const patch of patches) applyCachePatch(qc, patch);
  try {
    let done = false;
    let failure: unknown = null;
    try {
      await withRetry(() => hub().completeTask(String(task.connection_id), task.board_id, task.id));
      done = true;
    } catch (error) {
      failure = error;
      if (isRetryable(error)) done = await doneAfterAll(board, task);
    }
    if (done) {
      showToast("success", boardTexts.completed(task.title));
      await completionNotes(board, task, listBefore);
      return true;
    }
    putBack();
    const text = isRetryable(failure) ? boardTexts.completeTimedOut(task.title) : errorText(failure);
    showToast("error", text, { label: boardTexts.retry, run: () => void completeTaskOnBoard(board, task) });
    return false;
  } finally {
    refreshTask(task);
  }
}

/** Completes a task from its board: asks first where needed, once at a time per task. */
export async function completeTask(board: Board, task: Task, options: { asked?: boolean } = {}): Promise<boolean> {
  if (isTempTask(task)) return false;
  const before = cachedList(board) ?? [];
  const current = before.find((t) => t.id === task.id) ?? task;
  if (!options.asked) {
    if (!(await boardLinks().askToSaveChanges(current, "complete"))) return false;
    if (!isDoneColumn(board, current.column_id) && !(await askCloseForEveryone(board, current))) return false;
  }
  const result = await runIfFree(completeLockKey(current), () =>
    withWriteKeys(taskWriteKey(current), async () => {
      const { qc } = boardDeps();
      await qc.cancelQueries({ queryKey: listKey(board) });
      const patches = completionPatches(board, current);
      const restore = snapshotOf(patches);
      for (const patch of patches) applyCachePatch(qc, patch);
      const release = holdCachePatches(qc, patches);
      let ok: boolean;
      try {
        ok = await completeTaskOnBoard(
          board,
          current,
          () => {
            release();
            restore();
          },
          before,
        );
      } finally {
        release();
      }
      const done = firstDoneColumn(board);
      if (ok && done !== null) await runParentRules(board, current, current.column_id, done, before);
      return ok;
    }),
  );
  return result ?? false;
}

const FRESH_LIST_MS = 60_000;

async function readBoardList(board: Board): Promise<Task[]> {
  const { qc, hub, now } = boardDeps();
  const key = listKey(board);
  const state = qc.getQueryState<Task[]>(key);
  if (state?.data && now() - state.dataUpdatedAt < FRESH_LIST_MS) return state.data;
  try {
    return await qc.fetchQuery({ queryKey: key, queryFn: () => hub().tasks(String(board.connection_id), board.id) });
  } catch (error) {
    if (!(error instanceof CancelledError)) throw error;
    return qc.getQueryData<Task[]>(key) ?? (await hub().tasks(String(board.connection_id), board.id));
  }
}

/** Completes the running session's task on this board, once, without the board's rules. */
export async function completeActiveTask(board: Board): Promise<boolean> {
  const session = cachedActiveSession();
  if (!session || session.task_id === null || String(session.connection_id) !== String(board.connection_id) || session.board_id !== board.id) {
    return false;
  }
  const { qc, hub } = boardDeps();
  let list: Task[];
  try {
    list = await readBoardList(board);
  } catch {
    list = cachedList(board) ?? [];
  }
  const task: Task =
    list.find((t) => t.id === session.task_id) ??
    ({
      id: session.task_id,
      connection_id: String(board.connection_id),
      board_id: board.id,
      column_id: "",
      parent_id: null,
      title: session.task_title ?? "",
      labels: [],
      assignees: [],
      start_at: null,
      due_at: null,
      allotted_minutes: null,
    } satisfies Task);
  const patches = firstDoneColumn(board) === null ? [] : completionPatches(board, task);
  const restore = snapshotOf(patches);
  for (const patch of patches) applyCachePatch(qc, patch);
  try {
    await withRetry(() => hub().completeTask(String(board.connection_id), board.id, task.id), { retry: false });
    showToast("success", boardTexts.completed(task.title));
    await completionNotes(board, task, list);
    return true;
  } catch (error) {
    restore();
    showToast("error", errorText(error));
    return false;
  } finally {
    refreshTask(task);
  }
}
