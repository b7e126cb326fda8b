// Starting a timer on a card, and catching a parent up with its subtask.
import type { Board, Task } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { startTimer, type StartInput } from "../sessions/index.ts";
import { cardStartInput, type StartAsk } from "../sessions/start/index.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { cachedList } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { cardKey, isDoneColumn, isHeadingParent, isTempTask, refOf, subtasksOf } from "./model/index.ts";
import { autoFinishing, moveTasks } from "./parentRules.ts";

/** The card a start on `task` starts: a heading starts its first open subtask. */
export function startTarget(board: Board, task: Task, list: readonly Task[]): Task {
  if (!isHeadingParent(board, task, list)) return task;
  return subtasksOf(task, list).find((t) => !isTempTask(t) && !isDoneColumn(board, t.column_id)) ?? task;
}

/**
 * The session input by the start rule: the start options (or the timer picked for this start), a
 * card with its own timer keeping it unless the user picked one; travel and private always go.
 */
export function startInputFor(board: Board, task: Task, ask: StartAsk = {}): StartInput {
  const ref = { connection_id: task.connection_id, board_id: task.board_id, board_name: board.name, task_id: task.id, task_title: task.title };
  return cardStartInput(ref, task, ask).input;
}

export async function startTask(board: Board, task: Task, ask?: StartAsk): Promise<boolean> {
  if (isTempTask(task)) return false;
  const target = startTarget(board, task, cachedList(board) ?? []);
  const started = await startTimer(startInputFor(board, target, ask));
  if (started) {
    const { qc } = boardDeps();
    void qc.invalidateQueries({ queryKey: queryKeys.task(target.connection_id, target.board_id, target.id) });
    void qc.invalidateQueries({ queryKey: queryKeys.taskTime(target.connection_id, target.board_id, target.id) });
  }
  return started;
}

/** The parent goes to the subtask's column and is no longer marked as finished by itself. */
export async function catchUpParent(board: Board, parent: Task, columnId: string): Promise<boolean> {
  const key = cardKey(refOf(parent));
  useUiStore.getState().setAutoFinished(key, false);
  autoFinishing.add(key);
  return moveTasks(board, [parent], columnId);
}
