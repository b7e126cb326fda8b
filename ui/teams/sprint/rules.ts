// The sprint's pure rules: card states and their moves, what a sprint borrows from the queue and
// gives back, the record the hub keeps (read strictly, written as one canonical text), the typed
// command, time spent and slack, the strip and the receipt's lines. No React, no clock.
import type { QueueItem, Sprint, SprintCard, SprintCardState } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { cardKey } from "../../boards/model/index.ts";
import { formatDuration, restoreHeldCards } from "../../sessions/model/index.ts";
import { sprintTexts as t } from "./texts.ts";

export type { QueueItem, Sprint, SprintCard, SprintCardState };
export { cardKey, restoreHeldCards };
export type SprintHeld = Sprint["held"];
export type HeldQueueItem = SprintHeld["queue"][number];
export type HeldSharedItem = SprintHeld["shared"][number];

type CardIds = { connection_id: string | number; board_id: string; task_id: string };

export const cardStates: readonly SprintCardState[] = ["on", "waiting", "skipped", "done"];

/** Two cards are the same when connection, board and task ids all match. */
export const sameCard = (a: CardIds | null | undefined, b: CardIds | null | undefined): boolean => !!a && !!b && cardKey(a) === cardKey(b);

export const emptyHeld = (): SprintHeld => ({ queue: [], shared: [] });

// ---- card rules --------------------------------------------------------------------------------

/** The first card on, every other waiting. */
export function freshSprintCards(cards: readonly Omit<SprintCard, "state">[]): SprintCard[] {
  return cards.map((card, i) => ({ ...card, state: i === 0 ? "on" : "waiting" }) as SprintCard);
}

export const cardOn = (cards: readonly SprintCard[]): SprintCard | null => cards.find((c) => c.state === "on") ?? null;

export function cardState(cards: readonly SprintCard[], card: CardIds): SprintCardState | null {
  return cards.find((c) => sameCard(c, card))?.state ?? null;
}

/** A card is on and the running session is not on it (or nothing runs): the sprint waits on it. */
export function otherCardOn(
  cards: readonly SprintCard[],
  running: { connection_id?: string | number | null; board_id?: string | null; task_id?: string | null } | null,
): boolean {
  const on = cardOn(cards);
  if (!on) return false;
  if (!running || running.task_id == null || running.board_id == null || running.connection_id == null) return true;
  return !sameCard(on, running as CardIds);
}

/** Cards were picked and none is left on, waiting or skipped. */
export function sprintFinished(cards: readonly SprintCard[]): boolean {
  return cards.length > 0 && cards.every((c) => c.state === "done");
}

/**
 * The card on is finished (or skipped); waiting and skipped cards already in a done column become
 * done; the first waiting card turns on. Skipped cards never turn on here.
 */
export function nextSprintCards(
  cards: readonly SprintCard[],
  skip: boolean,
  doneElsewhere: (card: SprintCard) => boolean,
): { cards: SprintCard[]; next: SprintCard | null } {
  const out = cards.map((c): SprintCard => {
    if (c.state === "on") return { ...c, state: skip ? "skipped" : "done" };
    if ((c.state === "waiting" || c.state === "skipped") && doneElsewhere(c)) return { ...c, state: "done" };
    return c;
  });
  const at = out.findIndex((c) => c.state === "waiting");
  if (at < 0) return { cards: out, next: null };
  out[at] = { ...out[at], state: "on" };
  return { cards: out, next: out[at] };
}

/** A waiting or skipped card goes straight after the card on, waiting. */
export function sendCardBack(cards: readonly SprintCard[], card: CardIds): SprintCard[] {
  const from = cards.findIndex((c) => sameCard(c, card) && (c.state === "waiting" || c.state === "skipped"));
  if (from < 0 || !cardOn(cards)) return [...cards];
  const moving: SprintCard = { ...cards[from], state: "waiting" };
  const rest = cards.filter((_, i) => i !== from);
  const on = rest.findIndex((c) => c.state === "on");
  return [...rest.slice(0, on + 1), moving, ...rest.slice(on + 1)];
}

