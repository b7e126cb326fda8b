// The board page's rules: which cards show where, picking, dragging geometry, headings inside a
// column, the board switcher's coming-up list and the board menu's sentences. No React, no clock.
import type { Board, Column, Task } from "../../core/hub/records.ts";
import type { BoardSort, BoardViewKind } from "../../core/stores/uiStore.ts";
import { dayNumberOf, zoneClock } from "../../core/model/dates.ts";
import { groupByColumn } from "../../sessions/model/index.ts";
import { boardKeyOf } from "../../core/model/boards/keys.ts";
import { defaultBoardSort, sortTasks } from "../../core/model/boards/sort.ts";
import { nestSubtasks } from "./tree.ts";

// ---- view choices ------------------------------------------------------------------------------

/** A board that cannot take tasks (a conversations board) opens as a list; others as the user last chose. */
export function defaultBoardView(board: Pick<Board, "creatable">, general: BoardViewKind): BoardViewKind {
  return board.creatable ? general : "list";
}

export function boardViewOf(board: Board, views: Record<string, BoardViewKind>, general: BoardViewKind): BoardViewKind {
  return views[boardKeyOf(board)] ?? defaultBoardView(board, general);
}

/** Hidden column ids: as the user set them, else the done columns of a board that cannot take tasks. */
export function hiddenColumnsOf(board: Pick<Board, "creatable" | "columns" | "connection_id" | "id">, stored: Record<string, unknown>): string[] {
  const own = stored[boardKeyOf(board)];
  const ids = Array.isArray(own)
    ? own.filter((id): id is string => typeof id === "string")
    : board.creatable
      ? []
      : board.columns.filter((c) => c.kind === "done").map((c) => c.id);
  const known = ids.filter((id) => board.columns.some((c) => c.id === id));
  // Never every column: the last one stays in view.
  return known.length >= board.columns.length ? known.slice(0, board.columns.length - 1) : known;
}

/** The hidden set after a chip click; hiding the last visible column is refused (answers the set unchanged). */
export function toggleHiddenColumn(columns: readonly Pick<Column, "id">[], hidden: readonly string[], columnId: string): string[] {
  if (hidden.includes(columnId)) return hidden.filter((id) => id !== columnId);
  const visible = columns.filter((c) => !hidden.includes(c.id));
  if (visible.length <= 1) return [...hidden];
  return [...hidden, columnId];
}

// ---- the shown tasks ---------------------------------------------------------------------------

export interface ShownOptions {
  search: string;
  hideSubtasks: boolean;
  sort: BoardSort | null | undefined;
  hidden: readonly string[];
}

/** Whether a task matches the search text: its title, an assignee's name or a label contains it. */
export function matchesSearch(task: Pick<Task, "title" | "assignees" | "labels">, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  if (task.title.toLowerCase().includes(needle)) return true;
  if (
    (task.assignees ?? []).some((a) =>
      String(a.name ?? "")
        .toLowerCase()
        .includes(needle),
    )
  )
    return true;
  return (task.labels ?? []).some((l) => l.toLowerCase().includes(needle));
}

/** The tasks in view, in view order, over every visible column. */
export function shownTasks(board: Pick<Board, "creatable" | "columns">, tasks: readonly Task[], options: ShownOptions): Task[] {
  const searching = options.search.trim() !== "";
  const visible = new Set(board.columns.filter((c) => !options.hidden.includes(c.id)).map((c) => c.id));
  const kept = tasks.filter((t) => visible.has(t.column_id) && matchesSearch(t, options.search) && !(options.hideSubtasks && !searching && t.parent_id));
  const sort = options.sort ?? defaultBoardSort;
  if (!board.creatable && sort.by === "manual") {
    return [...kept].sort((a, b) => (Date.parse(b.updated_at ?? "") || 0) - (Date.parse(a.updated_at ?? "") || 0));
  }
  return nestSubtasks(sortTasks(kept, sort));
}

/** The visible columns with their shown cards, in board order. */
export function columnsInView(board: Pick<Board, "creatable" | "columns">, tasks: readonly Task[], options: ShownOptions): { column: Column; cards: Task[] }[] {
  const shown = shownTasks(board, tasks, options);
  const columns = board.columns.filter((c) => !options.hidden.includes(c.id));
  return groupByColumn(columns, shown).map(({ column, tasks: cards }) => ({ column, cards }));
}

// ---- headings inside a column ------------------------------------------------------------------

export type AgeGroup = "today" | "yesterday" | "week" | "earlier";

