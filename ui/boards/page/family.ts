// The board's task tree (parents, subtasks, columns) for the cards and rows of the board in view,
// worked out once per list by the board screen and handed down, and the clock that dates on cards use.
import { createContext, useContext, useEffect, useState } from "react";
import type { Task } from "../../core/hub/records.ts";
import { taskTree, type TaskTree } from "../model/index.ts";

const noTree = taskTree({ columns: [] }, []);

/** The tree of the board in view; the board screen provides it from `useTaskTree`. */
export const BoardTreeContext = createContext<TaskTree>(noTree);

export const useBoardTree = (): TaskTree => useContext(BoardTreeContext);

/** The task's subtasks in list order. */
export const subtasksIn = (tree: TaskTree, id: string): Task[] => tree.childrenOf.get(id) ?? [];

/** The time, moving on once a minute: dates on cards change by the day, not by the frame. */
export function useMinuteNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}
