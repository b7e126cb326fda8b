// Pure rules of shared queues: what waits, what the user would take next, the panel's labels and
// rights, the take questions, the quick box's commands and what completing a task removes. No
// React and no clock: `now` is passed in.
import type { Board, SharedQueue, SharedQueueFollow, SharedQueueItem, Task, Thread } from "../../core/hub/records.ts";
import { isHeadingParent, isTempTask } from "../../boards/model/index.ts";
import { cutTitle, q, sharedTexts as t } from "./texts.ts";

export type { SharedQueue, SharedQueueItem };

type CardIds = { connection_id?: string | number | null; board_id: string; task_id: string };

export const sameSharedCard = (a: { board_id: string; task_id: string }, b: { board_id: string; task_id: string }) =>
  a.board_id === b.board_id && String(a.task_id) === String(b.task_id);

/** Held for somebody else: for another user, until a time still to come. */
export function heldForOther(item: SharedQueueItem, userId: number | null, now: number): boolean {
  if (!item.held_for || item.held_for.id === userId || !item.held_until) return false;
  return Date.parse(item.held_until) > now;
}

/** The items that wait for the user: not taken, and not held for somebody else. */
export function openSharedItems(queue: Pick<SharedQueue, "items">, userId: number | null, now: number): SharedQueueItem[] {
  return queue.items.filter((i) => !i.taken_by && !heldForOther(i, userId, now));
}

/** The put-back set without the ids no longer in the queue. */
export function forgetGone(putBack: ReadonlySet<number>, queue: Pick<SharedQueue, "items">): Set<number> {
  const ids = new Set(queue.items.map((i) => i.id));
  return new Set([...putBack].filter((id) => ids.has(id)));
}

/** The first waiting item the user did not put back; none when nothing was put back (the hub picks). */
export function preferredNext(queue: Pick<SharedQueue, "items">, putBack: ReadonlySet<number>, userId: number | null, now: number): SharedQueueItem | null {
  if (putBack.size === 0) return null;
  return openSharedItems(queue, userId, now).find((i) => !putBack.has(i.id)) ?? null;
}

/** The waiting list as the user sees it: items not put back by the user first, then those put back. */
export function waitingInUserOrder(queue: Pick<SharedQueue, "items">, putBack: ReadonlySet<number>, userId: number | null, now: number): SharedQueueItem[] {
  const open = openSharedItems(queue, userId, now);
  return [...open.filter((i) => !putBack.has(i.id)), ...open.filter((i) => putBack.has(i.id))];
}

/**
 * An item of this queue still the user's (taken by the user, not in a sprint, not the running
 * task): the work item preferred, else the first.
 */
export function stillMine(queue: SharedQueue, userId: number | null, workItemId: number | null, running: CardIds | null): SharedQueueItem | null {
  const mine = queue.items.filter((i) => i.taken_by?.id === userId && !i.in_sprint && !(running && sameSharedCard(i, running)));
  return mine.find((i) => i.id === workItemId) ?? mine[0] ?? null;
}

// ---- the take questions -------------------------------------------------------------------------

export type RunningKind = "rhythm" | "other" | null;

export interface TakeQuestion {
  title: string;
  body: string;
  confirm: string;
  /** The other choice, with a work item: the opposite of what the confirm does with it. */
  second: string | null;
  /** Whether the confirm puts the old work item back. */
  confirmPutsBack: boolean;
}

/**
 * The question of "Take next" / "Take this one": `running` says what runs (a pomodoro with a rhythm,
 * another session or nothing); `work` is the user's work item when there is one.
 */
