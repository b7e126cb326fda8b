// A board's action set: every change a screen makes to the board's tasks.
import { useMemo, useRef } from "react";
import { errorText } from "../core/hub/errorText.ts";
import type { Board, Task } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import type { StartAsk } from "../sessions/start/index.ts";
import { completeTask } from "./complete.ts";
import { addTask, type NewTaskFields } from "./create.ts";
import { moveTask, placeTask, placeTasks } from "./place.ts";
import { catchUpParent, startTask } from "./start.ts";
import { setTaskField, updateTask, type TaskChange } from "./update.ts";

type EditableField = NonNullable<Task["editable_fields"]>[number];

export interface BoardActions {
  update: (task: Task, patch: TaskChange) => Promise<boolean>;
  setField: (task: Task, field: EditableField, value: unknown) => Promise<boolean>;
  move: (task: Task, columnId: string) => Promise<boolean>;
  place: (task: Task, columnId: string, afterId: string | null) => Promise<boolean>;
  placeMany: (tasks: readonly Task[], columnId: string, afterId: string | null) => Promise<void>;
  complete: (task: Task, options?: { asked?: boolean }) => Promise<boolean>;
  create: (title: string, columnId: string, fields?: NewTaskFields) => Promise<Task | null>;
  /** Starts the card by the start rule; `ask` holds a timer picked for this start. */
  start: (task: Task, ask?: StartAsk) => Promise<boolean>;
  catchUp: (task: Task, columnId: string) => Promise<boolean>;
}

/** The actions on whatever board `current` answers at the moment of each call. */
export function boardActions(current: () => Board): BoardActions {
  return {
    update: (task, patch) => updateTask(current(), task, patch),
    setField: (task, field, value) => setTaskField(task, field, value),
    move: (task, columnId) => moveTask(current(), task, columnId),
    place: (task, columnId, afterId) => placeTask(current(), task, columnId, afterId),
    placeMany: (tasks, columnId, afterId) => placeTasks(current(), tasks, columnId, afterId),
    complete: (task, options) => completeTask(current(), task, options),
    create: async (title, columnId, fields) => {
      try {
        return await addTask(current(), title, columnId, fields);
      } catch (error) {
        showToast("error", errorText(error));
        return null;
      }
    },
    start: (task, ask) => startTask(current(), task, ask),
    catchUp: (task, columnId) => catchUpParent(current(), task, columnId),
  };
}

/** The board's actions; the same object across renders, always acting on the latest board. */
export function useBoardActions(board: Board): BoardActions {
  const latest = useRef(board);
  latest.current = board;
  return useMemo(() => boardActions(() => latest.current), []);
}
