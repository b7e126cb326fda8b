// Marking what a change to a task's files or comments makes old: the task, its board's list and, for
// comments, the comments themselves. Keys are compared by value, so a connection id written as a
// number or as text names the same task.
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Task } from "../../core/hub/records.ts";

type Ref = Pick<Task, "connection_id" | "board_id" | "id">;

export function markTaskStale(task: Ref, families: readonly string[] = ["task", "tasks"]): Promise<void> {
  return queryClient.invalidateQueries({
    predicate: (query) => {
      const [family, connection, board, id] = query.queryKey as unknown[];
      if (typeof family !== "string" || !families.includes(family)) return false;
      if (String(connection) !== String(task.connection_id) || board !== task.board_id) return false;
      return family === "tasks" || String(id) === String(task.id);
    },
  });
}