/** A waiting or skipped card turns on; the one that was on waits in its place. */
export function turnCardOn(cards: readonly SprintCard[], card: CardIds): { cards: SprintCard[]; target: SprintCard } | null {
  const at = cards.findIndex((c) => sameCard(c, card));
  if (at < 0 || (cards[at].state !== "waiting" && cards[at].state !== "skipped")) return null;
  const out = cards.map((c, i): SprintCard => (i === at ? { ...c, state: "on" } : c.state === "on" ? { ...c, state: "waiting" } : c));
  return { cards: out, target: out[at] };
}

/** The first matching card not done becomes done; if it was on, the first waiting card turns on. */
export function markCardDone(cards: readonly SprintCard[], card: CardIds): SprintCard[] {
  const at = cards.findIndex((c) => sameCard(c, card) && c.state !== "done");
  if (at < 0) return [...cards];
  const wasOn = cards[at].state === "on";
  const out = cards.map((c, i): SprintCard => (i === at ? { ...c, state: "done" } : c));
  if (wasOn) {
    const next = out.findIndex((c) => c.state === "waiting");
    if (next >= 0) out[next] = { ...out[next], state: "on" };
  }
  return out;
}

// ---- what the sprint borrows -------------------------------------------------------------------

/** Queue items that are cards of the sprint leave the queue, remembered with their places. */
export function holdCards<T extends CardIds>(queue: readonly T[], cards: readonly CardIds[]): { queue: T[]; held: { item: T; index: number }[] } {
  const keys = new Set(cards.map(cardKey));
  const kept: T[] = [];
  const held: { item: T; index: number }[] = [];
  queue.forEach((item, index) => (keys.has(cardKey(item)) ? held.push({ item, index }) : kept.push(item)));
  return { queue: kept, held };
}

/** The held shared items whose card is not done (they go back first in line). */
export function sharedToGiveBack(cards: readonly SprintCard[], shared: readonly HeldSharedItem[]): HeldSharedItem[] {
  return shared.filter((s) => !cards.some((c) => c.board_id === s.board_id && c.task_id === s.task_id && c.state === "done"));
}

// ---- the hub record ----------------------------------------------------------------------------

export type SprintFields = { cards: SprintCard[]; startedAt: number; budgetMinutes: number | null; held: SprintHeld };

const idOf = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : typeof v === "number" && Number.isFinite(v) ? String(v) : null);
const textOf = (v: unknown): string => (typeof v === "string" ? v : "");
const wholeOrNull = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) && v > 0 ? Math.round(v) : null);
const obj = (v: unknown): Record<string, unknown> | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

function readItem(v: unknown): QueueItem | null {
  const o = obj(v);
  if (!o) return null;
  const connection_id = idOf(o.connection_id);
  const board_id = idOf(o.board_id);
  const task_id = idOf(o.task_id);
  if (connection_id === null || board_id === null || task_id === null) return null;
  return { connection_id, board_id, board_name: textOf(o.board_name), task_id, task_title: textOf(o.task_title) };
}

function readCard(v: unknown): SprintCard | null {
  const item = readItem(v);
  if (!item) return null;
  const o = v as Record<string, unknown>;
  // A state this version does not know waits: the card stays in the sprint rather than being lost.
  const state = cardStates.includes(o.state as SprintCardState) ? (o.state as SprintCardState) : "waiting";
  return { ...item, allotted_minutes: wholeOrNull(o.allotted_minutes), state };
}

function readShared(v: unknown): HeldSharedItem | null {
  const o = obj(v);
  if (!o) return null;
  const queue_id = Number(o.queue_id);
  const workspace_id = Number(o.workspace_id);
  const item_id = Number(o.item_id);
  const board_id = idOf(o.board_id);
  const task_id = idOf(o.task_id);
  if (![queue_id, workspace_id, item_id].every(Number.isFinite) || board_id === null || task_id === null) return null;
  return { queue_id, workspace_id, item_id, board_id, task_id };
}

/**
 * A sprint read from the hub or local storage, checked: anything that is not a sprint with a card
 * list reads as none; unreadable cards and held entries are left out; a second card on waits.
 */
