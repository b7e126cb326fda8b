// The queue's pure rules: card keys, ordering a new list against the old one, the limit, the run
// view, the quick box's queue commands and the unsaved-edits wording. No React, no clock.
import type { QueueItem, QueueRun, SprintCardState } from "../../core/hub/records.ts";
import { queueTexts } from "./texts.ts";

export type { QueueItem, QueueRun };

export const queueLimit = 500;

type CardIds = { connection_id: string | number; board_id: string; task_id: string };

/** The card key: connection, board and task ids joined by ":". */
export const queueKey = (card: CardIds): string => `${card.connection_id}:${card.board_id}:${card.task_id}`;

export const sameQueueCard = (a: CardIds, b: CardIds): boolean => queueKey(a) === queueKey(b);

/** Whether a value read from the hub or a caller is a usable queue item. */
export function isQueueItem(value: unknown): value is QueueItem {
  const v = value as Record<string, unknown> | null;
  const id = (x: unknown) => (typeof x === "string" && x !== "") || (typeof x === "number" && Number.isFinite(x));
  return !!v && typeof v === "object" && id(v.connection_id) && id(v.board_id) && id(v.task_id);
}

/** A queue item with its names filled as text. */
export function queueItemOf(card: CardIds & { board_name?: string | null; task_title?: string | null }): QueueItem {
  return {
    connection_id: String(card.connection_id),
    board_id: String(card.board_id),
    board_name: card.board_name ?? "",
    task_id: String(card.task_id),
    task_title: card.task_title ?? "",
  };
}

/** The parent of a card's task, as "<board key>:<parent id>", or null when it has none or is unknown. */
export type ParentOf = (item: QueueItem) => string | null;

/**
 * Orders a new list against the old one. Every item stays where the caller put it, except new
 * subtasks appended at the end (after the last item the old queue held): each goes directly after
 * the last item placed so far with the same parent. Repeated cards keep their first place.
 */
export function mergeQueue(old: readonly QueueItem[], next: readonly QueueItem[], parentOf: ParentOf): QueueItem[] {
  const oldKeys = new Set<string>();
  for (const item of old) oldKeys.add(queueKey(item));
  const keys = next.map(queueKey);
  let lastOld = -1;
  for (let i = next.length - 1; i >= 0 && lastOld < 0; i--) if (oldKeys.has(keys[i])) lastOld = i;

  // Parents matter only when a subtask is appended; otherwise the list stands as given.
  const moving: (string | undefined)[] = [];
  const wanted = new Set<string>();
  for (let i = lastOld + 1; i < next.length; i++) {
    if (oldKeys.has(keys[i])) continue;
    const parent = parentOf(next[i]);
    if (parent !== null) {
      moving[i] = parent;
      wanted.add(parent);
    }
  }
  const seen = new Set<string>();
  if (wanted.size === 0) return next.filter((_, i) => (seen.has(keys[i]) ? false : (seen.add(keys[i]), true)));
  // Each item in its own place, and behind some of them the new subtasks moved in (by place).
  const placed: QueueItem[] = [];
  const behind = new Map<number, QueueItem[]>();
  const lastOfParent = new Map<string, number>();
  for (let i = 0; i < next.length; i++) {
    const key = keys[i];
    if (seen.has(key)) continue;
    seen.add(key);
    const item = next[i];
    const parent = moving[i];
    const at = parent !== undefined ? lastOfParent.get(parent) : undefined;
    if (at !== undefined) {
      const moved = behind.get(at);
      if (moved) moved.push(item);
      else behind.set(at, [item]);
      continue;
    }
    placed.push(item);
    const ownParent = parent ?? parentOf(item);
    if (ownParent !== null && wanted.has(ownParent)) lastOfParent.set(ownParent, placed.length - 1);
  }
  const merged: QueueItem[] = [];
  for (let at = 0; at < placed.length; at++) {
    merged.push(placed[at]);
    const moved = behind.get(at);
    if (moved) for (const item of moved) merged.push(item);
  }
  return merged;
}

/** A list over the limit is refused only when it also grows the queue. */
export function queueTooLong(oldLength: number, nextLength: number): boolean {
  return nextLength > queueLimit && nextLength > oldLength;
}

export const emptyRun = (startedAt: string): QueueRun => ({ started_at: startedAt, taken: [], skipped: [] });

/** The run with the card taken (a card already taken moves to the end). */
export function runWithTaken(run: QueueRun | null, card: QueueItem, startedAt: string): QueueRun {
  const base = run ?? emptyRun(startedAt);
  return { ...base, taken: [...base.taken.filter((c) => !sameQueueCard(c, card)), card] };
}

export function runWithSkipped(run: QueueRun | null, card: QueueItem, startedAt: string): QueueRun {
  const base = run ?? emptyRun(startedAt);
  return { ...base, skipped: [...base.skipped.filter((c) => !sameQueueCard(c, card)), card] };
}

export type RunCard = { item: QueueItem; state: SprintCardState };

/**
 * The run as the queue window shows it: done cards, then skipped ones, then the card on (while it
 * runs), then the queue's cards waiting, in queue order.
 */
