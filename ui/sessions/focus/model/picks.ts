// The start view's picks: tasks in doing columns and the latest sessions' tasks. Pure.
import type { Board, Task } from "../../../core/hub/records.ts";
import type { Session } from "../../../core/hub/sessionTypes.ts";
import { ageText } from "./helpers.ts";
import { allotmentText } from "./rules.ts";
import { focusTexts as T } from "../texts.ts";

export const DOING_MAX = 8;
export const RECENT_MAX = 6;
export const SHARED_MAX = 6;
export const BOARD_TASKS_MAX = 12;

export interface TaskPick {
  key: string;
  title: string;
  hint: string;
  connection_id: string | number;
  board_id: string;
  board_name: string;
  task_id: string;
  /** The task record, when the pick came from a board's list. */
  task?: Task;
  board?: Board;
}

const key = (c: string | number | null, b: string | null, t: string | null) => `${c}:${b}:${t}`;

const findBoard = (boards: readonly Board[], c: string | number, b: string) => boards.find((x) => String(x.connection_id) === String(c) && x.id === b);

/** Tasks in doing columns of the given boards, the user's own first, at most 8. */
export function doingPicks(tasks: readonly Task[], boards: readonly Board[], isMine: (t: Task) => boolean): TaskPick[] {
  const rows: TaskPick[] = [];
  for (const task of tasks) {
    const board = findBoard(boards, task.connection_id, task.board_id);
    if (!board) continue;
    const column = board.columns.find((c) => c.id === task.column_id);
    if (column?.kind !== "doing") continue;
    rows.push({
      key: key(task.connection_id, task.board_id, task.id),
      title: task.title,
      hint: task.allotted_minutes ? T.allottedHint(board.name, allotmentText(task.allotted_minutes)) : board.name,
      connection_id: task.connection_id,
      board_id: task.board_id,
      board_name: board.name,
      task_id: task.id,
      task,
      board,
    });
  }
  const mine = rows.filter((r) => r.task && isMine(r.task));
  const others = rows.filter((r) => !(r.task && isMine(r.task)));
  return [...mine, ...others].slice(0, DOING_MAX);
}

/** The latest sessions' tasks, not discarded, running or parked, one per task, newest first, at most 6. */
export function recentPicks(sessions: readonly Session[], now: number): TaskPick[] {
  const sorted = [...sessions].sort((a, b) => (b.ended_at ?? b.started_at) - (a.ended_at ?? a.started_at));
  const seen = new Set<string>();
  const rows: TaskPick[] = [];
  for (const s of sorted) {
    if (s.status === "discarded" || s.status === "running" || s.status === "parked") continue;
    if (!s.task_id || !s.board_id || s.connection_id === null) continue;
    const k = key(s.connection_id, s.board_id, s.task_id);
    if (seen.has(k)) continue;
    seen.add(k);
    rows.push({
      key: k,
      title: s.task_title ?? "",
      hint: `${s.board_name ?? ""} · ${ageText(s.ended_at ?? s.started_at, now)}`,
      connection_id: s.connection_id,
      board_id: s.board_id,
      board_name: s.board_name ?? "",
      task_id: s.task_id,
    });
    if (rows.length >= RECENT_MAX) break;
  }
  return rows;
}

/** Rows whose title or hint holds the filter text (any case). */
export function filterPicks<T extends { title: string; hint: string }>(rows: readonly T[], filter: string): T[] {
  const f = filter.trim().toLowerCase();
  if (f === "") return [...rows];
  return rows.filter((r) => r.title.toLowerCase().includes(f) || r.hint.toLowerCase().includes(f));
}
