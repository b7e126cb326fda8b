// Board hooks: the task tree of the board's cached list and the automatic finishing of headings.
import { useEffect, useMemo } from "react";
import { applyCachePatch } from "../core/cache/patches.ts";
import { withRetry } from "../core/cache/retry.ts";
import { useBoardTasks } from "../core/cache/hooks.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import { refreshTask, taskPatches } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { autoFinishPlan, cardKey, refOf, taskTree, type TaskTree } from "./model/index.ts";
import { autoFinishing } from "./parentRules.ts";

export function useTaskTree(board: Board | null): TaskTree {
  const tasks = useBoardTasks(board);
  return useMemo(() => taskTree(board ?? { columns: [] }, tasks.data ?? []), [board, tasks.data]);
}

/** Finishes the headings whose subtasks are all done; each parent once until a subtask reopens. */
export function autoFinishHeadings(board: Board, tasks: readonly Task[]): void {
  const plan = autoFinishPlan(board, tasks, autoFinishing);
  for (const key of plan.release) autoFinishing.delete(key);
  const done = plan.doneColumn;
  if (done === null) return;
  const { qc, hub } = boardDeps();
  for (const parent of plan.finish) {
    const key = cardKey(refOf(parent));
    autoFinishing.add(key);
    for (const patch of taskPatches(board, parent, (t) => ({ ...t, column_id: done }))) applyCachePatch(qc, patch);
    useUiStore.getState().setAutoFinished(key, true);
    withRetry(() => hub().updateTask(String(parent.connection_id), parent.board_id, parent.id, { column_id: done }), { retry: false })
      .catch((error: unknown) => showToast("error", errorText(error)))
      .finally(() => refreshTask(parent));
  }
}

export function useParentAutoFinish(board: Board | null, tasks: readonly Task[] | undefined): void {
  useEffect(() => {
    if (board && tasks) autoFinishHeadings(board, tasks);
  }, [board, tasks]);
}
