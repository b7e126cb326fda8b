// Parents and subtasks: subtask order, the task tree of a board, headings and family colours.
import type { Board, Task } from "../../core/hub/records.ts";
import type { BoardSort } from "../../core/stores/uiStore.ts";
import { isDoneColumn } from "../../core/model/boards/columns.ts";
import { sortTasks } from "../../core/model/boards/sort.ts";

type Node = Pick<Task, "id" | "parent_id">;

/** Each subtask right after its parent (and the parent's earlier subtasks), depth first, in list order. */
export function nestSubtasks<T extends Node>(tasks: readonly T[]): T[] {
  const ids = new Set(tasks.map((t) => t.id));
  const children = new Map<string, T[]>();
  const roots: T[] = [];
  for (const task of tasks) {
    if (task.parent_id && task.parent_id !== task.id && ids.has(task.parent_id)) {
      const list = children.get(task.parent_id) ?? [];
      list.push(task);
      children.set(task.parent_id, list);
    } else {
      roots.push(task);
    }
  }
  const out: T[] = [];
  const placed = new Set<string>();
  const visit = (task: T) => {
    if (placed.has(task.id)) return;
    placed.add(task.id);
    out.push(task);
    for (const child of children.get(task.id) ?? []) visit(child);
  };
  roots.forEach(visit);
  // A loop of parents has no root: keep its tasks rather than lose them.
  for (const task of tasks) visit(task);
  return out;
}

/** The board's order: sorted, then each subtask under its parent. */
export function orderBoard<T extends Node & Pick<Task, "title" | "due_at" | "priority" | "created_at">>(
  tasks: readonly T[],
  sort: BoardSort | null | undefined,
): T[] {
  return nestSubtasks(sortTasks(tasks, sort));
}

export interface TaskTree {
  titleOf: Map<string, string>;
  childrenOf: Map<string, Task[]>;
  columnOf: Map<string, string>;
  isDone: (taskId: string) => boolean;
}

export function taskTree(board: Pick<Board, "columns">, tasks: readonly Task[]): TaskTree {
  const titleOf = new Map<string, string>();
  const childrenOf = new Map<string, Task[]>();
  const columnOf = new Map<string, string>();
  for (const task of tasks) {
    titleOf.set(task.id, task.title);
    columnOf.set(task.id, task.column_id);
  }
  for (const task of tasks) {
    if (!task.parent_id || task.parent_id === task.id || !titleOf.has(task.parent_id)) continue;
    const list = childrenOf.get(task.parent_id) ?? [];
    list.push(task);
    childrenOf.set(task.parent_id, list);
  }
  return { titleOf, childrenOf, columnOf, isDone: (id) => isDoneColumn(board, columnOf.get(id)) };
}

export function subtasksOf<T extends Node>(task: Pick<Task, "id">, tasks: readonly T[]): T[] {
  return tasks.filter((t) => t.parent_id === task.id && t.id !== task.id);
}

/** On a board with parents as headings, a task with a subtask on the board is a heading. */
export function isHeadingParent(board: Pick<Board, "parents_as_headings">, task: Pick<Task, "id">, tasks: readonly Node[]): boolean {
  return board.parents_as_headings === true && tasks.some((t) => t.parent_id === task.id && t.id !== task.id);
}

/** Each picked heading gives way to its subtasks that are not done; repeats are dropped. */
export function applyParentHeadings<T extends Task>(board: Pick<Board, "parents_as_headings" | "columns">, picked: readonly T[], tasks: readonly T[]): T[] {
  const out: T[] = [];
  const seen = new Set<string>();
  const add = (task: T) => {
    if (seen.has(task.id)) return;
    seen.add(task.id);
    out.push(task);
  };
  for (const task of picked) {
    if (!isHeadingParent(board, task, tasks)) add(task);
    else for (const sub of subtasksOf(task, tasks)) if (!isDoneColumn(board, sub.column_id)) add(sub);
  }
  return out;
}

/** The family colour of a parent and its subtasks. */
export function hashColor(text: string): string {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = (h * 31 + text.charCodeAt(i)) % 360;
  return `hsl(${h} 62% 62%)`;
}
