// What keeping parents and subtasks in step asks for after a task changed column. Pure: the board
// operations carry the plan out.
import type { Board, Task } from "../../core/hub/records.ts";
import { firstDoingColumn, firstDoneColumn, isDoneColumn, kindOf, workingColumns } from "../../core/model/boards/columns.ts";
import { cardKey, isTempTask, refOf } from "../../core/model/boards/keys.ts";
import { subtasksOf } from "./tree.ts";

type RuleBoard = Pick<Board, "columns" | "parents_as_headings">;

export type ParentMove = { parent: Task; to: string; why: "underway" | "finished" | "reopened" };

export interface ParentPlan {
  /** The task heads subtasks on the board: its automatic-finish mark goes and it counts as handled. */
  heading: boolean;
  /** Subtasks not yet done, to ask about when the parent went into done. */
  askAbout: Task[];
  /** Subtasks that sat in the old column and follow the task (`moveNow` still have to move). */
  carry: { subtasks: Task[]; moveNow: Task[] } | null;
  /** The task's parent moves too. */
  parentMove: ParentMove | null;
}

/**
 * The plan after `task` went from `from` to `to`; `before` is the list before the change,
 * `movedAlong` the subtasks already placed with it, `autoFinished` the UI store's marks.
 */
export function parentPlan(
  board: RuleBoard,
  task: Task,
  from: string,
  to: string,
  before: readonly Task[],
  movedAlong: readonly Task[] = [],
  autoFinished: Record<string, boolean> = {},
): ParentPlan {
  const plan: ParentPlan = { heading: false, askAbout: [], carry: null, parentMove: null };
  if (from === to) return plan;
  const wasDone = isDoneColumn(board, from);
  const nowDone = isDoneColumn(board, to);
  const subtasks = subtasksOf(task, before).filter((t) => !isTempTask(t));

  if (subtasks.length > 0) {
    plan.heading = true;
    if (nowDone && !wasDone) {
      plan.askAbout = subtasks.filter((t) => !isDoneColumn(board, t.column_id));
    } else if (!wasDone) {
      const inOld = subtasks.filter((t) => t.column_id === from);
      if (inOld.length > 0) {
        const along = new Set(movedAlong.map((t) => t.id));
        plan.carry = { subtasks: inOld, moveNow: inOld.filter((t) => !along.has(t.id)) };
      }
    }
  }

  const parent = task.parent_id ? before.find((t) => t.id === task.parent_id && t.id !== task.id) : undefined;
  if (!parent || isTempTask(parent)) return plan;
  const toKind = kindOf(board, to);

  if (kindOf(board, parent.column_id) === "todo" && workingColumns(board).some((c) => c.id === to)) {
    const target = toKind === "doing" ? to : (firstDoingColumn(board) ?? to);
    plan.parentMove = { parent, to: target, why: "underway" };
    return plan;
  }
  if (!board.parents_as_headings) return plan;

  const parentDone = isDoneColumn(board, parent.column_id);
  if (nowDone && !wasDone && !parentDone) {
    const siblings = subtasksOf(parent, before).filter((t) => !isTempTask(t));
    const allDone = siblings.every((t) => (t.id === task.id ? true : isDoneColumn(board, t.column_id)));
    if (allDone) plan.parentMove = { parent, to, why: "finished" };
  } else if (wasDone && !nowDone && parentDone && autoFinished[cardKey(refOf(parent))]) {
    plan.parentMove = { parent, to, why: "reopened" };
  }
  return plan;
}

export interface AutoFinishPlan {
  /** Parents with an open subtask: their keys leave the handled set. */
  release: string[];
  /** Parents whose subtasks are all done: move them to the first done column. */
  finish: Task[];
  doneColumn: string | null;
}

/** Headings whose subtasks are all done finish by themselves, once per parent. */
export function autoFinishPlan(board: RuleBoard, tasks: readonly Task[], handled: ReadonlySet<string>): AutoFinishPlan {
  const doneColumn = firstDoneColumn(board);
  const plan: AutoFinishPlan = { release: [], finish: [], doneColumn };
  if (!board.parents_as_headings || doneColumn === null) return plan;
  for (const parent of tasks) {
    if (isTempTask(parent)) continue;
    const subtasks = subtasksOf(parent, tasks);
    if (subtasks.length === 0) continue;
    const key = cardKey(refOf(parent));
    if (subtasks.some((t) => !isDoneColumn(board, t.column_id))) {
      if (handled.has(key)) plan.release.push(key);
    } else if (!isDoneColumn(board, parent.column_id) && !handled.has(key)) {
      plan.finish.push(parent);
    }
  }
  return plan;
}
