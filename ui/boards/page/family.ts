// Parents and subtasks of a board's list looked up by id, built once per list (cards ask for them on
// every render, and a board may hold thousands).
import { useEffect, useState } from "react";
import type { Task } from "../../frame/hub/records.ts";

interface FamilyIndex {
  byId: Map<string, Task>;
  children: Map<string, Task[]>;
}

const indexes = new WeakMap<readonly Task[], FamilyIndex>();

function indexOf(all: readonly Task[]): FamilyIndex {
  let index = indexes.get(all);
  if (!index) {
    const byId = new Map(all.map((t) => [t.id, t]));
    const children = new Map<string, Task[]>();
    for (const t of all) {
      if (!t.parent_id || t.parent_id === t.id) continue;
      const list = children.get(t.parent_id);
      if (list) list.push(t);
      else children.set(t.parent_id, [t]);
    }
    index = { byId, children };
    indexes.set(all, index);
  }
  return index;
}

/** The task's subtasks in list order. */
export const childrenOf = (all: readonly Task[], id: string): Task[] => indexOf(all).children.get(id) ?? [];

/** The task's parent, when it is on the list. */
export const parentOf = (all: readonly Task[], task: Pick<Task, "parent_id">): Task | undefined =>
  task.parent_id ? indexOf(all).byId.get(task.parent_id) : undefined;

/** The time, moving on once a minute: dates on cards change by the day, not by the frame. */
export function useMinuteNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 60_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}
