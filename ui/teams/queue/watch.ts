// When a board's task list arrives in the cache, its cards now in a done column leave the queue.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { queueDeps } from "./links.ts";
import { dropDoneFromQueue } from "./operations.ts";
import { cachedMyQueue } from "./save.ts";

/** Watches the cache for board lists; answers the function that stops watching. */
export function watchBoardLists(): () => void {
  const { qc } = queueDeps();
  return qc.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.action.type !== "success") return;
    const key = event.query.queryKey;
    if (key[0] !== "tasks" || key.length !== 3 || key[1] === "doing") return;
    const tasks = event.query.state.data as Task[] | undefined;
    if (!Array.isArray(tasks) || cachedMyQueue().length === 0) return;
    const board = qc.getQueryData<Board[]>(queryKeys.boards)?.find((b) => String(b.connection_id) === String(key[1]) && b.id === key[2]);
    if (board) void dropDoneFromQueue(board, tasks);
  });
}
