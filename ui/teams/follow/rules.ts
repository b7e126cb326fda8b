// The pure rules of followed columns: keys and columns of a follow, names of lists, what a fetched
// list brings to the queue on a task board and on an inbox board, the room the queue has, the
// inbox's order and the follow suggestion. No React, no clock.
import type { Board, QueueItem, Task } from "../../core/hub/records.ts";
import { cardKey, isTempTask } from "../../boards/model/index.ts";
import { followColumns, sameFollow, type QueueFollow } from "../../core/stores/follows.ts";

export type { QueueFollow };
export { followColumns, sameFollow };

export const openColumnsId = "*open";
export const queueLimit = 500;
export const inboxPageLimit = 100;

type Col = Pick<Board["columns"][number], "id" | "name" | "kind">;
type BoardLike = Pick<Board, "connection_id" | "id" | "name" | "columns"> & { creatable?: boolean; parents_as_headings?: boolean };
type TaskLike = Pick<Task, "id" | "column_id" | "parent_id" | "title"> & { updated_at?: string | null; unread?: boolean };

/** "<connection>:<board>:<column ids joined by ','>". */
export const followKey = (f: Pick<QueueFollow, "connection_id" | "board_id" | "column_id" | "column_ids">): string =>
  `${f.connection_id}:${f.board_id}:${followColumns(f).join(",")}`;

/** The column ids a follow watches on a board: `*open` is every column not of kind done. */
export function followedColumnIds(board: Pick<BoardLike, "columns">, follow: Pick<QueueFollow, "column_id" | "column_ids">): string[] {
  const out = new Set<string>();
  for (const id of followColumns(follow)) {
    if (id === openColumnsId) board.columns.filter((c) => c.kind !== "done").forEach((c) => out.add(c.id));
    else out.add(id);
  }
  return [...out];
}

export const followBelongsTo = (follow: Pick<QueueFollow, "connection_id" | "board_id">, board: { connection_id: string | number; id: string }) =>
  String(follow.connection_id) === String(board.connection_id) && follow.board_id === board.id;

// ---- names -------------------------------------------------------------------------------------

/** A nested list name cut at its last " / " into the path and the leaf (no path without one, or at the start). */
export function splitListPath(name: string): { path: string | null; leaf: string } {
  const at = name.lastIndexOf(" / ");
  if (at <= 0) return { path: null, leaf: name };
  return { path: name.slice(0, at), leaf: name.slice(at + 3) };
}