export const ageHeadings: Record<AgeGroup, string> = {
  today: "Last message today",
  yesterday: "Last message yesterday",
  week: "Last message this week",
  earlier: "Last message earlier",
};

/** How old an update is, by calendar days in the user's zone. */
export function ageGroupOf(updatedAt: string | null | undefined, now: number, zone: string): AgeGroup {
  const at = Date.parse(updatedAt ?? "");
  if (Number.isNaN(at)) return "earlier";
  const days = dayNumberOf(zoneClock(now, zone).date) - dayNumberOf(zoneClock(at, zone).date);
  if (days <= 0) return "today";
  if (days === 1) return "yesterday";
  if (days < 7) return "week";
  return "earlier";
}

export type ColumnItem = { kind: "heading"; key: string; text: string } | { kind: "card"; task: Task; sectionChip: string | null };

/**
 * A column's cards with their headings: by age on a conversations board in manual order (not in a
 * done column), by section on a native board that is not a job, else none.
 */
export function columnItems(
  board: Pick<Board, "creatable" | "provider" | "job" | "columns">,
  column: Pick<Column, "id" | "kind">,
  cards: readonly Task[],
  sort: BoardSort | null | undefined,
  now: number,
  zone: string,
): ColumnItem[] {
  const manual = (sort ?? defaultBoardSort).by === "manual";
  const items: ColumnItem[] = [];
  if (!board.creatable && manual && column.kind !== "done") {
    let last: AgeGroup | null = null;
    for (const task of cards) {
      const group = ageGroupOf(task.updated_at, now, zone);
      if (group !== last) items.push({ kind: "heading", key: `age:${group}`, text: ageHeadings[group] });
      last = group;
      items.push({ kind: "card", task, sectionChip: null });
    }
    return items;
  }
  if (board.provider === "native" && !board.job) {
    let heading: string | null = null;
    for (const task of cards) {
      const section = task.section?.trim() || null;
      // Subtasks follow their parent's heading; a different section shows as a chip on the card.
      if (section !== null && section !== heading && !task.parent_id) {
        items.push({ kind: "heading", key: `section:${section}:${task.id}`, text: section });
        heading = section;
      }
      items.push({ kind: "card", task, sectionChip: section !== null && section !== heading ? section : null });
    }
    return items;
  }
  return cards.map((task) => ({ kind: "card", task, sectionChip: null }));
}

// ---- picking -----------------------------------------------------------------------------------

export interface Picks {
  board: string | null;
  ids: string[];
  anchor: string | null;
}

/** Cmd/Ctrl-click: the card joins or leaves the picked set; picking on another board starts afresh. */
export function togglePick(picks: Picks, board: string, id: string): Picks {
  const ids = picks.board === board ? picks.ids : [];
  return { board, ids: ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id], anchor: id };
}

/** Shift-click: every card from the anchor to this one in view order joins; without an anchor in that order it toggles. */
export function rangePick(picks: Picks, board: string, id: string, order?: readonly string[]): Picks {
  const anchor = picks.board === board ? picks.anchor : null;
  const from = anchor !== null && order ? order.indexOf(anchor) : -1;
  const to = order ? order.indexOf(id) : -1;
  if (from < 0 || to < 0) return togglePick(picks, board, id);
  const span = order!.slice(Math.min(from, to), Math.max(from, to) + 1);
  const ids = [...picks.ids];
  for (const x of span) if (!ids.includes(x)) ids.push(x);
  return { board, ids, anchor };
}

// ---- dragging ----------------------------------------------------------------------------------

export interface DropItem {
  kind: "heading" | "card";
  height: number;
  /** The dragged card and cards carried along: not counted. */
  skip?: boolean;
}

/**
 * The slot among a column's cards for a dragged card whose top edge is at `pointer`: walking down
 * from the column's top, headings add their height, and each other card counts when the pointer is
 * at or below its middle.
 */
export function dropIndex(items: readonly DropItem[], top: number, pointer: number, gap = 8): number {
  let y = top;
  let slot = 0;
  for (const item of items) {
    if (item.kind === "heading") {
      y += item.height;
      continue;
    }
    if (item.skip) continue;
    if (pointer < y + item.height / 2) break;
    slot += 1;
    y += item.height + gap;
  }
  return slot;
}

/** Pixels a frame to scroll a column near its edges: negative upwards, 0 outside the edge zones. */
export function autoScrollSpeed(pointer: number, top: number, bottom: number, edge = 56, max = 18): number {
  const zone = Math.min(edge, (bottom - top) / 4);
  if (zone <= 0) return 0;
  const speed = (depth: number) => Math.max(1, Math.min(max, Math.round(max * Math.min(1, depth / zone))));
  if (pointer < top + zone) return -speed(top + zone - pointer);
  if (pointer > bottom - zone) return speed(pointer - (bottom - zone));
  return 0;
}