export function readSprint(value: unknown): SprintFields | null {
  const o = obj(value);
  if (!o || !Array.isArray(o.cards)) return null;
  const cards = o.cards.map(readCard).filter((c): c is SprintCard => c !== null);
  if (cards.length === 0) return null;
  let seenOn = false;
  const single = cards.map((c): SprintCard => {
    if (c.state !== "on") return c;
    if (seenOn) return { ...c, state: "waiting" };
    seenOn = true;
    return c;
  });
  const h = obj(o.held);
  const queue = (Array.isArray(h?.queue) ? h!.queue : [])
    .map((e) => {
      const entry = obj(e);
      const item = readItem(entry?.item);
      const index = Number(entry?.index);
      return item && Number.isFinite(index) ? { item, index } : null;
    })
    .filter((e): e is HeldQueueItem => e !== null);
  const shared = (Array.isArray(h?.shared) ? h!.shared : []).map(readShared).filter((e): e is HeldSharedItem => e !== null);
  const started = Number(o.started_at);
  return {
    cards: single,
    startedAt: Number.isFinite(started) && started > 0 ? started : 0,
    budgetMinutes: wholeOrNull(o.budget_minutes),
    held: { queue, shared },
  };
}

/** The hub record of the sprint (null with no cards), fields always in one order. */
export function sprintRecord(f: SprintFields): Sprint | null {
  if (f.cards.length === 0) return null;
  const item = (c: QueueItem): QueueItem => ({
    connection_id: String(c.connection_id),
    board_id: String(c.board_id),
    board_name: c.board_name ?? "",
    task_id: String(c.task_id),
    task_title: c.task_title ?? "",
  });
  return {
    started_at: f.startedAt,
    budget_minutes: f.budgetMinutes,
    cards: f.cards.map((c) => ({ ...item(c), allotted_minutes: c.allotted_minutes ?? null, state: c.state })),
    held: {
      queue: f.held.queue.map((h) => ({ item: item(h.item), index: h.index })),
      shared: f.held.shared.map((s) => ({ queue_id: s.queue_id, workspace_id: s.workspace_id, item_id: s.item_id, board_id: s.board_id, task_id: s.task_id })),
    },
  };
}

/**
 * The one text two sprints are compared by, whoever wrote them: this window's store or a record
 * the hub sent back (whose fields may come in another order).
 */
export function sprintText(f: SprintFields | null): string {
  return JSON.stringify(f ? sprintRecord(f) : null);
}

// ---- the typed command -------------------------------------------------------------------------

const commandPattern = /^\s*sprint\s*(?:for\s+)?(?:(\d+(?:\.\d+)?)\s*(?:hours|hour|h))?\s*(?:(\d+)\s*(?:minutes|minute|min|m))?\s*$/i;

/** "sprint", "sprint for 1.5h", "sprint 1h 30m", "sprint 45 minutes": the budget in minutes, or null. */
export function parseSprintCommand(text: string): { minutes: number | null } | null {
  const match = commandPattern.exec(text);
  if (!match) return null;
  const minutes = Math.round(Number(match[1] ?? 0) * 60) + Number(match[2] ?? 0);
  return { minutes: minutes > 0 ? minutes : null };
}

// ---- time spent and slack ----------------------------------------------------------------------

export type SpentSession = {
  id: number;
  connection_id: string | number | null;
  board_id: string | null;
  task_id: string | null;
  started_at: number;
  status: string;
  focus_seconds?: number;
  overtime_seconds?: number;
};

/** A session counts for the sprint when it started no earlier than one second before it. */
export const countsForSprint = (session: Pick<SpentSession, "started_at">, startedAt: number): boolean =>
  Number.isFinite(session.started_at) && session.started_at >= startedAt - 1000;

const onCard = (s: SpentSession, keys: Set<string>) => s.task_id !== null && s.board_id !== null && s.connection_id !== null && keys.has(cardKey(s as CardIds));

/**
 * Seconds spent per card key: focus plus overtime of the sessions on its card (the whole card, not
 * the task id alone: two boards may share task ids) that count for the sprint and are not
 * discarded. A running session given apart replaces its listed copy with its figures now.
 */
export function sprintSpent(
  cards: readonly CardIds[],
  sessions: readonly SpentSession[],
  startedAt: number,
  running: { session: SpentSession; seconds: number } | null = null,
): Map<string, number> {
  const keys = new Set(cards.map(cardKey));
  const spent = new Map<string, number>();
  const add = (key: string, seconds: number) => spent.set(key, (spent.get(key) ?? 0) + seconds);
  for (const s of sessions) {
    if (running && s.id === running.session.id) continue;
    if (s.status === "discarded" || !countsForSprint(s, startedAt) || !onCard(s, keys)) continue;
    add(cardKey(s as CardIds), workedSeconds(s));
  }
  if (running && countsForSprint(running.session, startedAt) && onCard(running.session, keys)) {
    add(cardKey(running.session as CardIds), Math.round(running.seconds));
  }
  return spent;
}

