// The keys by which every subsystem names a board, a card and the writes under way on a card.
// A key is opaque: it is built from ids and compared whole, never split back into them.
import type { Board, Task } from "../../hub/records.ts";

/** A card named by its three ids; keys are built from it, never taken apart. */
export interface CardRef {
  connection_id: string | number;
  board_id: string;
  task_id: string;
}

type BoardIds = Pick<Board, "connection_id" | "id"> | { connection_id: string | number; id: string };

export function boardKeyOf(board: BoardIds): string {
  return `${board.connection_id}:${board.id}`;
}

export function cardKey(ref: CardRef): string {
  return `${ref.connection_id}:${ref.board_id}:${ref.task_id}`;
}

/** The card reference of a task record. */
export function refOf(task: Pick<Task, "connection_id" | "board_id" | "id">): CardRef {
  return { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id };
}

export const TEMP_PREFIX = "tmp-";

/** A card still being created: never dragged, moved, completed, opened, started or queued. */
export function isTempTask(task: Pick<Task, "id"> | null | undefined): boolean {
  return !!task && String(task.id).startsWith(TEMP_PREFIX);
}

/** The write key of a task: in flight from its first patch to the end of its write. */
export function taskWriteKey(task: Pick<Task, "connection_id" | "board_id" | "id">): string {
  return `task:${cardKey(refOf(task))}`;
}

/** A completion holds this lock as well as the task's write key. */
export function completeLockKey(task: Pick<Task, "connection_id" | "board_id" | "id">): string {
  return `complete:${taskWriteKey(task)}`;
}