export function runView(run: QueueRun | null, queue: readonly QueueItem[], current: CardIds | null): RunCard[] {
  const inQueue = new Set(queue.map(queueKey));
  const skipped = new Set((run?.skipped ?? []).map(queueKey));
  const currentKey = current ? queueKey(current) : null;
  const out: RunCard[] = [];
  for (const item of run?.taken ?? []) {
    const key = queueKey(item);
    if (key !== currentKey && !inQueue.has(key) && !skipped.has(key)) out.push({ item, state: "done" });
  }
  for (const item of run?.skipped ?? []) if (!inQueue.has(queueKey(item))) out.push({ item, state: "skipped" });
  const on = (run?.taken ?? []).find((item) => queueKey(item) === currentKey);
  if (on) out.push({ item: on, state: "on" });
  for (const item of queue) if (queueKey(item) !== currentKey) out.push({ item, state: "waiting" });
  return out;
}

// ---- quick box ---------------------------------------------------------------------------------

export const normalizeCommand = (text: string): string => text.trim().toLowerCase().replace(/\s+/g, " ");

export type QueueCommandId = "queue-next" | "queue-clear" | "queue-open" | "queue-stretch";

export const queueAliases: Record<Exclude<QueueCommandId, "queue-stretch">, readonly string[]> = {
  "queue-next": ["next", "next in queue", "next task", "skip", "queue", "resume queue", "start queue", "continue queue", "carry on"],
  "queue-clear": ["clear queue", "empty queue"],
  "queue-open": ["open queue", "show queue", "open my queue", "show my queue", "my queue"],
};

/** Whether one of the command's aliases begins with the (normalized) text of at least 2 characters. */
export function commandMatches(id: keyof typeof queueAliases, text: string): boolean {
  const t = normalizeCommand(text);
  return t.length >= 2 && queueAliases[id].some((alias) => alias.startsWith(t));
}

export type QueueCommand = { id: QueueCommandId; label: string; minutes?: number };

export function queueCommands(text: string, queue: readonly QueueItem[], running: boolean, following: boolean): QueueCommand[] {
  const t = normalizeCommand(text);
  if (t.length < 2) return [];
  const out: QueueCommand[] = [];
  if (queue.length > 0) {
    const first = queue[0].task_title;
    const left = queue.length;
    if (commandMatches("queue-next", t)) {
      out.push({ id: "queue-next", label: running ? queueTexts.nextWhileRunning(first, left) : queueTexts.carryOn(first, left) });
    }
    if (commandMatches("queue-open", t)) out.push({ id: "queue-open", label: queueTexts.openYourQueue(left) });
    if (commandMatches("queue-clear", t)) out.push({ id: "queue-clear", label: queueTexts.clearYourQueue(left) });
  } else if (following && (commandMatches("queue-open", t) || "queue".startsWith(t))) {
    out.push({ id: "queue-open", label: queueTexts.openWatching });
  }
  return out;
}

const stretchLead = /^(?:work through|go through|work|bust|do|start) (?:(?:the|my) )?/;
const stretchTargets = ["queue", "my queue", "the queue", "resume queue", "start queue", "continue queue", "carry on"];
export const stretchBounds = { min: 5, max: 180 } as const;

/** "work my queue" for a typed number of minutes: one suggestion while the queue holds cards. */
export function queueRunCommands(text: string, minutes: number | null, queue: readonly QueueItem[]): QueueCommand[] {
  const t = normalizeCommand(text);
  const rest = t.replace(stretchLead, "");
  if (rest.length < 2 || !stretchTargets.some((target) => target === rest || target.startsWith(rest))) return [];
  if (queue.length === 0 || minutes === null || !Number.isFinite(minutes)) return [];
  if (minutes < stretchBounds.min || minutes > stretchBounds.max) return [];
  return [{ id: "queue-stretch", label: queueTexts.stretch(minutes, queue[0].task_title, queue.length), minutes }];
}

// ---- unsaved edits -----------------------------------------------------------------------------

/** "changes", "changes to its title", or "changes to its a, b and c". */
export function unsavedWhat(fields: readonly string[]): string {
  const distinct = [...new Set(fields)];
  if (distinct.length === 0) return "changes";
  if (distinct.length === 1) return `changes to its ${distinct[0]}`;
  return `changes to its ${distinct.slice(0, -1).join(", ")} and ${distinct[distinct.length - 1]}`;
}

// ---- the queue window's parent headings --------------------------------------------------------

export type QueueRow = { item: QueueItem; heading: string | null; indented: boolean };

/**
 * The queue's rows with a parent heading above each run of subtasks of one parent; `parentTitle`
 * answers a card's parent title, or null for a card without a known parent.
 */
export function queueRows(queue: readonly QueueItem[], parentTitle: (item: QueueItem) => { key: string; title: string } | null): QueueRow[] {
  let runKey: string | null = null;
  return queue.map((item) => {
    const parent = parentTitle(item);
    const heading = parent && parent.key !== runKey ? parent.title : null;
    runKey = parent?.key ?? null;
    return { item, heading, indented: parent !== null };
  });
}

/** Row heights of the queue window's list: a card's row, and a parent heading above one. */
export const queueRowPx = { row: 40, heading: 22 } as const;

/**
 * The rows of a long list worth drawing: those within the viewport and `overscan` rows on either
 * side, from each row's top (`tops`, ascending, with the list's full height as its last entry).
 */
export function visibleRows(tops: readonly number[], scrollTop: number, viewport: number, overscan = 6): { start: number; end: number } {
  const count = tops.length - 1;
  if (count <= 0) return { start: 0, end: 0 };
  let lo = 0;
  let hi = count - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= scrollTop) lo = mid;
    else hi = mid - 1;
  }
  let last = lo;
  while (last < count && tops[last] < scrollTop + viewport) last++;
  return { start: Math.max(0, lo - overscan), end: Math.min(count, last + overscan) };
}
