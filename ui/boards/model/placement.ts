// Where cards go in a board's list when they move, and which cards follow a task.
import type { Board, Task } from "../../core/hub/records.ts";
import type { BoardSort } from "../../core/stores/uiStore.ts";
import { isDoneColumn } from "../../core/model/boards/columns.ts";
import { isTempTask } from "../../core/model/boards/keys.ts";
import { sortTasks } from "../../core/model/boards/sort.ts";

/** The card before the task in its column (temporary cards skipped), or null at the top. */
export function previousCardId(tasks: readonly Task[], task: Pick<Task, "id">, columnId: string): string | null {
  let previous: string | null = null;
  for (const t of tasks) {
    if (t.id === task.id) return previous;
    if (t.column_id === columnId && !isTempTask(t)) previous = t.id;
  }
  return previous;
}

/** The end of a column for a task moving there: its last card that is neither the task nor a subtask of it. */
export function lastCardIdFor(tasks: readonly Task[], task: Pick<Task, "id">, columnId: string): string | null {
  let last: string | null = null;
  for (const t of tasks) {
    if (t.column_id !== columnId || isTempTask(t) || t.id === task.id || t.parent_id === task.id) continue;
    last = t.id;
  }
  return last;
}

/** Subtasks that go along when a task changes column: those in its old column, unless a done column is involved. */
export function subtasksMovingAlong(board: Pick<Board, "columns">, tasks: readonly Task[], task: Task, toColumn: string): Task[] {
  const from = task.column_id;
  if (from === toColumn || isDoneColumn(board, from) || isDoneColumn(board, toColumn)) return [];
  return tasks.filter((t) => t.parent_id === task.id && t.id !== task.id && t.column_id === from && !isTempTask(t));
}

/**
 * The list with `moving` taken out and put, in their order and in the column, right after `afterId`;
 * with no `afterId` before the first card of the column, or at the end of the list when the column
 * holds no card.
 */
export function placeInList(list: readonly Task[], moving: readonly Task[], columnId: string, afterId: string | null): Task[] {
  const ids = new Set(moving.map((t) => t.id));
  const rest = list.filter((t) => !ids.has(t.id));
  const placed = moving.map((t) => (t.column_id === columnId ? t : { ...t, column_id: columnId }));
  let at: number;
  if (afterId !== null) {
    const after = rest.findIndex((t) => t.id === afterId);
    at = after < 0 ? rest.length : after + 1;
  } else {
    const first = rest.findIndex((t) => t.column_id === columnId);
    at = first < 0 ? rest.length : first;
  }
  return [...rest.slice(0, at), ...placed, ...rest.slice(at)];
}

/** The next up to `count` cards of the task's column in the board's order, after it and then from the top. */
export function nextCards(
  tasks: readonly Task[],
  task: Pick<Task, "id" | "column_id">,
  sort: BoardSort | null | undefined,
  count = 3,
): { id: string; title: string }[] {
  const column = sortTasks(
    tasks.filter((t) => t.column_id === task.column_id && !isTempTask(t)),
    sort,
  );
  const at = column.findIndex((t) => t.id === task.id);
  const ordered = at < 0 ? column : [...column.slice(at + 1), ...column.slice(0, at)];
  return ordered
    .filter((t) => t.id !== task.id)
    .slice(0, count)
    .map((t) => ({ id: t.id, title: t.title }));
}
