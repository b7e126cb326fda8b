// The board's cached copies a task operation patches: the board's task list and the task itself.
import type { QueryKey } from "@tanstack/react-query";
import { cachePatch, type CachePatch } from "../core/cache/patches.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { boardDeps } from "./links.ts";

type BoardIds = Pick<Board, "connection_id" | "id">;
type TaskIds = Pick<Task, "connection_id" | "board_id" | "id">;

export const listKey = (board: BoardIds): QueryKey => queryKeys.tasks(board.connection_id, board.id);
export const taskKey = (task: TaskIds): QueryKey => queryKeys.task(task.connection_id, task.board_id, task.id);

export function cachedList(board: BoardIds): Task[] | undefined {
  return boardDeps().qc.getQueryData<Task[]>(listKey(board));
}

/** Every cached list of the board gets `update`. */
export function listPatch(board: BoardIds, update: (list: Task[]) => Task[]): CachePatch<Task[] | undefined> {
  return cachePatch<Task[] | undefined>(listKey(board), (old) => (Array.isArray(old) ? update(old) : old));
}

/** The task's own entry, when cached, gets `update`. */
export function taskPatch(task: TaskIds, update: (task: Task) => Task): CachePatch<Task | undefined> {
  return cachePatch<Task | undefined>(taskKey(task), (old) => (old ? update(old) : old), true);
}

/** Both copies of one task get the same change. */
export function taskPatches(board: BoardIds, task: TaskIds, change: (task: Task) => Task): CachePatch[] {
  return [
    listPatch(board, (list) => (list.some((t) => t.id === task.id) ? list.map((t) => (t.id === task.id ? change(t) : t)) : list)),
    taskPatch(task, change),
  ];
}

/** Takes copies of what the patches touch, to put back when the hub refuses. */
export function snapshotOf(patches: readonly CachePatch[]): () => void {
  const { qc } = boardDeps();
  const saved: { key: QueryKey; data: unknown }[] = [];
  for (const patch of patches) {
    for (const query of qc.getQueryCache().findAll({ queryKey: patch.queryKey, exact: patch.exact ?? false })) {
      saved.push({ key: query.queryKey, data: query.state.data });
    }
  }
  return () => {
    for (const { key, data } of saved) if (data !== undefined) qc.setQueryData(key, data);
  };
}

/** Marks stale the board's list, the task, its time, the board's job and the doing list. */
export function refreshTask(task: TaskIds): void {
  const { qc } = boardDeps();
  for (const key of [
    queryKeys.tasks(task.connection_id, task.board_id),
    queryKeys.task(task.connection_id, task.board_id, task.id),
    queryKeys.taskTime(task.connection_id, task.board_id, task.id),
    queryKeys.job(task.connection_id, task.board_id),
    queryKeys.doing,
  ]) {
    void qc.invalidateQueries({ queryKey: key });
  }
}