/** The UTC dates the sprint's sessions are read between: a day before the start to a day after now. */
export function sprintSessionWindow(startedAt: number, now: number): { from: string; to: string } {
  const day = 86_400_000;
  return { from: new Date(startedAt - day).toISOString().slice(0, 10), to: new Date(now + day).toISOString().slice(0, 10) };
}

/**
 * With a budget: what is left of it. Without: over cards with an allotment, a done card's time
 * under it, plus the card on's overrun; null when no card has an allotment.
 */
export function sprintSlackSeconds(cards: readonly SprintCard[], spent: ReadonlyMap<string, number>, budgetMinutes: number | null): number | null {
  const used = (c: SprintCard) => spent.get(cardKey(c)) ?? 0;
  if (budgetMinutes !== null) return budgetMinutes * 60 - cards.reduce((sum, c) => sum + used(c), 0);
  let slack = 0;
  let counted = false;
  for (const c of cards) {
    if (!(c.allotted_minutes !== null && c.allotted_minutes > 0)) continue;
    counted = true;
    const room = c.allotted_minutes * 60 - used(c);
    if (c.state === "done") slack += room;
    else if (c.state === "on") slack += Math.min(0, room);
  }
  return counted ? slack : null;
}

export function formatSlack(seconds: number): string {
  const m = Math.round(Math.abs(seconds) / 60);
  if (m === 0) return t.onTime;
  return seconds > 0 ? t.ahead(m) : t.behind(m);
}

/** Minutes as the short label writes them: "1h 5m", "2h", "40m". */
export function shortMinutes(m: number): string {
  if (m < 60) return `${m}m`;
  const rest = m % 60;
  return rest === 0 ? `${Math.floor(m / 60)}h` : `${Math.floor(m / 60)}h ${rest}m`;
}

export type SlackTone = "over" | "muted" | "track";
export type SlackLabel = { text: string; tooltip: string; tone: SlackTone };

/** The slack as the bar (short) and the window show it; null without a slack. */
export function slackLabel(slack: number | null, budgetMinutes: number | null, short: boolean): SlackLabel | null {
  if (slack === null) return null;
  const m = Math.round(Math.abs(slack) / 60);
  const amount = short ? shortMinutes(m) : `${m} min`;
  let text: string;
  if (budgetMinutes !== null) text = slack >= 0 ? t.left(amount) : t.over(amount);
  else if (m === 0) text = t.onTime;
  else text = slack > 0 ? `${amount} ahead` : `${amount} behind`;
  const tooltip = budgetMinutes !== null ? t.ofBudget(text, formatDuration(budgetMinutes * 60)) : t.onAllotted(text);
  const tone: SlackTone = slack < -59 ? "over" : budgetMinutes !== null ? "muted" : "track";
  return { text, tooltip, tone };
}

// ---- the strip ---------------------------------------------------------------------------------

export const stripSegmentsUpTo = 20;

export type SprintStrip = { kind: "segments"; states: SprintCardState[] } | { kind: "bar"; filled: number; marker: { left: number; width: number } | null };

/** One segment per card up to 20; above, one bar filled by the finished share with the card on marked. */
export function sprintStrip(cards: readonly SprintCard[]): SprintStrip {
  if (cards.length <= stripSegmentsUpTo) return { kind: "segments", states: cards.map((c) => c.state) };
  const n = cards.length;
  const filled = (cards.filter((c) => c.state === "done" || c.state === "skipped").length / n) * 100;
  const on = cards.findIndex((c) => c.state === "on");
  return { kind: "bar", filled, marker: on < 0 ? null : { left: (on / n) * 100, width: Math.max(100 / n, 3) } };
}

// ---- the window and the receipt ----------------------------------------------------------------

/** The note after a card's board name in the sprint window. */
export function windowNote(card: SprintCard, paused: boolean): string {
  const allot = card.allotted_minutes !== null && card.allotted_minutes > 0 ? ` · ${formatDuration(card.allotted_minutes * 60)}` : "";
  if (card.state === "on") return allot + (paused ? t.waitingForYou : t.onItNow);
  if (card.state === "skipped") return allot + t.skippedNote;
  return allot;
}

