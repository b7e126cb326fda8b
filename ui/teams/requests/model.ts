// Task requests' pure rules: the queue view of a request, the status text, which requests announce
// and the seen list, the card marks, the draft's additions and the banners' choices. No React, no clock.
import type { RequestItem, TaskRequest } from "../../core/hub/records.ts";
import { kindTexts, requestTexts } from "./texts.ts";

export type RequestStatus = TaskRequest["status"];
export type RequestItemStatus = "pending" | "current" | "done" | "skipped";
export type RequestKind = TaskRequest["kind"];
export type { TaskRequest, RequestItem };

export const requestLimits = { items: 20, note: 280, answerNote: 140 } as const;

/** Open for the recipient's inbox. */
export const inboxOpen = (r: Pick<TaskRequest, "status">) => r.status === "open" || r.status === "deferred";
/** Open for the sender: also a queue being worked. */
export const sentOpen = (r: Pick<TaskRequest, "status">) => inboxOpen(r) || r.status === "active";

/** The items of a request; one without items reads as one item for its task. */
export function itemsOf(r: TaskRequest): RequestItem[] {
  if (r.items && r.items.length > 0) return [...r.items].sort((a, b) => a.position - b.position);
  const status = r.status === "accepted" || r.status === "active" ? "current" : r.status === "done" ? "done" : "pending";
  return [{ id: 0, position: 0, board_id: r.board_id, board_name: r.board_name, task_id: r.task_id, task_title: r.task_title, status, note: null }];
}

export interface QueueView {
  items: RequestItem[];
  current: RequestItem | null;
  pending: RequestItem[];
  next: RequestItem | null;
  done: number;
  /** Items not skipped. */
  total: number;
  /** The number of the current item (else of the next, else the total) among the items not skipped. */
  number: number;
}

export function queueView(r: TaskRequest): QueueView {
  const items = itemsOf(r);
  const counted = items.filter((i) => i.status !== "skipped");
  const current = items.find((i) => i.status === "current") ?? null;
  const pending = items.filter((i) => i.status === "pending");
  const next = pending[0] ?? null;
  const focus = current ?? next;
  const at = focus ? counted.findIndex((i) => i.id === focus.id) : -1;
  return {
    items,
    current,
    pending,
    next,
    done: items.filter((i) => i.status === "done").length,
    total: counted.length,
    number: at >= 0 ? at + 1 : counted.length,
  };
}

/** Local hour and minutes of an ISO time, as "HH:MM". */
export function localTime(iso: string, zone?: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return new Intl.DateTimeFormat("en-GB", { hour: "2-digit", minute: "2-digit", hour12: false, ...(zone ? { timeZone: zone } : {}) }).format(d);
}

export function requestStatusText(r: TaskRequest, zone?: string): string {
  const t = requestTexts.status;
  switch (r.status) {
    case "open":
      return t.open;
    case "deferred":
      return r.expected_at ? t.deferredAbout(localTime(r.expected_at, zone)) : t.deferred;
    case "accepted":
      return t.accepted;
    case "active": {
      const v = queueView(r);
      const head = v.current ? t.activeOn(v.done, v.total, v.number) : t.activeBetween(v.done, v.total);
      return r.expected_at ? head + t.blockEnds(localTime(r.expected_at, zone)) : head;
    }
    case "done": {
      const skipped = itemsOf(r).filter((i) => i.status === "skipped").length;
      return skipped > 0 ? t.doneSkipped(skipped) : t.done;
    }
    case "declined":
      return t.declined;
    case "withdrawn":
      return t.withdrawn;
    case "expired":
      return t.expired;
    default:
      return String(r.status);
  }
}

export const upperFirst = (text: string) => (text ? text.charAt(0).toUpperCase() + text.slice(1) : text);
export const firstName = (name: string) => name.trim().split(/\s+/)[0] ?? name;

/** Newest first: by created time, then id. */
export function sortNewestFirst(list: TaskRequest[]): TaskRequest[] {
  return [...list].sort((a, b) => (a.created_at === b.created_at ? b.id - a.id : a.created_at < b.created_at ? 1 : -1));
}

/** A returned request goes into a cached list, replacing the same id, kept newest first. */
export function withRequest(list: TaskRequest[] | undefined, r: TaskRequest): TaskRequest[] {
  return sortNewestFirst([...(list ?? []).filter((x) => x.id !== r.id), r]);
}

/** The inbox requests open or deferred, oldest first. */
export function inboxRequests(list: readonly TaskRequest[]): TaskRequest[] {
  return sortNewestFirst(list.filter(inboxOpen)).reverse();
}

export function activeRequest(list: readonly TaskRequest[]): TaskRequest | null {
  return sortNewestFirst(list.filter((r) => r.status === "active")).reverse()[0] ?? null;
}

// ---- announcing ------------------------------------------------------------------------------

export const seenKeep = 40;

/** Reads a list of request ids ("vantle.requestsSeen" and the ids kept aside); anything unreadable is an empty list. */
export function readSeen(text: string | null): number[] {
  if (!text) return [];
  try {
    const value = JSON.parse(text) as unknown;
    return Array.isArray(value) ? value.filter((x): x is number => typeof x === "number" && Number.isFinite(x)) : [];
  } catch {
    return [];
  }
}

