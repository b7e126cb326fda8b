// Telling the rest of the app what happened to a task: completed (sprint, shared queues and the
// finished-task question) or moved while the timer runs on it.
import type { Board, Task } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import { cachedActiveSession } from "../sessions/index.ts";
import { sameTask } from "../sessions/model/index.ts";
import { cachedList } from "./cache.ts";
import { boardLinks } from "./links.ts";
import { columnById, nextCards, refOf, boardKeyOf, defaultBoardSort, type FinishedTask } from "./model/index.ts";
import { useBoardsStore } from "./store.ts";
import { boardTexts } from "./texts.ts";

export function isRunningTask(task: Pick<Task, "connection_id" | "board_id" | "id">): boolean {
  const session = cachedActiveSession();
  return !!session && sameTask(session, { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id });
}

async function dropFromShared(task: Task): Promise<boolean> {
  try {
    return (await boardLinks().dropFromSharedQueues(refOf(task))) === true;
  } catch (error) {
    console.error(error);
    return false;
  }
}

/**
 * After a completion: the card leaves the sprint and the shared queues; when the timer runs on it
 * (and the board is not a job) the boards' store's `finished` says what comes next. `before` is the list
 * as it was before the card left its column.
 */
export async function completionNotes(board: Board, task: Task, before?: readonly Task[]): Promise<void> {
  const fromShared = await dropFromShared(task);
  if (!isRunningTask(task) || board.job) return;
  const list = before ?? cachedList(board) ?? [];
  const column = list.find((t) => t.id === task.id)?.column_id ?? task.column_id;
  const sort = useUiStore.getState().boardSort[boardKeyOf(board)] ?? defaultBoardSort;
  const finished: FinishedTask = {
    connection_id: String(board.connection_id),
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    title: task.title,
    from_shared: fromShared,
    next: nextCards(list, { id: task.id, column_id: column }, sort),
  };
  useBoardsStore.getState().setFinished(finished);
}

/** The running card went to another column: the queue leaves it, and the user may move on. */
export function runningTaskNote(board: Board, task: Task, columnId: string): void {
  if (!isRunningTask(task)) return;
  const links = boardLinks();
  try {
    links.ignoreForQueue(refOf(task));
  } catch (error) {
    console.error(error);
  }
  if (!links.queueHasCards()) return;
  const name = columnById(board, columnId)?.name ?? columnId;
  showToast("info", boardTexts.stillOnIt(name), { label: boardTexts.nextInQueue, run: () => links.startQueueHead() });
}
