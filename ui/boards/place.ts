// Moving cards: one card to a place among the cards of a column (its subtasks going along), to the
// end of a column, or several cards at once.
import { applyCachePatch, holdCachePatches } from "../core/cache/patches.ts";
import { optimisticWrite } from "../core/cache/optimisticWrite.ts";
import { withRetry } from "../core/cache/retry.ts";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { cachedList, listKey, listPatch, refreshTask, taskPatch } from "./cache.ts";
import { boardDeps, boardLinks } from "./links.ts";
import { isDoneColumn, isTempTask, lastCardIdFor, placeInList, previousCardId, refOf, subtasksMovingAlong, taskWriteKey } from "./model/index.ts";
import { completionNotes, runningTaskNote } from "./notes.ts";
import { runParentRules } from "./parentRules.ts";
import { boardTexts } from "./texts.ts";
import { confirmCloseForEveryone } from "./update.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";

const update = (task: Task, patch: Record<string, unknown>) => boardDeps().hub().updateTask(String(task.connection_id), task.board_id, task.id, patch);

/** How a move tells the rest of the app: `note` false leaves out the running-task note (a move the start itself made). */
export interface PlaceOptions {
  note?: boolean;
}

/** What follows a column change that the hub took: completion notes into done, else the running-task note. */
async function afterColumnChange(board: Board, task: Task, from: string, to: string, before: readonly Task[], note: boolean): Promise<void> {
  if (from === to) return;
  if (isDoneColumn(board, to) && !isDoneColumn(board, from)) await completionNotes(board, task, before);
  else if (note) runningTaskNote(board, task, to);
}

/** Moves the task into the column right after `afterId` (null: at the top). */
export async function placeTask(board: Board, task: Task, columnId: string, target: string | null, { note = true }: PlaceOptions = {}): Promise<boolean> {
  if (isTempTask(task) || target === task.id) return false;
  const before = cachedList(board) ?? [];
  // A card still being created is no place to go after: the card before it is.
  const afterId = target !== null && isTempTask({ id: target }) ? previousCardId(before, { id: target }, columnId) : target;
  const current = before.find((t) => t.id === task.id) ?? task;
  const from = current.column_id;
  if (from === columnId && previousCardId(before, current, columnId) === afterId) return true;
  if (!(await confirmCloseForEveryone(board, current, columnId))) return false;

  const moving = subtasksMovingAlong(board, before, current, columnId);
  const { qc } = boardDeps();
  const list = listPatch(board, (old) => placeInList(old, [current, ...moving], columnId, afterId));
  const body: Record<string, unknown> = { after_task_id: afterId };
  if (from !== columnId) body.column_id = columnId;

  let releaseList: () => void = () => {};
  const result = await optimisticWrite<Task>({
    key: taskWriteKey(current),
    qc,
    lock: false,
    patches: [list, taskPatch(current, (t) => ({ ...t, column_id: columnId }))],
    run: () => update(current, body),
    onSuccess: () => {
      // The subtasks are written after the card: their places stay shown until then.
      if (moving.length > 0) releaseList = holdCachePatches(qc, [list]);
    },
    failure: boardTexts.couldNotMove(current.title),
  });
  if (result.status !== "ok") return false;

  try {
    await afterColumnChange(board, current, from, columnId, before, note);
    let previous = current.id;
    for (const sub of moving) {
      try {
        await withRetry(() => update(sub, { column_id: columnId, after_task_id: previous }));
      } catch (error) {
        showToast("error", errorText(error));
      }
      previous = sub.id;
    }
  } finally {
    releaseList();
  }
  await runParentRules(board, current, from, columnId, before, moving);
  refreshTask(current);
  return true;
}

/** Moves the task to the end of the column; nothing when it is there already. */
export async function moveTask(board: Board, task: Task, columnId: string, options: PlaceOptions = {}): Promise<boolean> {
  const list = cachedList(board) ?? [];
  const current = list.find((t) => t.id === task.id) ?? task;
  if (current.column_id === columnId) return false;
  return placeTask(board, current, columnId, lastCardIdFor(list, current, columnId), options);
}

/** Moves several cards (with the subtasks of picked parents) into the column after `afterId`, one write at a time. */
export async function placeTasks(board: Board, tasks: readonly Task[], columnId: string, afterId: string | null): Promise<void> {
  const { qc } = boardDeps();
  const before = cachedList(board) ?? [];
  const fresh = (t: Task) => before.find((x) => x.id === t.id) ?? t;
  const picked: Task[] = [];
  for (const task of tasks.filter((t) => !isTempTask(t)).map(fresh)) {
    if (await confirmCloseForEveryone(board, task, columnId)) picked.push(task);
  }
  if (picked.length === 0) return;
  const pickedIds = new Set(picked.map((t) => t.id));
  const order: { task: Task; along: Task[] }[] = picked.map((task) => ({
    task,
    along: subtasksMovingAlong(board, before, task, columnId).filter((s) => !pickedIds.has(s.id)),
  }));
  const all = order.flatMap(({ task, along }) => [task, ...along]);
  const patch = listPatch(board, (old) => placeInList(old, all, columnId, afterId));
  await qc.cancelQueries({ queryKey: listKey(board) });
  applyCachePatch(qc, patch);
  const release = holdCachePatches(qc, [patch]);
  let lastError: unknown = null;
  try {
    let previous = afterId;
    for (const task of all) {
      const body: Record<string, unknown> = { after_task_id: previous };
      if (task.column_id !== columnId) body.column_id = columnId;
      try {
        await withRetry(() => update(task, body), { retry: false });
        if (isDoneColumn(board, columnId) && !isDoneColumn(board, task.column_id)) {
          await Promise.resolve(boardLinks().dropFromSharedQueues(refOf(task))).catch(() => false);
        }
      } catch (error) {
        lastError = error;
      }
      previous = task.id;
    }
    if (lastError !== null) showToast("error", errorText(lastError));
    for (const { task, along } of order) {
      // Each task's rules see the board as this move and the rules run so far left it, with only the
      // task and the subtasks it took along back where they were: a parent picked with its subtask is
      // not sent back to doing, and a parent is moved once for several of its subtasks.
      const from = new Map([task, ...along].map((t) => [t.id, t.column_id]));
      const seen = (cachedList(board) ?? before).map((t) => (from.has(t.id) ? { ...t, column_id: from.get(t.id)! } : t));
      await runParentRules(board, task, task.column_id, columnId, seen, along);
    }
  } finally {
    release();
  }
  void qc.invalidateQueries({ queryKey: listKey(board) });
  void qc.invalidateQueries({ queryKey: queryKeys.doing });
}