/** The followed columns' names without repeats: "a", "a and b", "a, b and c". */
export function followedColumnNames(follows: readonly Pick<QueueFollow, "column_name" | "column_id">[]): string {
  const names = [...new Set(follows.map((f) => f.column_name ?? f.column_id))];
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// ---- room in the queue -------------------------------------------------------------------------

/** The first max(0, 500 − queue length) arrivals join; the rest are held. */
export function capArrivals<T>(queueLength: number, arrivals: readonly T[], limit = queueLimit): { added: T[]; held: T[] } {
  const room = Math.max(0, limit - queueLength);
  return { added: arrivals.slice(0, room), held: arrivals.slice(room) };
}

// ---- the reference a list is compared with -----------------------------------------------------

/** The follow's `seen`; else its older `present` (or, with neither, every candidate) with null times (inbox: the candidates' times). */
export function referenceSeen(follow: Pick<QueueFollow, "seen" | "present">, candidates: readonly TaskLike[], inbox: boolean): Record<string, string | null> {
  if (follow.seen && typeof follow.seen === "object") return follow.seen;
  const ids = Array.isArray(follow.present) ? follow.present.map(String) : candidates.map((c) => c.id);
  const times = new Map(candidates.map((c) => [c.id, c.updated_at ?? null] as const));
  const out: Record<string, string | null> = {};
  for (const id of ids) out[id] = inbox ? (times.get(id) ?? null) : null;
  return out;
}

const timeOf = (text: string | null | undefined): number | null => {
  if (!text) return null;
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : null;
};

const isoShaped = (a: string) => a.length >= 20 && a.charCodeAt(4) === 45 && a.charCodeAt(10) === 84 && a.charCodeAt(a.length - 1) === 90;

/** UTC times written alike ("2026-03-01T10:00:00.000Z") order as their texts do; others are parsed. */
const sameShape = (a: string, b: string) => a.length === b.length && isoShaped(a) && isoShaped(b);

/** Negative, zero or positive as time a is before, at or after time b; null when either is unknown. */
export function compareTimes(a: string | null | undefined, b: string | null | undefined): number | null {
  if (!a || !b) return null;
  if (a === b) return 0;
  if (sameShape(a, b)) return a < b ? -1 : 1;
  const x = timeOf(a);
  const y = timeOf(b);
  return x === null || y === null ? null : x - y;
}

/** The earliest of some times (null when none is known). */
function earliest(times: Iterable<string | null | undefined>): string | null {
  let out: string | null = null;
  for (const time of times) {
    if (!time) continue;
    if (out === null) {
      if (isoShaped(time) || timeOf(time) !== null) out = time;
    } else if ((compareTimes(time, out) ?? 0) < 0) out = time;
  }
  return out;
}

/** The followed columns' tasks without unsaved ones, and the candidates among them (no heading parents). */
export function followedTasks(board: BoardLike, follow: QueueFollow, fetched: readonly TaskLike[]): { tasks: TaskLike[]; candidates: TaskLike[] } {
  const columns = new Set(followedColumnIds(board, follow));
  const tasks = fetched.filter((t) => columns.has(t.column_id) && !isTempTask(t));
  if (!board.parents_as_headings) return { tasks, candidates: tasks };
  const parents = new Set(fetched.filter((t) => t.parent_id && t.parent_id !== t.id).map((t) => t.parent_id as string));
  return { tasks, candidates: tasks.filter((t) => !parents.has(t.id)) };
}

// ---- task boards -------------------------------------------------------------------------------

export interface TaskBoardInput {
  follow: QueueFollow;
  board: BoardLike;
  fetched: readonly TaskLike[];
  queue: readonly QueueItem[];
  /** The running session's card key, or null. */
  running: string | null;
  /** Card keys of the running sprint. */
  sprint: ReadonlySet<string>;
}

export interface FollowOutcome {
  queue: QueueItem[];
  /** The follow as it is after this look. */
  follow: QueueFollow;
  added: QueueItem[];
  held: QueueItem[];
  removed: number;
  /** Whether the queue needs saving. */
  changed: boolean;
}

const itemOf = (board: BoardLike, t: TaskLike): QueueItem => ({
  connection_id: String(board.connection_id),
  board_id: board.id,
  board_name: board.name,
  task_id: String(t.id),
  task_title: t.title,
});

const ofBoard = (board: BoardLike) => (c: QueueItem) => String(c.connection_id) === String(board.connection_id) && c.board_id === board.id;

/** What a task board's fetched list brings: new or changed cards join the end; gone ones leave. */
export function processTaskBoard({ follow, board, fetched, queue, running, sprint }: TaskBoardInput): FollowOutcome {
  const { tasks, candidates } = followedTasks(board, follow, fetched);
  const reference = referenceSeen(follow, candidates, false);
  const mine = ofBoard(board);
  const queued = new Set(queue.filter(mine).map((c) => String(c.task_id)));
  const present = new Set(candidates.map((c) => c.id));
  const out = new Set((Array.isArray(follow.out) ? follow.out : []).map(String));
  const keyOf = (t: TaskLike) => `${board.connection_id}:${board.id}:${t.id}`;
  let arrivals = candidates.filter((t) => {
    const has = Object.prototype.hasOwnProperty.call(reference, t.id);
    const fresh = !has || (compareTimes(t.updated_at, reference[t.id]) ?? 0) > 0;
    if (!fresh || queued.has(t.id)) return false;
    if (out.has(t.id)) return false; // present and not queued here, so the mark still counts
    return keyOf(t) !== running && !sprint.has(keyOf(t));
  });
  if (!board.parents_as_headings) {
    const inColumns = new Set(tasks.map((t) => t.id));
    arrivals = arrivals.filter((t) => !t.parent_id || (!inColumns.has(t.parent_id) && !queued.has(t.parent_id)));
  }
  const gone = new Set(Object.keys(reference).filter((id) => !present.has(id)));
  const keptOut = [...out].filter((id) => present.has(id) && !queued.has(id));
  const remaining = queue.filter((c) => !(mine(c) && gone.has(String(c.task_id)) && cardKey(c) !== running));
  const inRemaining = new Set(remaining.filter(mine).map((c) => String(c.task_id)));
  const { added, held } = capArrivals(
    remaining.length,
    arrivals.filter((t) => !inRemaining.has(t.id)).map((t) => itemOf(board, t)),
  );
  const heldIds = new Set(held.map((c) => c.task_id));
  const seen: Record<string, string | null> = {};
  for (const c of candidates) if (!heldIds.has(c.id)) seen[c.id] = c.updated_at ?? null;
  const next: QueueFollow = { ...follow, seen };
  delete next.present;
  if (keptOut.length > 0) next.out = keptOut;
  else delete next.out;
  const removed = queue.length - remaining.length;
  return { queue: [...remaining, ...added], follow: next, added, held, removed, changed: added.length > 0 || removed > 0 };
}

// ---- inbox boards ------------------------------------------------------------------------------

/**
 * What changed between the reference and a fetched page of conversations: changed (new or another
 * time); back-filled (new but no newer than the oldest reference time, with a full reference); gone
 * (no longer listed, except, on a full page, those that fell off its end).
 */
export function taskListDiff(
  reference: Readonly<Record<string, string | null>>,
  candidates: readonly { id: string; updated_at?: string | null }[],
  limit = inboxPageLimit,
): { changed: string[]; backfilled: Set<string>; gone: string[] } {
  const refIds = Object.keys(reference);
  const changed = candidates.filter((c) => !(c.id in reference) || (reference[c.id] ?? null) !== (c.updated_at ?? null)).map((c) => c.id);
  const backfilled = new Set<string>();
  const oldestRef = refIds.length >= limit ? earliest(refIds.map((id) => reference[id])) : null;
  if (oldestRef !== null) {
    const byId = new Map(candidates.map((c) => [c.id, c] as const));
    for (const id of changed) {
      if (id in reference) continue;
      const order = compareTimes(byId.get(id)?.updated_at, oldestRef);
      if (order !== null && order <= 0) backfilled.add(id);
    }
  }
  const listed = new Set(candidates.map((c) => c.id));
  const oldestFetched = candidates.length >= limit ? earliest(candidates.map((c) => c.updated_at)) : null;
  const gone = refIds.filter((id) => {
    if (listed.has(id)) return false;
    if (oldestFetched === null) return true;
    const order = compareTimes(reference[id], oldestFetched);
    return !(order !== null && order <= 0);
  });
  return { changed, backfilled, gone };
}

/** First in the inbox's order: not marked read, not in the list, or last updated a day or more ago. */
export function comesFirst(task: Pick<TaskLike, "unread" | "updated_at"> | null, now: number, dayAgo = new Date(now - 86_400_000).toISOString()): boolean {
  if (!task) return true;
  if (task.unread !== false) return true;
  const order = compareTimes(task.updated_at, dayAgo);
  return order !== null && order <= 0;
}

/**
 * The board's cards re-ordered among their own places (stable): those that come first, then the
 * rest. A pinned card first in the queue keeps its place.
 */
export function reorderInbox(
  queue: readonly QueueItem[],
  isBoardCard: (c: QueueItem) => boolean,
  first: (c: QueueItem) => boolean,
  pinned: string | null,
): QueueItem[] {
  const places: number[] = [];
  queue.forEach((c, i) => {
    if (!isBoardCard(c)) return;
    if (i === 0 && pinned !== null && cardKey(c) === pinned) return;
    places.push(i);
  });
  const cards = places.map((i) => queue[i]);
  const ordered = [...cards.filter(first), ...cards.filter((c) => !first(c))];
  const out = [...queue];
  places.forEach((at, n) => {
    out[at] = ordered[n];
  });
  return out;
}

/** Orders an inbox board's queued cards by time (oldest first or newest first; unknown as 0), among their places. */
export function sortInboxByTime(
  queue: readonly QueueItem[],
  isBoardCard: (c: QueueItem) => boolean,
  timeOfCard: (c: QueueItem) => string | null | undefined,
  oldestFirst: boolean,
): QueueItem[] {
  const places: number[] = [];
  queue.forEach((c, i) => isBoardCard(c) && places.push(i));
  const at = (c: QueueItem) => timeOf(timeOfCard(c)) ?? 0;
  const sorted = places.map((i) => queue[i]).sort((a, b) => (oldestFirst ? at(a) - at(b) : at(b) - at(a)));
  const out = [...queue];
  places.forEach((p, n) => {
    out[p] = sorted[n];
  });
  return out;
}

export interface InboxLook {
  reference: Record<string, string | null>;
  candidates: TaskLike[];
  diff: ReturnType<typeof taskListDiff>;
  /** Conversations to ask about (changed, not the running one). */
  toCheck: string[];
  /** A queued card of the board is gone. */
  queuedGone: boolean;
}

/** The first half of an inbox look: what changed and what to ask about. */
export function inboxLook(follow: QueueFollow, board: BoardLike, fetched: readonly TaskLike[], queue: readonly QueueItem[], running: string | null): InboxLook {
  const { candidates } = followedTasks(board, follow, fetched);
  const reference = referenceSeen(follow, candidates, true);
  const diff = taskListDiff(reference, candidates);
  const toCheck = diff.changed.filter((id) => `${board.connection_id}:${board.id}:${id}` !== running);
  const gone = new Set(diff.gone);
  const queuedGone = queue.some((c) => ofBoard(board)(c) && gone.has(String(c.task_id)));
  return { reference, candidates, diff, toCheck, queuedGone };
}

export interface InboxInput {
  follow: QueueFollow;
  board: BoardLike;
  fetched: readonly TaskLike[];
  queue: readonly QueueItem[];
  look: InboxLook;
  /** Conversations whose latest message is the user's own. */
  answered: ReadonlySet<string>;
  oldestFirst: boolean;
  pinned: string | null;
  now: number;
}

export interface InboxOutcome extends FollowOutcome {
  /** Admitted front arrivals that come first in the inbox's order (for the toast and notification). */
  announced: QueueItem[];
}

/** The second half: answered and gone conversations leave, waiting ones join the front or the end, the board's cards re-ordered. */
export function processInbox({ follow, board, fetched, queue, look, answered, oldestFirst, pinned, now }: InboxInput): InboxOutcome {
  const mine = ofBoard(board);
  const byId = new Map(fetched.map((t) => [String(t.id), t] as const));
  const waiting = look.toCheck.filter((id) => !answered.has(id));
  const front: string[] = [];
  const end: string[] = [];
  for (const id of waiting) {
    const reply = id in look.reference;
    if (!look.diff.backfilled.has(id) && (!oldestFirst || reply)) front.push(id);
    else end.push(id);
  }
  const gone = new Set(look.diff.gone);
  const remaining = queue.filter((c) => !(mine(c) && (answered.has(String(c.task_id)) || gone.has(String(c.task_id)))));
  const inRemaining = new Set(remaining.filter(mine).map((c) => String(c.task_id)));
  const toItem = (id: string) => itemOf(board, byId.get(id)!);
  const newFront = front.filter((id) => !inRemaining.has(id) && byId.has(id)).map(toItem);
  const newEnd = end.filter((id) => !inRemaining.has(id) && byId.has(id)).map(toItem);
  const { added, held } = capArrivals(remaining.length, [...newFront, ...newEnd]);
  const admittedFront = added.filter((c) => newFront.includes(c));
  const admittedEnd = added.filter((c) => !newFront.includes(c));
  const joined = [...admittedFront, ...remaining, ...admittedEnd];
  const dayAgo = new Date(now - 86_400_000).toISOString();
  const firsts = new Map<string, boolean>();
  const first = (c: QueueItem) => {
    const key = String(c.task_id);
    let answer = firsts.get(key);
    if (answer === undefined) firsts.set(key, (answer = comesFirst(byId.get(key) ?? null, now, dayAgo)));
    return answer;
  };
  const ordered = reorderInbox(joined, mine, first, pinned);
  const heldIds = new Set(held.map((c) => c.task_id));
  const seen: Record<string, string | null> = {};
  for (const c of look.candidates) if (!heldIds.has(c.id)) seen[c.id] = c.updated_at ?? null;
  const next: QueueFollow = { ...follow, seen };
  delete next.present;
  const changed = ordered.length !== queue.length || ordered.some((c, i) => cardKey(c) !== cardKey(queue[i]));
  return {
    queue: ordered,
    follow: next,
    added,
    held,
    removed: queue.length - remaining.length,
    changed,
    announced: admittedFront.filter(first),
  };
}

// ---- following ---------------------------------------------------------------------------------

/**
 * The follow made after queueing a column (or `*open`): what its columns hold now is seen; on a
 * task board, what is not queued, not running and not the first task is marked out, so following
 * does not pull in what the user left aside. Null when there is no open column to follow.
 */
export function makeFollow(
  board: BoardLike & { creatable?: boolean },
  columnId: string | null,
  sortedTasks: readonly TaskLike[],
  queue: readonly QueueItem[],
  running: string | null,
  firstTaskId: string | null,
): QueueFollow | null {
  if (!columnId) return null;
  const open = board.columns.filter((c) => c.kind !== "done");
  const columns: Col[] = columnId === openColumnsId ? open : open.filter((c) => c.id === columnId);
  if (columns.length === 0) return null;
  const ids = new Set(columns.map((c) => c.id));
  const parents = new Set(board.parents_as_headings ? sortedTasks.filter((t) => t.parent_id).map((t) => t.parent_id as string) : []);
  const tasks = sortedTasks.filter((t) => ids.has(t.column_id) && !isTempTask(t) && !parents.has(t.id));
  const seen: Record<string, string | null> = {};
  for (const t of tasks) seen[t.id] = t.updated_at ?? null;
  const inbox = board.creatable === false;
  const follow: QueueFollow = {
    connection_id: board.connection_id,
    board_id: board.id,
    board_name: board.name,
    column_id: columnId === openColumnsId ? openColumnsId : columns[0].id,
    column_name: columnId === openColumnsId ? "its open columns" : columns[0].name,
    inbox,
    seen,
  };
  if (!inbox) {
    const queued = new Set(queue.filter(ofBoard(board)).map((c) => String(c.task_id)));
    const out = tasks.filter((t) => !queued.has(t.id) && `${board.connection_id}:${board.id}:${t.id}` !== running && t.id !== firstTaskId).map((t) => t.id);
    if (out.length > 0) follow.out = out;
  }
  return follow;
}

/**
 * The follows with a new one: any follow of the same board sharing a column id gives way (with the
 * board known, `*open` counts as its open columns), the new one goes last.
 */
export function withFollow(follows: readonly QueueFollow[], follow: QueueFollow, board?: Pick<BoardLike, "columns">): QueueFollow[] {
  const columnsOf = (f: QueueFollow) => (board ? followedColumnIds(board, f) : followColumns(f));
  const cols = new Set(columnsOf(follow));
  return [
    ...follows.filter((f) => !(followBelongsTo(f, { connection_id: follow.connection_id, id: follow.board_id }) && columnsOf(f).some((c) => cols.has(c)))),
    follow,
  ];
}

/** Out marks: each task-board follow of a card's board that has seen the task marks it (or unmarks it). */
export function withOutMarks(
  follows: readonly QueueFollow[],
  cards: readonly { connection_id: string | number; board_id: string; task_id: string }[],
  undo: boolean,
): QueueFollow[] | null {
  let changed = false;
  const next = follows.map((f) => {
    if (f.inbox) return f;
    const mineSeen = cards.filter((c) => followBelongsTo(f, { connection_id: c.connection_id, id: c.board_id }) && !!f.seen && String(c.task_id) in f.seen);
    if (mineSeen.length === 0) return f;
    const out = new Set((f.out ?? []).map(String));
    for (const c of mineSeen) {
      if (undo) out.delete(String(c.task_id));
      else out.add(String(c.task_id));
    }
    const list = [...out];
    if (list.length === (f.out ?? []).length && list.every((id, i) => id === String((f.out ?? [])[i]))) return f;
    changed = true;
    const copy: QueueFollow = { ...f };
    if (list.length > 0) copy.out = list;
    else delete copy.out;
    return copy;
  });
  return changed ? next : null;
}

export interface FollowSuggestion {
  board: BoardLike & { creatable?: boolean };
  column: Col;
  /** Tasks in that column not in the queue. */
  others: TaskLike[];
}

/** While nothing is followed: every queue card from one board, all in one open column. */
export function followSuggestion(
  queue: readonly QueueItem[],
  board: (BoardLike & { creatable?: boolean }) | null,
  tasks: readonly TaskLike[] | null,
): FollowSuggestion | null {
  if (queue.length === 0 || !board || !tasks) return null;
  if (!queue.every(ofBoard(board))) return null;
  const byId = new Map(tasks.map((t) => [String(t.id), t] as const));
  const columns = new Set<string>();
  for (const c of queue) {
    const t = byId.get(String(c.task_id));
    if (!t) return null;
    columns.add(t.column_id);
  }
  if (columns.size !== 1) return null;
  const column = board.columns.find((c) => c.id === [...columns][0]);
  if (!column || column.kind === "done") return null;
  const queued = new Set(queue.map((c) => String(c.task_id)));
  const parents = new Set(board.parents_as_headings ? tasks.filter((t) => t.parent_id).map((t) => t.parent_id as string) : []);
  const others = tasks.filter((t) => t.column_id === column.id && !queued.has(String(t.id)) && !isTempTask(t) && !parents.has(t.id));
  return { board, column, others };
}
