// Changes the hub failed to write on to a task's service: retried or dismissed.
import { applyCachePatch } from "../core/cache/patches.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Task } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { listKey, taskPatch } from "./cache.ts";
import { cachePatch } from "../core/cache/patches.ts";
import { boardDeps } from "./links.ts";
import { boardTexts } from "./texts.ts";

/** After a retry the hub writes again; the board is read once it has had a moment. */
export const REREAD_AFTER_RETRY_MS = 2500;

const boardOf = (task: Task) => ({ connection_id: task.connection_id, id: task.board_id });

/** The id of the task's failed write: its own, else the hub's list of failed writes. */
async function failedWriteId(task: Task): Promise<string | null> {
  if (task.sync_write_id) return String(task.sync_write_id);
  const writes = await boardDeps().hub().failedWrites();
  const found = (writes ?? []).find(
    (w) => String(w.connection_id) === String(task.connection_id) && w.board_id === task.board_id && String(w.task_id) === String(task.id),
  );
  return found ? String(found.id) : null;
}

export async function retryFailedWrite(task: Task): Promise<boolean> {
  const { qc, hub } = boardDeps();
  try {
    const id = await failedWriteId(task);
    if (id === null) {
      showToast("error", boardTexts.noFailedWrite);
      return false;
    }
    // The id comes from the hub: it is encoded into the path, and the call keeps the client's time limit.
    await hub().core.request("POST", `/writes/${encodeURIComponent(id)}/retry`);
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  }
  const pending = (t: Task): Task => ({ ...t, sync_state: "pending", sync_error: null });
  applyCachePatch(
    qc,
    cachePatch<Task[] | undefined>(listKey(boardOf(task)), (list) => (Array.isArray(list) ? list.map((t) => (t.id === task.id ? pending(t) : t)) : list)),
  );
  applyCachePatch(qc, taskPatch(task, pending));
  setTimeout(() => {
    void qc.invalidateQueries({ queryKey: listKey(boardOf(task)) });
    void qc.invalidateQueries({ queryKey: queryKeys.doing });
  }, REREAD_AFTER_RETRY_MS);
  return true;
}

export async function discardFailedWrite(task: Task): Promise<boolean> {
  const { qc, hub } = boardDeps();
  try {
    const id = await failedWriteId(task);
    if (id === null) return false;
    await hub().discardWrite(id);
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  }
  await qc.refetchQueries({ queryKey: listKey(boardOf(task)) });
  return true;
}

/** Retries each failed task in turn and says how many changes went back in line. */
export async function retryAllFailedWrites(tasks: readonly Task[]): Promise<number> {
  let requeued = 0;
  for (const task of tasks) if (await retryFailedWrite(task)) requeued += 1;
  if (requeued > 0) showToast("success", boardTexts.requeued(requeued));
  return requeued;
}

export async function dismissAllFailedWrites(tasks: readonly Task[]): Promise<void> {
  for (const task of tasks) await discardFailedWrite(task);
}
