// What the picked bar and the card menu do to several cards at once.
import type { Board, Task } from "../../core/hub/records.ts";
import { showToast } from "../../core/toast/store.ts";
import type { BoardActions } from "../actions.ts";
import { firstDoneColumn, isTempTask } from "../model/index.ts";
import { boardPageLinks } from "./links.ts";
import { pageTexts } from "./texts.ts";

/** Moves the cards into a column: one with `move`, several together after the target's last card that stays. */
export async function moveTasks(actions: BoardActions, tasks: readonly Task[], columnId: string, all: readonly Task[]): Promise<void> {
  const ids = new Set(tasks.map((t) => t.id));
  // A picked subtask whose parent is picked in the same column goes along with its parent.
  const lead = tasks.filter((t) => !(t.parent_id && ids.has(t.parent_id) && all.find((p) => p.id === t.parent_id)?.column_id === t.column_id));
  const moving = lead.filter((t) => t.column_id !== columnId && !isTempTask(t));
  if (moving.length === 0) return;
  if (moving.length === 1) {
    await actions.move(moving[0]!, columnId);
    return;
  }
  const staying = all.filter((t) => t.column_id === columnId && !ids.has(t.id) && !isTempTask(t));
  const after = staying.length > 0 ? staying[staying.length - 1]!.id : null;
  await actions.placeMany(moving, columnId, after);
}

/** Completes each card not already in the first done column, one after another. */
export async function completeTasks(actions: BoardActions, tasks: readonly Task[], board: Pick<Board, "columns">): Promise<void> {
  const done = firstDoneColumn(board);
  for (const task of tasks) {
    if (task.column_id === done || isTempTask(task)) continue;
    await actions.complete(task);
  }
}

/** Adds each card to the user's queue. */
export async function queueTasks(board: Board, tasks: readonly Task[]): Promise<void> {
  const add = boardPageLinks().addToQueue;
  if (add)
    await add(
      board,
      tasks.filter((t) => !isTempTask(t)),
    );
}

const joinNames = (names: readonly string[]) => (names.length <= 1 ? (names[0] ?? "") : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`);

/** Adds the chosen people to each card's assignees, with Undo putting back who was on each. */
export async function giveTasks(
  actions: BoardActions,
  tasks: readonly Task[],
  people: readonly { id: string | number; name: string }[],
  names: readonly string[],
): Promise<void> {
  const changes = tasks
    .filter((t) => !isTempTask(t))
    .map((task) => {
      const before = task.assignees ?? [];
      const added = people.filter((p) => !before.some((a) => String(a.id) === String(p.id)));
      return { task, before, after: [...before, ...added.map((p) => ({ id: p.id, name: p.name }))], changed: added.length > 0 };
    })
    .filter((c) => c.changed);
  if (changes.length === 0) {
    showToast("info", tasks.length === 1 ? pageTexts.onItAlready : pageTexts.onAllAlready);
    return;
  }
  const saved: typeof changes = [];
  for (const change of changes) {
    if (await actions.update(change.task, { assignees: change.after })) saved.push(change);
  }
  if (saved.length === 0) return;
  const who = joinNames(names);
  const message = saved.length === 1 ? pageTexts.gave(saved[0]!.task.title, who) : pageTexts.gaveMany(saved.length, who);
  showToast("success", message, {
    label: pageTexts.undo,
    run: async () => {
      for (const change of saved) await actions.update({ ...change.task, assignees: change.after }, { assignees: change.before });
    },
  });
}