export type RowAction = "showOnBoard" | "backInLine" | "doThisNext" | "goToItNow";

/** The actions of a window row: which show at all (the first waiting card keeps them in view). */
export function windowRowActions(cards: readonly SprintCard[], index: number): RowAction[] {
  const card = cards[index];
  const boards = new Set(cards.map((c) => `${c.connection_id}:${c.board_id}`));
  const out: RowAction[] = [];
  if (boards.size > 1) out.push("showOnBoard");
  if (card.state === "skipped") out.push("backInLine");
  const firstWaiting = cards.findIndex((c) => c.state === "waiting");
  if (card.state === "waiting" && index !== firstWaiting) out.push("doThisNext");
  if (card.state === "waiting" || card.state === "skipped") out.push("goToItNow");
  return out;
}

export type ReceiptCard = SprintCard & { seconds: number };
export type SprintReceiptRecord = {
  startedAt: number;
  endedAt: number;
  budgetMinutes: number | null;
  cutShort: boolean;
  cards: ReceiptCard[];
};

/** The receipt's cards: the card on counts as done unless the sprint was cut short. */
export function receiptCards(cards: readonly SprintCard[], spent: ReadonlyMap<string, number>, cutShort: boolean): ReceiptCard[] {
  return cards.map((c) => ({ ...c, state: c.state === "on" && !cutShort ? "done" : c.state, seconds: spent.get(cardKey(c)) ?? 0 }));
}

export function receiptNote(card: ReceiptCard): string {
  if (card.state === "skipped") return t.skippedNote;
  if (card.state === "waiting") return card.seconds > 0 ? t.startedNotFinished : t.notReached;
  if (card.state === "on") return t.whereItEnded;
  return "";
}

/** The receipt's title, description and total line. */
export function receiptSummary(r: SprintReceiptRecord): { title: string; description: string; total: string; totalNote: string | null } {
  const done = r.cards.filter((c) => c.state === "done").length;
  const seconds = r.cards.reduce((sum, c) => sum + c.seconds, 0);
  const budget = r.budgetMinutes !== null ? formatDuration(r.budgetMinutes * 60) : null;
  const description = t.receiptDescription(done, r.cards.length, formatDuration(Math.max(0, (r.endedAt - r.startedAt) / 1000)), budget);
  let totalNote: string | null;
  if (r.budgetMinutes !== null) {
    const diff = seconds - r.budgetMinutes * 60;
    totalNote = diff > 0 ? t.overBy(formatDuration(diff)) : t.underBy(formatDuration(-diff));
  } else {
    const spent = new Map(r.cards.map((c) => [cardKey(c), c.seconds] as const));
    const slack = sprintSlackSeconds(r.cards, spent, null);
    totalNote = slack === null ? null : t.onAllotted(formatSlack(slack));
  }
  return { title: r.cutShort ? t.receiptEnded : t.receiptDone, description, total: formatDuration(seconds), totalNote };
}

// ---- the quick box -----------------------------------------------------------------------------

const endWords = ["end sprint", "end the sprint", "stop sprint", "stop the sprint", "finish sprint", "finish the sprint"];

export type SprintCommand =
  | { id: "sprint-end"; label: string }
  | { id: "sprint-skip"; label: string }
  | { id: "sprint-back"; label: string }
  | { id: "sprint-start"; label: string; minutes: number | null };

/** The quick box's sprint rows for the typed text. */
export function sprintCommands(text: string, state: { running: boolean; paused: boolean; onTitle: string | null; picked: number }): SprintCommand[] {
  const typed = text.trim().toLowerCase().replace(/\s+/g, " ");
  if (state.running) {
    const out: SprintCommand[] = [];
    if (endWords.includes(typed) || (typed.length >= 3 && "end sprint".startsWith(typed))) out.push({ id: "sprint-end", label: t.endRow });
    if (typed === "skip") out.push({ id: "sprint-skip", label: t.skipRow });
    if (typed === "sprint" && state.paused && state.onTitle !== null) out.push({ id: "sprint-back", label: t.backRow(state.onTitle) });
    return out;
  }
  const parsed = parseSprintCommand(text);
  if (!parsed || state.picked === 0) return [];
  return [{ id: "sprint-start", label: t.startRow(state.picked, parsed.minutes), minutes: parsed.minutes }];
}