/** The seen list with a new id: the last 40 kept and the new one appended (at most 41). */
export function withSeen(seen: readonly number[], id: number): number[] {
  return [...seen.filter((x) => x !== id).slice(-seenKeep), id];
}

/** How many ids dropped from the seen list are kept aside while their requests are still open. */
export const asideKeep = 200;

/**
 * Records an announced id. The seen list keeps its last 41; an id it drops whose request is still open
 * in the inbox (`stillOpen`) is kept aside instead of forgotten, so a long inbox is not announced again.
 */
export function recordSeen(seen: readonly number[], aside: readonly number[], id: number, stillOpen: ReadonlySet<number>): { seen: number[]; aside: number[] } {
  const next = withSeen(seen, id);
  const kept = new Set(next);
  const dropped = seen.filter((x) => !kept.has(x) && stillOpen.has(x));
  const rest = aside.filter((x) => !kept.has(x) && !dropped.includes(x));
  return { seen: next, aside: [...rest, ...dropped].slice(-asideKeep) };
}

export function shouldAnnounce(r: TaskRequest, userId: number | null, seen: readonly number[], aside: readonly number[] = []): boolean {
  return r.status === "open" && userId !== null && r.to.user_id === userId && !seen.includes(r.id) && !aside.includes(r.id);
}

export function noticeOf(r: TaskRequest): { title: string; body: string } {
  const items = itemsOf(r);
  const kind = kindTexts[r.kind]?.toLowerCase() ?? String(r.kind);
  const note = r.note && r.note.trim() !== "" ? r.note : null;
  if (items.length > 1) {
    return {
      title: requestTexts.linedUpTitle(r.from.name, items.length),
      body: requestTexts.linedUpBody(items[0].task_title, items[0].board_name, kind, note),
    };
  }
  return { title: requestTexts.askTitle(r.from.name), body: requestTexts.askBody(r.task_title, r.board_name, kind, note) };
}

// ---- marks -----------------------------------------------------------------------------------

export interface RequestMark {
  user_id: number;
  name: string;
  colour: string;
  current: boolean;
  mine: boolean;
}

/** Marks by "<board_id>:<task_id>": pending and current items of open requests; a current one wins. */
export function requestMarks(requests: readonly TaskRequest[], userId: number | null, colourOf: (userId: number) => string): Record<string, RequestMark> {
  const marks: Record<string, RequestMark> = {};
  for (const r of requests) {
    if (!sentOpen(r)) continue;
    for (const item of itemsOf(r)) {
      if (item.status !== "pending" && item.status !== "current") continue;
      const key = `${item.board_id}:${item.task_id}`;
      const mark: RequestMark = {
        user_id: r.to.user_id,
        name: r.to.name,
        colour: colourOf(r.to.user_id),
        current: item.status === "current",
        mine: r.to.user_id === userId,
      };
      const had = marks[key];
      if (!had || (mark.current && !had.current)) marks[key] = mark;
    }
  }
  return marks;
}

export function markTitle(mark: RequestMark): string {
  if (mark.mine) return mark.current ? requestTexts.markYouCurrent : requestTexts.markYou;
  return mark.current ? requestTexts.markTheyCurrent(mark.name) : requestTexts.markThey(mark.name);
}

// ---- the queue builder's draft -----------------------------------------------------------------

export interface DraftTask {
  board_id: string;
  task_id: string;
  title: string;
}

export type DraftAddition = { ok: true; tasks: DraftTask[] } | { ok: false; hint: string };

export function addToDraft(tasks: readonly DraftTask[], task: DraftTask & { done: boolean; temp: boolean }): DraftAddition {
  if (task.done) return { ok: false, hint: requestTexts.alreadyDone };
  if (task.temp) return { ok: false, hint: requestTexts.stillCreating };
  if (tasks.some((t) => t.board_id === task.board_id && t.task_id === task.task_id)) return { ok: false, hint: requestTexts.alreadyInDraft };
  if (tasks.length >= requestLimits.items) return { ok: false, hint: requestTexts.draftFull };
  return { ok: true, tasks: [...tasks, { board_id: task.board_id, task_id: task.task_id, title: task.title }] };
}

// ---- sending a queue ---------------------------------------------------------------------------

/** appended and added of a queue send, from the request found before and the answer. */
export function queueSendOutcome(before: TaskRequest | null, answer: TaskRequest, sent: number): { appended: boolean; added: number } {
  const count = (r: TaskRequest) => itemsOf(r).length;
  const appended = before ? answer.id === before.id : count(answer) > sent;
  const added = before && answer.id === before.id ? Math.max(0, count(answer) - count(before)) : sent;
  return { appended, added };
}

// ---- the banners -------------------------------------------------------------------------------

export type Phase = string;

/** Between things: nothing runs, or the session rang its bell or is on a break. */
export const betweenThings = (phase: Phase | null) => phase === null || phase === "bell" || phase === "break" || phase === "break_over";

/** The banners on Focus: the active request first, then up to 3 inbox requests (only open ones while timing). */
export function bannerRequests(inbox: readonly TaskRequest[], active: TaskRequest | null, between: boolean): TaskRequest[] {
  const shown = inbox.filter((r) => between || r.status === "open").slice(0, 3);
  return active ? [active, ...shown] : shown;
}
