// Small shared rules: task references, assignees, held queue cards, change reasons, the
// usual-time note and the newest release note.
import { formatDuration } from "./format.ts";
import { changeReasons, usualTimeTexts } from "./texts.ts";

/** The three ids that name a task, wherever it is referenced. */
export interface TaskRef {
  connection_id: number | string | null;
  board_id: string | null;
  task_id: string | null;
  board_name?: string | null;
  task_title?: string | null;
}

// Connection ids arrive as numbers on sessions and as texts on tasks; both name the same thing.
function idText(v: number | string | null | undefined): string | null {
  return v === null || v === undefined ? null : String(v);
}

export function sameTask(a: TaskRef, b: TaskRef): boolean {
  return idText(a.connection_id) === idText(b.connection_id) && idText(a.board_id) === idText(b.board_id) && idText(a.task_id) === idText(b.task_id);
}

/** The task's assignee ids followed by the new ones; null when none of `userIds` is new. */
export function mergeAssignees(
  task: { assignees?: readonly { id: number | string }[] | null },
  userIds: readonly (number | string)[],
): (number | string)[] | null {
  const ids: (number | string)[] = (task.assignees ?? []).map((a) => a.id);
  const seen = new Set(ids.map(String));
  let added = false;
  for (const id of userIds) {
    if (seen.has(String(id))) continue;
    seen.add(String(id));
    ids.push(id);
    added = true;
  }
  return added ? ids : null;
}

export interface HeldItem<T> {
  item: T;
  index: number;
}

/**
 * Puts queue items that a sprint held back into a copy of the queue, at their old places (at most
 * the end) in order of those places: only items whose card is not done and that are not already
 * queued. An item whose card is no longer in the sprint counts as not done, so nothing the sprint
 * held back is lost.
 */
export function restoreHeldCards<T extends TaskRef>(queue: readonly T[], cards: readonly (TaskRef & { state: string })[], held: readonly HeldItem<T>[]): T[] {
  const out = [...queue];
  const ordered = [...held].sort((a, b) => a.index - b.index);
  for (const { item, index } of ordered) {
    if (cards.find((c) => sameTask(c, item))?.state === "done") continue;
    if (out.some((q) => sameTask(q, item))) continue;
    const at = Number.isFinite(index) ? Math.min(Math.max(0, Math.floor(index)), out.length) : out.length;
    out.splice(at, 0, item);
  }
  return out;
}

/** "/task/<connection>/<board>/<task>[?query]" as a task reference; anything else null. */
export function parseTaskPath(path: string | null | undefined): { connection_id: number; board_id: string; task_id: string } | null {
  if (typeof path !== "string") return null;
  const found = /^\/task\/(\d+)\/([^/?#]+)\/([^/?#]+)(?:\?[^#]*)?$/.exec(path);
  if (found === null) return null;
  const connection = Number(found[1]);
  if (!Number.isSafeInteger(connection)) return null;
  try {
    return { connection_id: connection, board_id: decodeURIComponent(found[2]), task_id: decodeURIComponent(found[3]) };
  } catch {
    // A broken percent escape is not a task link.
    return null;
  }
}

/** Each column with its tasks, in column order. */
export function groupByColumn<C extends { id: string }, T extends { column_id: string }>(
  columns: readonly C[],
  tasks: readonly T[],
): { column: C; tasks: T[] }[] {
  const byColumn = new Map<string, T[]>();
  for (const c of columns) byColumn.set(c.id, []);
  for (const t of tasks) byColumn.get(t.column_id)?.push(t);
  return columns.map((column) => ({ column, tasks: byColumn.get(column.id) ?? [] }));
}

export function changeReasonLabel(value: string | null | undefined): string | null {
  return typeof value === "string" && Object.hasOwn(changeReasons, value) ? changeReasons[value] : null;
}

export interface UsualTimeStats {
  totals?: { actual_seconds?: number | null } | null;
  compare?: { usual_seconds?: number | null } | null;
}

/** A remark when time spent differs from the usual by at least 10 minutes and 20 %; else null. */
export function usualTimeNote(stats: UsualTimeStats | null | undefined): string | null {
  const usual = stats?.compare?.usual_seconds;
  const actual = stats?.totals?.actual_seconds;
  if (typeof usual !== "number" || !Number.isFinite(usual) || usual <= 0) return null;
  if (typeof actual !== "number" || !Number.isFinite(actual) || actual <= 0) return null;
  const difference = actual - usual;
  const size = Math.abs(difference);
  if (size < 600 || size < 0.2 * usual) return null;
  return difference > 0 ? usualTimeTexts.longer(formatDuration(difference)) : usualTimeTexts.shorter(formatDuration(-difference));
}

/** The id of the newest release note (the list is newest first), or "" when there are none. */
export function latestReleaseId(notes: readonly { id: string }[]): string {
  return notes.length > 0 ? notes[0].id : "";
}