/** How long the pointer rests at the row's edge before the row of columns steps on again. */
export const rowStepEveryMs = 450;

/**
 * The row of columns' move while a card is dragged: in the edge zone of `autoScrollSpeed` at its left or
 * right, a step of one column that way (-1 or 1), at most once every `rowStepEveryMs`; else 0. The row
 * steps a column at a time rather than gliding a few pixels a frame: a web view drawing in software
 * draws the whole row again for every frame it moves, and a step draws it once.
 */
export function rowStep(pointer: number, left: number, right: number, now: number, lastStepAt: number | null): -1 | 0 | 1 {
  const way = Math.sign(autoScrollSpeed(pointer, left, right));
  if (way === 0 || (lastStepAt !== null && now - lastStepAt < rowStepEveryMs)) return 0;
  return way < 0 ? -1 : 1;
}

/** Sheet k (from 1) under the dragged card, for up to three carried cards. */
export function sheetGeometry(k: number): { x: number; y: number; rotate: number; opacity: number } {
  return { x: 9 * k, y: 11 * k, rotate: 2.5 + 2 * k, opacity: 1 - 0.18 * (k - 1) };
}

export const maxSheets = 3;

/** The card a drop goes after: the last non-temporary card above the slot, leaving carried cards out; null for the top. */
export function dropAfter(cards: readonly Pick<Task, "id">[], slot: number, carried: ReadonlySet<string>): string | null {
  const rest = cards.filter((c) => !carried.has(c.id));
  for (let i = Math.min(slot, rest.length) - 1; i >= 0; i--) {
    if (!String(rest[i]!.id).startsWith("tmp-")) return rest[i]!.id;
  }
  return null;
}

/** Alt+Up / Alt+Down: the card to go after, or undefined when the card cannot move that way. */
export function keyboardMoveAfter(cards: readonly Pick<Task, "id">[], id: string, direction: "up" | "down"): string | null | undefined {
  const at = cards.findIndex((c) => c.id === id);
  if (at < 0) return undefined;
  const isTemp = (c: Pick<Task, "id"> | undefined) => !!c && String(c.id).startsWith("tmp-");
  if (direction === "up") {
    // Never past a temporary card, nor right after one (it has no id the hub knows yet).
    if (at === 0 || isTemp(cards[at - 1]) || isTemp(cards[at - 2])) return undefined;
    return at >= 2 ? cards[at - 2]!.id : null;
  }
  const next = cards[at + 1];
  if (!next || isTemp(next)) return undefined;
  return next.id;
}

// ---- menus -------------------------------------------------------------------------------------

/** Where a menu of this size opens at a point: below and right, upwards when it does not fit, kept `margin` inside the window. */
export function menuPlacement(
  at: { x: number; y: number },
  size: { width: number; height: number },
  window: { width: number; height: number },
  margin = 8,
): { left: number; top: number } {
  const maxLeft = Math.max(margin, window.width - size.width - margin);
  const left = Math.min(Math.max(margin, at.x), maxLeft);
  const fitsBelow = at.y + size.height + margin <= window.height;
  const wanted = fitsBelow ? at.y : at.y - size.height;
  const maxTop = Math.max(margin, window.height - size.height - margin);
  return { left, top: Math.min(Math.max(margin, wanted), maxTop) };
}

// ---- board switcher ----------------------------------------------------------------------------

/**
 * The coming-up list: tasks starting from 12 hours ago on, those assigned to the user first, one per
 * board, at most six.
 */