export function takeQuestion(c: {
  queue: string;
  given: { title: string } | null;
  target: { title: string } | null;
  running: RunningKind;
  current: string;
  work: { title: string; queue: string; neverOpened: boolean } | null;
}): TakeQuestion {
  const target = c.target ? q(c.target.title) : t.theNextIn(c.queue);
  const title = c.given ? t.takeTitle(c.given.title, c.queue) : t.moveOnTitle(c.queue);
  let body = c.running === "rhythm" ? t.carriesOn(c.current, target) : c.running === "other" ? t.stoppedFiled(c.current, target) : t.timerStarts(target);
  if (!c.work) return { title, body, confirm: c.given ? t.takeIt : t.nextIn(c.queue), second: null, confirmPutsBack: false };
  body += c.work.neverOpened ? t.neverOpened(c.work.title, c.work.queue) : t.canStay(c.work.title, c.work.queue);
  const putBack = c.given ? t.takeItPutBack : t.nextPutBack;
  const keep = c.given ? t.takeItKeep : t.nextKeep;
  return c.work.neverOpened
    ? { title, body, confirm: putBack, second: keep, confirmPutsBack: true }
    : { title, body, confirm: keep, second: putBack, confirmPutsBack: false };
}

// ---- the panel ----------------------------------------------------------------------------------

/** Who sees which controls: managers may make boards in the space, or made the queue. */
export function panelRights(queue: Pick<SharedQueue, "created_by" | "can_take">, userId: number | null, mayMakeBoards: boolean) {
  const manages = mayMakeBoards || queue.created_by === userId;
  return { manages, canTake: queue.can_take, remove: manages, auto: manages, suggestion: manages };
}

/** Who a new queue is for, as its editor offers it: everyone in the space, a team, or chosen people. */
export type SharedQueueAudience = "open" | "team" | "chosen";

export function audienceLabel(
  queue: Pick<SharedQueue, "open" | "team_id" | "member_ids">,
  teams: readonly { id: number; name: string }[],
  members: readonly { user_id: number; name: string }[],
): string {
  if (queue.open) return t.openToEveryone;
  if (queue.team_id !== null) return t.forTeam(teams.find((x) => x.id === queue.team_id)?.name ?? "");
  const names = queue.member_ids.map((id) => members.find((m) => m.user_id === id)?.name).filter((n): n is string => !!n);
  return names.length > 0 ? t.forPeople(names) : t.forNobody;
}

const startOfDay = (ms: number) => {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
};

/** "<n> waiting" or "Nothing is left in <queue>", then new today, then who has how many. */
export function headerLine(queue: SharedQueue, userId: number | null, now: number, firstName: (name: string) => string = (n) => n): string {
  const waiting = openSharedItems(queue, userId, now).length;
  const taken = queue.items.filter((i) => i.taken_by);
  let line = waiting === 0 && taken.length === 0 ? t.nothingLeftLine(queue.name) : t.waiting(waiting);
  const midnight = startOfDay(now);
  const newToday = queue.items.filter((i) => !i.taken_by && Date.parse(i.added_at) >= midnight).length;
  if (newToday > 0) line += t.newToday(newToday);
  const counts = new Map<number, { name: string; n: number }>();
  for (const i of taken) {
    const who = i.taken_by!;
    counts.set(who.id, { name: who.name, n: (counts.get(who.id)?.n ?? 0) + 1 });
  }
  if (counts.size > 0) {
    const mine = counts.get(userId ?? -1);
    const parts = [...(mine ? [t.youHave(mine.n)] : []), ...[...counts].filter(([id]) => id !== userId).map(([, c]) => t.nameHas(firstName(c.name), c.n))];
    line += ` · ${parts.join(", ")}`;
  }
  return line;
}

export function checkedLabel(checkedAt: string | null, now: number): string {
  if (!checkedAt) return t.notChecked;
  const minutes = Math.floor((now - Date.parse(checkedAt)) / 60_000);
  if (minutes < 1) return t.checkedJustNow;
  if (minutes < 60) return t.checkedMin(minutes);
  return t.checkedHours(Math.floor(minutes / 60));
}

const weekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const shortWeekdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const pad = (n: number) => String(n).padStart(2, "0");
export const clockOf = (ms: number) => {
  const d = new Date(ms);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}`;
};
const daysBetween = (a: number, b: number) => Math.round((startOfDay(b) - startOfDay(a)) / 86_400_000);

/** An item's age: "<m>m" under an hour, "<h>h" the same day, else the time today, the short weekday within 6 days, or day and month. */
export function ageLabel(iso: string, now: number): string {
  const at = Date.parse(iso);
  const minutes = Math.max(0, Math.floor((now - at) / 60_000));
  if (minutes < 60) return `${minutes}m`;
  const days = daysBetween(at, now);
  if (days === 0) return `${Math.floor(minutes / 60)}h`;
  if (days <= 6) return shortWeekdays[new Date(at).getDay()]!;
  const d = new Date(at);
  return `${d.getDate()} ${months[d.getMonth()]}`;
}

/** The day heading of an inbox item: "Today", "Yesterday", the weekday within a week, else day and month; "Earlier" without a date. */
export function dayLabel(iso: string | null | undefined, now: number): string {
  if (!iso) return t.earlier;
  const at = Date.parse(iso);
  const days = daysBetween(at, now);
  if (days <= 0) return t.today;
  if (days === 1) return t.yesterday;
  if (days < 7) return weekdays[new Date(at).getDay()]!;
  const d = new Date(at);
  return `${d.getDate()} ${months[d.getMonth()]}`;
}

export function inboxGroup(item: SharedQueueItem, now: number): string {
  if (item.unopened === false) return t.openedByTeammate;
  if (item.wrote_back_at) return t.wroteBack;
  return dayLabel(item.task_at, now);
}

/** New: added in the last 60 minutes, or since the user last saw the queue. */
/**
 * The list the task tray walks when a queue's title is clicked: the queue's items the user can open
 * (those with a connection), in queue order, under the queue's name and in its colour.
 */
export function sharedQueueWalk(queue: Pick<SharedQueue, "name" | "items">, colour: string | null) {
  const refs = queue.items
    .filter((i) => i.connection_id !== null && i.connection_id !== undefined)
    .map((i) => ({ connection_id: i.connection_id!, board_id: i.board_id, task_id: i.task_id, task_title: i.task_title }));
  return { kind: "queue" as const, name: queue.name, refs, colour };
}

/** The longest text of a conversation's last message on the "Next up" card. */
export const lastMessageLength = 220;

/**
 * The newest message of a conversation as "<sender>: <text>": our side's by its author (else "Us"),
 * the customer's by name or address. The text's blanks are collapsed and it is cut to 220
 * characters. Null when there is no message with text.
 */
export function lastMessageLine(thread: Pick<Thread, "messages"> | null | undefined): string | null {
  const messages = Array.isArray(thread?.messages) ? thread.messages : [];
  const timeOf = (at: string | number) => (typeof at === "number" ? at : Date.parse(at));
  let newest: Thread["messages"][number] | null = null;
  for (const m of messages) {
    if (!m) continue;
    if (newest === null || timeOf(m.at) > timeOf(newest.at)) newest = m;
  }
  if (!newest) return null;
  const text = (typeof newest.text === "string" ? newest.text : "").replace(/\s+/g, " ").trim();
  if (text === "") return null;
  const chars = Array.from(text);
  const cut = chars.length > lastMessageLength ? `${chars.slice(0, lastMessageLength - 1).join("")}…` : text;
  const sender = newest.ours ? newest.author || t.us : newest.from?.name || newest.from?.address || null;
  return sender ? `${sender}: ${cut}` : cut;
}

export const isNewItem = (item: SharedQueueItem, now: number, seenAt: number | null) =>
  !item.taken_by && (now - Date.parse(item.added_at) < 60 * 60_000 || (seenAt !== null && Date.parse(item.added_at) > seenAt));

/** The actions of an item row. */
export function itemActions(
  item: SharedQueueItem,
  c: { userId: number | null; manages: boolean; canTake: boolean; onIt: boolean; now: number },
): { putBack: boolean; startAgain: boolean; remove: boolean; takeThis: boolean } {
  const mine = item.taken_by?.id === c.userId;
  const untaken = !item.taken_by;
  return {
    putBack: mine || (c.manages && !untaken),
    startAgain: mine && !c.onIt && c.canTake,
    remove: untaken && c.canTake,
    takeThis: untaken && c.canTake && !heldForOther(item, c.userId, c.now),
  };
}

/** The "Held for …" note of an item, when it is held until a time to come. */
export function heldLabel(item: SharedQueueItem, userId: number | null, now: number): string | null {
  if (!item.held_for || !item.held_until || Date.parse(item.held_until) <= now) return null;
  const time = clockOf(Date.parse(item.held_until));
  return item.held_for.id === userId ? t.heldForYou(time) : t.heldFor(item.held_for.name, time);
}

// ---- sharing ------------------------------------------------------------------------------------

export type NewSharedItem = { connection_id: string | number; board_id: string; board_name: string; task_id: string; task_title: string };

/** Items from a board's tasks: no temporary ones or heading parents; oldest update first on a board that cannot create cards. */
export function itemsFromBoard(board: Board, tasks: readonly Task[]): NewSharedItem[] {
  let list = tasks.filter((task) => !isTempTask(task) && !isHeadingParent(board, task, tasks));
  if (!board.creatable) list = [...list].sort((a, b) => Date.parse(a.updated_at ?? "") - Date.parse(b.updated_at ?? "") || 0);
  return list.map((task) => ({ connection_id: board.connection_id, board_id: board.id, board_name: board.name, task_id: task.id, task_title: task.title }));
}

/** The items completing a task removes: others of the same task taken by the user, or untaken where the user can take. */
export function dropTargets(
  queues: readonly SharedQueue[],
  task: { board_id: string; task_id: string },
  provider: string | null,
  userId: number | null,
  except: number | null,
): { queue: SharedQueue; item: SharedQueueItem }[] {
  const out: { queue: SharedQueue; item: SharedQueueItem }[] = [];
  for (const queue of queues) {
    for (const item of queue.items) {
      if (item.id === except || !sameSharedCard(item, task) || (provider && item.provider !== provider)) continue;
      if (item.taken_by?.id === userId || (!item.taken_by && queue.can_take)) out.push({ queue, item });
    }
  }
  return out;
}

/**
 * The follow a queue without follows could take: all its items from one board whose tasks lie in
 * exactly one open column; with the column's other open tasks not in the queue.
 */
export function followSuggestion(queue: Pick<SharedQueue, "items" | "follows" | "follow">, board: Board | null, tasks: readonly Task[] | undefined) {
  if (followsOf(queue).length > 0 || queue.items.length === 0 || !board || !tasks) return null;
  if (!queue.items.every((i) => i.board_id === board.id)) return null;
  // Looked up by id (a queue and its board can each hold a thousand or more).
  const byId = new Map(tasks.map((x) => [String(x.id), x]));
  const columns = new Set<string>();
  for (const item of queue.items) {
    const task = byId.get(String(item.task_id));
    if (!task) return null;
    columns.add(task.column_id);
  }
  const column = columns.size === 1 ? board.columns.find((c) => c.id === [...columns][0]) : undefined;
  if (!column || column.kind === "done") return null;
  const inQueue = new Set(queue.items.map((i) => String(i.task_id)));
  const headings = board.parents_as_headings === true ? new Set(tasks.filter((x) => x.parent_id && x.parent_id !== x.id).map((x) => x.parent_id)) : null;
  const others = tasks.filter((x) => x.column_id === column.id && !isTempTask(x) && !inQueue.has(String(x.id)) && !headings?.has(x.id));
  return { column, others };
}

/** A queue's follows: its `follows` list, or, when the hub sends none, its single `follow`. */
export function followsOf(queue: Pick<SharedQueue, "follows" | "follow">): SharedQueueFollow[] {
  return queue.follows ?? (queue.follow ? [queue.follow] : []);
}

/** The toast after "Check now", by the change in the item count. */
export function checkToast(before: number, after: SharedQueue): { kind: "error" | "info"; text: string } {
  const error = followsOf(after).find((f) => f.error)?.error;
  if (error) return { kind: "error", text: error };
  const diff = after.items.length - before;
  if (diff > 0) return { kind: "info", text: t.checkedAdded(diff, after.name) };
  if (diff < 0) return { kind: "info", text: t.checkedRemoved(-diff) };
  return { kind: "info", text: t.checkedNothing };
}

// ---- the quick box ------------------------------------------------------------------------------

export const normalizeCommand = (text: string) => text.trim().toLowerCase().replace(/\s+/g, " ");
const matches = (text: string, phrases: readonly string[]) => phrases.some((p) => p.startsWith(text) || text.startsWith(p));

export type SharedCommand = { id: string; label: string };

const queueWords = ["queue", "next", "next task", "take next", "carry on", "start queue", "bust the queue"];

export function sharedQueueCommands(c: {
  text: string;
  queues: readonly SharedQueue[];
  workQueueId: number | null;
  /** The current space is a team space and the user's own queue is empty. */
  ownEmptyInTeamSpace: boolean;
  workspaceId: number | null;
  userId: number | null;
  now: number;
  putBack?: (queueId: number) => ReadonlySet<number>;
}): SharedCommand[] {
  const text = normalizeCommand(c.text);
  if (text.length < 2) return [];
  const out: SharedCommand[] = [];
  const waitingOf = (queue: SharedQueue) => waitingInUserOrder(queue, c.putBack?.(queue.id) ?? new Set(), c.userId, c.now);
  const work = c.queues.find((x) => x.id === c.workQueueId) ?? null;
  const workTakeable = !!work && work.can_take && waitingOf(work).length > 0;
  for (const queue of c.queues) {
    const waiting = waitingOf(queue);
    if (!queue.can_take || waiting.length === 0) continue;
    const name = queue.name.toLowerCase();
    const own = name.startsWith(text) || matches(text, ["take next", "shared queue", "next shared", `take ${name}`, `next in ${name}`]);
    const general = c.ownEmptyInTeamSpace && (!workTakeable || queue.id === work!.id) && matches(text, queueWords);
    if (own || general) out.push({ id: `shared-take:${queue.id}`, label: t.takeNextCommand(queue.name, waiting[0]!.task_title, waiting.length) });
  }
  if (work) {
    const name = work.name.toLowerCase();
    if (name.startsWith(text) || matches(text, ["open shared queue", "show shared queue", `open ${name}`, `show ${name}`])) {
      out.push({ id: "shared-open", label: t.openCommand(work.name) });
    }
  }
  if (out.length === 0 && c.queues.length > 0 && matches(text, ["shared queue", "shared queues", "open shared queue", "show shared queue"])) {
    if (work) out.push({ id: "shared-open", label: t.openNothingCommand(work.name) });
    else {
      const any = c.queues.some((x) => waitingOf(x).length > 0);
      out.push({ id: `shared-team:${c.workspaceId ?? c.queues[0]!.workspace_id}`, label: any ? t.openOnTeam : t.openOnTeamNothing });
    }
  }
  return out;
}

const stretchLead = /^(work through|go through|work|bust|do|start) (?:(?:the|my) )?/;

export function sharedStretchCommands(c: {
  text: string;
  minutes: number | null;
  queues: readonly SharedQueue[];
  userId: number | null;
  now: number;
  putBack?: (queueId: number) => ReadonlySet<number>;
}): (SharedCommand & { minutes: number; queueId: number })[] {
  const text = normalizeCommand(c.text);
  const lead = stretchLead.exec(text);
  if (!lead || c.minutes === null || c.minutes < 5 || c.minutes > 180) return [];
  const rest = text.slice(lead[0].length);
  if (rest.length < 2) return [];
  const out: (SharedCommand & { minutes: number; queueId: number })[] = [];
  for (const queue of c.queues) {
    const waiting = waitingInUserOrder(queue, c.putBack?.(queue.id) ?? new Set(), c.userId, c.now);
    if (!queue.can_take || waiting.length === 0 || !queue.name.toLowerCase().startsWith(rest)) continue;
    out.push({
      id: `shared-stretch:${queue.id}`,
      label: t.stretchCommand(queue.name, c.minutes, waiting[0]!.task_title, waiting.length),
      minutes: c.minutes,
      queueId: queue.id,
    });
  }
  return out;
}

export { cutTitle };
