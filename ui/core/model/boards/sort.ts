// Board sorts: the order cards are shown in, and the order queues, sprints and starts take them in.
import type { Task } from "../../hub/records.ts";
import type { BoardSort, BoardSortBy } from "../../stores/uiStore.ts";

export const defaultBoardSort: BoardSort = { by: "manual", reverse: false };

export const boardSortLabels: Record<BoardSortBy, string> = {
  manual: "Manual",
  due: "Due date",
  priority: "Priority",
  newest: "Newest",
  oldest: "Oldest",
  title: "Title",
};

type Sortable = Pick<Task, "title" | "due_at" | "priority" | "created_at">;

const instant = (text: string | null | undefined): number | null => {
  if (!text) return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : ms;
};

function valueOf(task: Sortable, by: BoardSortBy): number | string | null {
  switch (by) {
    case "due":
      return instant(task.due_at);
    case "priority":
      return typeof task.priority === "number" && Number.isFinite(task.priority) ? task.priority : null;
    case "newest": {
      const at = instant(task.created_at);
      return at === null ? null : -at;
    }
    case "oldest":
      return instant(task.created_at);
    case "title":
      return typeof task.title === "string" ? task.title.toLowerCase() : null;
    default:
      return null;
  }
}

function compare(a: number | string, b: number | string): number {
  if (typeof a === "string" || typeof b === "string") return String(a).localeCompare(String(b));
  return a - b;
}

/**
 * Sorted copy. "manual" keeps the hub's order. Tasks without a value go last in the order they came;
 * ties keep their order; reverse flips only the valued tasks.
 */
export function sortTasks<T extends Sortable>(tasks: readonly T[], sort: BoardSort | null | undefined): T[] {
  if (!sort || sort.by === "manual") return [...tasks];
  const valued: { task: T; value: number | string; at: number }[] = [];
  const rest: T[] = [];
  tasks.forEach((task, at) => {
    const value = valueOf(task, sort.by);
    if (value === null) rest.push(task);
    else valued.push({ task, value, at });
  });
  const sign = sort.reverse ? -1 : 1;
  valued.sort((x, y) => sign * compare(x.value, y.value) || x.at - y.at);
  return [...valued.map((v) => v.task), ...rest];
}

/** The sorts worth offering for these tasks, in menu order. */
export function boardSortChoices(tasks: readonly Sortable[]): { by: BoardSortBy; label: string }[] {
  const by: BoardSortBy[] = ["manual", "due"];
  if (tasks.some((t) => typeof t.priority === "number")) by.push("priority");
  if (tasks.some((t) => !!t.created_at)) by.push("newest", "oldest");
  by.push("title");
  return by.map((b) => ({ by: b, label: boardSortLabels[b] }));
}