export function comingUpPick(tasks: readonly Task[], me: string | number | null, now: number, limit = 6): Task[] {
  const from = now - 12 * 3_600_000;
  const starting = tasks
    .filter((t) => {
      const at = Date.parse(t.start_at ?? "");
      return !Number.isNaN(at) && at >= from;
    })
    .sort((a, b) => Date.parse(a.start_at!) - Date.parse(b.start_at!));
  const mine = (t: Task) => me !== null && (t.assignees ?? []).some((a) => String(a.id) === String(me));
  const ordered = [...starting.filter(mine), ...starting.filter((t) => !mine(t))];
  const seen = new Set<string>();
  const out: Task[] = [];
  for (const task of ordered) {
    const key = `${task.connection_id}:${task.board_id}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(task);
    if (out.length >= limit) break;
  }
  return out;
}

/** A name with " / " shows its path faded and its leaf. */
export function splitBoardName(name: string): { path: string | null; leaf: string } {
  const at = name.lastIndexOf(" / ");
  return at < 0 ? { path: null, leaf: name } : { path: name.slice(0, at), leaf: name.slice(at + 3) };
}

/** The neighbour shown after a board is hidden or deleted: the next, else the previous. */
export function neighbourBoard<B extends Pick<Board, "connection_id" | "id">>(boards: readonly B[], board: B): B | null {
  const at = boards.findIndex((b) => boardKeyOf(b) === boardKeyOf(board));
  if (at < 0) return boards[0] ?? null;
  return boards[at + 1] ?? boards[at - 1] ?? null;
}

/** The body of the delete question; temporary cards are not counted. */
export function deleteBoardBody(cards: number, shared: boolean): string {
  const what = cards === 0 ? "The board" : cards === 1 ? "The board and its one card" : `The board and its ${cards} cards`;
  return `${what} will be gone for good${shared ? ", for everyone in the space" : ""}. Time already logged on it stays in the Ledger under the board's name.`;
}

/** The order note's provider word for boards whose order is kept here only. */
export function orderNoteProvider(provider: string): string {
  return ({ clickup: "ClickUp", github: "GitHub", missive: "Missive" } as Record<string, string>)[provider] ?? "The provider";
}

// ---- touch screens ------------------------------------------------------------------------------

/** On a touch screen a tap opens a card only when the card was focused more than 500 ms before. */
export function touchTapOpens(focusedAt: number | null, now: number): boolean {
  return focusedAt !== null && now - focusedAt > 500;
}

// ---- cards flying to their new place ------------------------------------------------------------

export const FLIGHT_MEMORY_MS = 700;
export const FLIGHT_MEMORY_SIZE = 200;

export interface CardPlace {
  x: number;
  y: number;
  column: string;
  at: number;
}

/**
 * Where cards were when they left a column, kept 700 ms for the card to fly from when it shows up in
 * another one; at most 200 places (the memory is cleared beyond that). Nothing flies within 700 ms
 * after a drop: the dropped card settles by itself.
 */
export class PlaceMemory {
  private places = new Map<string, CardPlace>();
  private droppedAt = -Infinity;

  remember(id: string, place: CardPlace): void {
    if (!this.places.has(id) && this.places.size >= FLIGHT_MEMORY_SIZE) this.places.clear();
    this.places.set(id, place);
  }

  dropped(now: number): void {
    this.droppedAt = now;
  }

  /** The place to fly from, taken once: only for a card now in another column, remembered lately. */
  take(id: string, column: string, now: number): CardPlace | null {
    const place = this.places.get(id);
    if (!place) return null;
    this.places.delete(id);
    if (now - place.at > FLIGHT_MEMORY_MS || now - this.droppedAt < FLIGHT_MEMORY_MS || place.column === column) return null;
    return place;
  }

  get size(): number {
    return this.places.size;
  }
}

/**
 * A damped spring from 0 to 1 (stiffness 120, damping 20, mass 1.1), sampled at 41 evenly spaced
 * points over 1000 ms; the last sample is exactly 1.
 */
export function springSamples(stiffness = 120, damping = 20, mass = 1.1, points = 41, durationMs = 1000): number[] {
  const out: number[] = [0];
  const step = 1 / 1000; // integrate by the millisecond
  let x = 0;
  let v = 0;
  let t = 0;
  for (let i = 1; i < points; i++) {
    const until = (i * durationMs) / (points - 1) / 1000;
    while (t < until - 1e-9) {
      const a = (-stiffness * (x - 1) - damping * v) / mass;
      v += a * step;
      x += v * step;
      t += step;
    }
    out.push(i === points - 1 ? 1 : x);
  }
  return out;
}

/** The flight's frames: from the old place (dx, dy away) to rest, growing up to 3.5% with a shadow at mid-flight. */
export function flightFrames(dx: number, dy: number, samples: readonly number[] = springSamples()): { transform: string; boxShadow: string; offset: number }[] {
  const n = samples.length - 1;
  return samples.map((p, i) => {
    const mid = Math.sin(Math.PI * (i / n));
    const scale = 1 + 0.035 * mid;
    const rest = 1 - p;
    return {
      offset: i / n,
      transform: `translate(${(dx * rest).toFixed(2)}px, ${(dy * rest).toFixed(2)}px) scale(${scale.toFixed(4)})`,
      boxShadow: `0 ${Math.round(16 * mid)}px ${Math.round(32 * mid)}px rgba(0, 0, 0, ${(0.35 * mid).toFixed(3)})`,
    };
  });
}
