// Changing a task's fields (a column among them) and its provider custom fields.
import { applyCachePatch } from "../core/cache/patches.ts";
import { optimisticWrite } from "../core/cache/optimisticWrite.ts";
import { withRetry } from "../core/cache/retry.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { askYesNo, showToast } from "../core/toast/store.ts";
import { cachedList, refreshTask, snapshotOf, taskKey, taskPatch, taskPatches } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { isDoneColumn, isSharedMissiveInbox, taskWriteKey } from "./model/index.ts";
import { completionNotes, runningTaskNote } from "./notes.ts";
import { boardTexts } from "./texts.ts";

export type TaskChange = Partial<Task> & Record<string, unknown>;

/** Asks before closing a conversation others can see; true to go on. */
export function askCloseForEveryone(board: Board, task: Task): Promise<boolean> {
  if (!isSharedMissiveInbox(board, task)) return Promise.resolve(true);
  return askYesNo({
    title: boardTexts.closeForEveryoneTitle,
    body: boardTexts.closeForEveryoneBody(task.title),
    confirmLabel: boardTexts.closeForEveryone,
  });
}

/** The same question for a move into done from a column that is not. */
export async function confirmCloseForEveryone(board: Board, task: Task, toColumn: string | undefined): Promise<boolean> {
  if (toColumn === undefined || !isDoneColumn(board, toColumn) || isDoneColumn(board, task.column_id)) return true;
  return askCloseForEveryone(board, task);
}

export async function updateTask(board: Board, task: Task, patch: TaskChange): Promise<boolean> {
  const toColumn = typeof patch.column_id === "string" ? patch.column_id : undefined;
  if (!(await confirmCloseForEveryone(board, task, toColumn))) return false;
  const { qc, hub } = boardDeps();
  const before = cachedList(board);
  const { assignees, ...shown } = patch;
  const result = await optimisticWrite<Task>({
    key: taskWriteKey(task),
    qc,
    lock: false,
    patches: taskPatches(board, task, (t) => ({ ...t, ...shown })),
    run: () => hub().updateTask(String(task.connection_id), task.board_id, task.id, patch),
    failure: (error) => errorText(error),
    onSuccess: (answer) => {
      if (assignees === undefined || !answer) return;
      for (const p of taskPatches(board, task, (t) => ({ ...t, assignees: answer.assignees ?? [] }))) applyCachePatch(qc, p);
    },
  });
  if (result.status === "ok" && toColumn !== undefined && toColumn !== task.column_id) {
    if (isDoneColumn(board, toColumn) && !isDoneColumn(board, task.column_id)) await completionNotes(board, task, before);
    else runningTaskNote(board, task, toColumn);
  }
  refreshTask(task);
  return result.status === "ok";
}

type EditableField = NonNullable<Task["editable_fields"]>[number];

export async function setTaskField(task: Task, field: EditableField, value: unknown): Promise<boolean> {
  const { qc, hub } = boardDeps();
  const patch = taskPatch(task, (t) => ({
    ...t,
    fields: { ...(t.fields ?? {}), [field.name]: value as string | number | boolean },
    editable_fields: (t.editable_fields ?? []).map((f) => (f.id === field.id ? { ...f, value } : f)),
  }));
  const restore = snapshotOf([patch]);
  applyCachePatch(qc, patch);
  try {
    const answer = await withRetry(() => hub().updateTask(String(task.connection_id), task.board_id, task.id, { custom_fields: { [field.id]: value } }), {
      retry: false,
    });
    if (answer?.sync_state === "failed") throw new Error(answer.sync_error || boardTexts.fieldNotSaved(field.name));
    if (answer?.sync_state !== "pending") void qc.invalidateQueries({ queryKey: taskKey(task) });
    return true;
  } catch (error) {
    restore();
    showToast("error", errorText(error));
    refreshTask(task);
    return false;
  }
}
