// Creating a task: a temporary card shows at once and gives way to the hub's answer.
import { applyCachePatch, holdCachePatches } from "../core/cache/patches.ts";
import { withRetry } from "../core/cache/retry.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { listPatch, listKey } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { isTempTask, TEMP_PREFIX } from "./model/index.ts";

export type NewTaskFields = Partial<Omit<Task, "id" | "connection_id" | "board_id" | "title" | "column_id">> & Record<string, unknown>;

/**
 * Creates a task on the board: a temporary card goes first in the list (last for a subtask) until
 * the hub answers. Throws the hub's failure after taking the temporary card away.
 */
export async function addTask(board: Board, title: string, columnId: string, fields: NewTaskFields = {}): Promise<Task> {
  const { qc, hub, now } = boardDeps();
  const { assignees: _assignees, ...shown } = fields;
  const temp: Task = {
    parent_id: null,
    assignees: [],
    start_at: null,
    allotted_minutes: null,
    ...(shown as Partial<Task>),
    connection_id: String(board.connection_id),
    board_id: board.id,
    id: `${TEMP_PREFIX}${now()}`,
    title,
    description: null,
    column_id: columnId,
    url: null,
    due_at: (shown.due_at as string | null | undefined) ?? null,
    labels: Array.isArray(shown.labels) ? (shown.labels as string[]) : [],
    updated_at: null,
  };
  const subtask = !!fields.parent_id;
  const insert = listPatch(board, (list) => (list.some((t) => t.id === temp.id) ? list : subtask ? [...list, temp] : [temp, ...list]));
  await qc.cancelQueries({ queryKey: listKey(board) });
  applyCachePatch(qc, insert);
  const release = holdCachePatches(qc, [insert]);
  const withoutTemp = listPatch(board, (list) => list.filter((t) => t.id !== temp.id));
  let created: Task;
  try {
    created = await withRetry(() => hub().createTask(String(board.connection_id), board.id, { title, column_id: columnId, ...fields }), { retry: false });
  } catch (error) {
    release();
    applyCachePatch(qc, withoutTemp);
    throw error;
  }
  const labels = fields.labels;
  if (Array.isArray(labels) && labels.length > 0 && (created.labels ?? []).length === 0 && !isTempTask(created)) {
    // Some services drop labels on creation: send them again; the first answer stands if that fails.
    try {
      created = await withRetry(() => hub().updateTask(String(board.connection_id), board.id, created.id, { labels }), { retry: false });
    } catch {
      // keep the created task as answered
    }
  }
  release();
  applyCachePatch(
    qc,
    listPatch(board, (list) => {
      const hasAnswer = list.some((t) => t.id === created.id);
      return hasAnswer ? list.filter((t) => t.id !== temp.id) : list.map((t) => (t.id === temp.id ? created : t));
    }),
  );
  void qc.invalidateQueries({ queryKey: listKey(board) });
  return created;
}
