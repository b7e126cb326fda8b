// Keeping parents and subtasks in step after a task changed column, and the plain many-task move
// those rules (and catching a parent up) use.
import { applyCachePatch } from "../core/cache/patches.ts";
import { withRetry } from "../core/cache/retry.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { ask, showToast } from "../core/toast/store.ts";
import { listKey, refreshTask, taskPatches } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { cardKey, columnById, isDoneColumn, isTempTask, parentPlan, refOf } from "./model/index.ts";
import { boardTexts } from "./texts.ts";

/** Parents this window is finishing or has just handled, so the automatic finishing acts once. */
export const autoFinishing = new Set<string>();

const keyOf = (task: Task) => cardKey(refOf(task));

/**
 * Moves tasks to a column in the caches and sends every change at once, each once; the first
 * refusal is shown and that task put back.
 */
export async function moveTasks(board: Board, tasks: readonly Task[], columnId: string): Promise<boolean> {
  const { qc, hub } = boardDeps();
  const moving = tasks.filter((t) => !isTempTask(t));
  const restores: Array<() => void> = [];
  for (const task of moving) {
    const from = task.column_id;
    for (const patch of taskPatches(board, task, (t) => ({ ...t, column_id: columnId }))) applyCachePatch(qc, patch);
    restores.push(() => {
      for (const patch of taskPatches(board, task, (t) => ({ ...t, column_id: from }))) applyCachePatch(qc, patch);
    });
  }
  const results = await Promise.allSettled(
    moving.map((task) => withRetry(() => hub().updateTask(String(task.connection_id), task.board_id, task.id, { column_id: columnId }), { retry: false })),
  );
  let ok = true;
  results.forEach((result, i) => {
    if (result.status === "fulfilled") return;
    if (ok) showToast("error", errorText(result.reason));
    ok = false;
    restores[i]!();
  });
  for (const task of moving) refreshTask(task);
  return ok;
}

/**
 * The parent rules after `task` went from `from` to `to`. `before` is the list before the change;
 * `movedAlong` the subtasks that were placed with it.
 */
export async function runParentRules(
  board: Board,
  task: Task,
  from: string,
  to: string,
  before: readonly Task[],
  movedAlong: readonly Task[] = [],
): Promise<void> {
  const ui = useUiStore.getState();
  const plan = parentPlan(board, task, from, to, before, movedAlong, ui.autoFinished);
  if (plan.heading) {
    ui.setAutoFinished(keyOf(task), false);
    autoFinishing.add(keyOf(task));
  }
  if (plan.askAbout.length > 0) {
    const open = plan.askAbout;
    const n = open.length;
    ask({
      title: boardTexts.completeSubtasksTitle(n),
      body: boardTexts.completeSubtasksBody(task.title, n),
      confirmLabel: boardTexts.completeSubtasks(n),
      onConfirm: () => void moveTasks(board, open, to),
      other: { label: boardTexts.leaveSubtasks(n), onPick: () => undefined },
    });
  }
  if (plan.carry) {
    const { subtasks, moveNow } = plan.carry;
    if (moveNow.length > 0) await moveTasks(board, moveNow, to);
    showToast("success", boardTexts.movedWithSubtasks(task.title, subtasks.length), {
      label: boardTexts.undo,
      run: () => void moveTasks(board, [{ ...task, column_id: to }, ...subtasks], from),
    });
  }
  const move = plan.parentMove;
  if (!move) return;
  const { parent } = move;
  // The automatic finishing may have finished the parent already, as soon as the list showed its
  // last subtask done: it is not moved twice.
  const now = boardDeps()
    .qc.getQueryData<Task[]>(listKey(board))
    ?.find((t) => t.id === parent.id);
  const finishedAlready = move.why === "finished" && !!now && isDoneColumn(board, now.column_id);
  if (!finishedAlready) await moveTasks(board, [parent], move.to);
  if (move.why === "underway") {
    showToast("info", boardTexts.underWay(parent.title), {
      label: boardTexts.undo,
      run: () => void moveTasks(board, [{ ...parent, column_id: move.to }], parent.column_id),
    });
  } else if (move.why === "finished") {
    useUiStore.getState().setAutoFinished(keyOf(parent), true);
    showToast("success", boardTexts.allSubtasksDone(parent.title));
  } else {
    useUiStore.getState().setAutoFinished(keyOf(parent), false);
    const column = columnById(board, to)?.name || boardTexts.playColumn;
    showToast("info", boardTexts.reopened(parent.title, task.title, column));
  }
}
