// The Kanban: columns of cards, dragged within and across columns with picked cards and subtasks
// carried along, the slot opening where the card will land and the column scrolling near its edges.
import {
  DndContext,
  DragOverlay,
  getClientRect,
  PointerSensor,
  pointerWithin,
  useDndMonitor,
  useDraggable,
  useSensor,
  useSensors,
  type ClientRect,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { Plus } from "lucide-react";
import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTouchMode } from "../../core/theme/index.ts";
import { windowCursor } from "../../core/bridge/index.ts";
import type { Board, Column, Task } from "../../core/hub/records.ts";
import type { BoardSort } from "../../core/stores/uiStore.ts";
import { classNames } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import type { BoardActions } from "../actions.ts";
import {
  autoScrollSpeed,
  boardSortLabels,
  columnColor,
  columnItems,
  dropAfter,
  dropIndex,
  flightFrames,
  isDoneColumn,
  isTempTask,
  keyboardMoveAfter,
  maxSheets,
  PlaceMemory,
  rowStep,
  sheetGeometry,
  type DropItem,
} from "../model/index.ts";
import { boardSlots } from "../slots.tsx";
import { Card, type CardProps } from "./Card.tsx";
import { subtasksIn, useBoardTree } from "./family.ts";
import { readEntry } from "./entry.ts";
import { setCardDragging } from "./pointer.ts";
import { boardPageLinks } from "./links.ts";
import { pageTexts } from "./texts.ts";

export interface KanbanProps {
  board: Board;
  columns: { column: Column; cards: Task[] }[];
  all: readonly Task[];
  loading: boolean;
  sort: BoardSort;
  actions: BoardActions;
  picked: readonly string[];
  runningId: string | null;
  inFlight: ReadonlySet<string>;
  now: number;
  zone: string;
  onOpen: (task: Task, e: React.MouseEvent, order: string[]) => void;
  onMenu: (task: Task, e: React.MouseEvent) => void;
  onComplete: (task: Task) => void;
  onStart: (task: Task) => void;
  onSwitchToManual: () => void;
  onReordered: () => void;
  columnMenu?: (column: Column) => ReactNode;
}

interface DragState {
  task: Task;
  carried: Task[];
  carriedPicked: Task[];
  height: number;
  /** The slot the card was taken from. */
  from: { column: string; slot: number } | null;
}

const GAP = 8;
// A column first draws about a screenful of cards, then more in small batches as they come near the view.
const FIRST_CARDS = 12;
const MORE_CARDS = 12;
const noop = () => undefined;

function measure(list: HTMLElement, skip: ReadonlySet<string>): { items: DropItem[] } {
  const items: DropItem[] = [];
  for (const el of Array.from(list.querySelectorAll<HTMLElement>(":scope > [data-item]"))) {
    const id = el.dataset.taskId;
    items.push({ kind: el.dataset.item === "heading" ? "heading" : "card", height: el.offsetHeight, skip: id !== undefined && skip.has(id) });
  }
  return { items };
}

/** How far the row of columns moves for one column: from one column's left edge to the next one's. */
function columnPitch(row: HTMLElement): number {
  const [first, second] = [...row.children].map((c) => c.getBoundingClientRect());
  if (!first) return 0;
  return second ? second.left - first.left : first.width;
}

// Each card's last box with a size. The card taken up leaves its column in the same commit that starts
// the drag (its place becomes the slot), so measured after that it has no box: the card in the hand
// is placed from the box it had, not from the window's corner.
const lastBoxes = new WeakMap<Element, ClientRect>();
function measureCard(el: HTMLElement): ClientRect {
  const box = getClientRect(el, { ignoreTransform: true });
  if (box.width > 0 || box.height > 0) {
    lastBoxes.set(el, box);
    return box;
  }
  return lastBoxes.get(el) ?? box;
}
const measuring = { draggable: { measure: measureCard } };

/**
 * Where cards can be dragged: the Kanban and what sits above it (the queue builder of a shared board
 * takes cards dropped on it). A drag starts after the pointer moved 6 pixels; the drop target is the
 * one under the pointer. The Kanban scrolls its columns and its row of columns itself (dnd-kit's own
 * scrolling is off).
 */
export function BoardDragArea({ children }: { children: ReactNode }) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  return (
    <DndContext sensors={sensors} collisionDetection={pointerWithin} measuring={measuring} autoScroll={false}>
      {children}
    </DndContext>
  );
}

export function KanbanBoard(props: KanbanProps) {
  const { board, columns, all, sort, actions, picked } = props;
  const tree = useBoardTree();
  const [drag, setDrag] = useState<DragState | null>(null);
  const [over, setOver] = useState<{ column: string; slot: number } | null>(null);
  // Whether the slot has left the place the card was taken from: until then it stands open there
  // from the start, and the slot opens as it comes only after.
  const [slotMoved, setSlotMoved] = useState(false);
  const pointer = useRef({ x: 0, y: 0 });
  const lists = useRef(new Map<string, HTMLElement>());
  const row = useRef<HTMLDivElement>(null);
  const dragRef = useRef<DragState | null>(null);
  dragRef.current = drag;
  const overRef = useRef(over);
  overRef.current = over;

  // One ref callback per column, kept across renders so that a column whose slot did not move is left alone.
  const listRefs = useRef(new Map<string, (el: HTMLDivElement | null) => void>());
  const listRefOf = (columnId: string) => {
    let ref = listRefs.current.get(columnId);
    if (!ref) {
      ref = (el) => {
        if (el) lists.current.set(columnId, el);
        else lists.current.delete(columnId);
      };
      listRefs.current.set(columnId, ref);
    }
    return ref;
  };

  const measured = useRef(new Map<string, { count: number; items: DropItem[] }>());
  const skipIds = useCallback((d: DragState) => new Set([d.task.id, ...d.carried.map((t) => t.id)]), []);

  const recompute = useCallback(() => {
    const d = dragRef.current;
    if (!d) return;
    const { x, y } = pointer.current;
    for (const [columnId, list] of lists.current) {
      const section = list.closest("section") ?? list.parentElement!;
      const r = section.getBoundingClientRect();
      if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
      // Card heights do not change while dragging: a column is measured again only when it draws more
      // (not when the slot comes or goes, which would cost a full layout each time).
      const count = list.querySelectorAll(":scope > [data-item]").length;
      let known = measured.current.get(columnId);
      if (!known || known.count !== count) {
        known = { count, items: measure(list, skipIds(d)).items };
        measured.current.set(columnId, known);
      }
      const items = known.items;
      const top = list.getBoundingClientRect().top;
      // The slot follows the dragged card's top edge, half a card above the pointer.
      const slot = dropIndex(items, top, y - d.height / 2, GAP);
      const prev = overRef.current;
      if (!prev || prev.column !== columnId || prev.slot !== slot) {
        setOver({ column: columnId, slot });
        if (d.from?.column !== columnId || d.from.slot !== slot) setSlotMoved(true);
      }
      return;
    }
    // Over no column (the queue builder, the header): no slot opens, and a drop there moves nothing.
    if (overRef.current) setOver(null);
  }, [skipIds]);

  // While dragging: follow the pointer, scroll the column under it near its top and bottom edges and
  // the row of columns near its left and right ones, and scroll them by the wheel.
  useEffect(() => {
    if (!drag) return;
    const onMove = (e: PointerEvent) => {
      pointer.current = { x: e.clientX, y: e.clientY };
      recompute();
    };
    /** Scrolls `el` by `by` pixels along one axis and works the slot out again when it moved. */
    const scroll = (el: HTMLElement, axis: "scrollTop" | "scrollLeft", by: number) => {
      const before = el[axis];
      el[axis] += by;
      if (el[axis] !== before) recompute();
    };
    const columnAt = (x: number) =>
      [...lists.current.values()]
        .map((list) => list.parentElement!)
        .find((scroller) => {
          const r = scroller.getBoundingClientRect();
          return x >= r.left && x <= r.right;
        });
    let frame = 0;
    let lastRowStep: number | null = null;
    const tick = () => {
      const { x, y } = pointer.current;
      const scroller = columnAt(x);
      if (scroller) {
        const r = scroller.getBoundingClientRect();
        const speed = autoScrollSpeed(y, r.top, r.bottom);
        if (speed !== 0) scroll(scroller, "scrollTop", speed);
      }
      const columns = row.current;
      if (columns) {
        const r = columns.getBoundingClientRect();
        const now = performance.now();
        const step = y >= r.top && y <= r.bottom ? rowStep(x, r.left, r.right, now, lastRowStep) : 0;
        if (step !== 0) {
          lastRowStep = now;
          scroll(columns, "scrollLeft", step * columnPitch(columns));
        }
      }
      frame = requestAnimationFrame(tick);
    };
    // The scrollers hold their scroll bars back while a card is dragged (see the row's class), so the
    // wheel is followed here.
    const onWheel = (e: WheelEvent) => {
      const scale = e.deltaMode === WheelEvent.DOM_DELTA_LINE ? 40 : e.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 400 : 1;
      const scroller = columnAt(pointer.current.x);
      if (scroller && e.deltaY !== 0) scroll(scroller, "scrollTop", e.deltaY * scale);
      if (row.current && e.deltaX !== 0) scroll(row.current, "scrollLeft", e.deltaX * scale);
    };
    frame = requestAnimationFrame(tick);
    window.addEventListener("pointermove", onMove);
    window.addEventListener("wheel", onWheel, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("wheel", onWheel);
    };
  }, [drag, recompute]);

  const onDragStart = (e: DragStartEvent) => {
    const task = all.find((t) => t.id === e.active.id);
    if (!task) return;
    const start = e.activatorEvent as PointerEvent;
    pointer.current = { x: start.clientX, y: start.clientY };
    const pickedOthers = picked.includes(task.id) ? all.filter((t) => t.id !== task.id && picked.includes(t.id) && !isTempTask(t)) : [];
    const carried = new Map<string, Task>(pickedOthers.map((t) => [t.id, t]));
    for (const lead of [task, ...pickedOthers]) {
      if (isDoneColumn(board, lead.column_id)) continue;
      for (const sub of subtasksIn(tree, lead.id)) if (sub.column_id === lead.column_id && sub.id !== task.id) carried.set(sub.id, sub);
    }
    const el = document.querySelector<HTMLElement>(`[data-task-id="${CSS.escape(task.id)}"]`);
    // The slot opens at once where the card was taken from, so the column does not close up under it
    // and open again a frame later (two redraws of the whole column, and a visible jump).
    const skip = new Set([task.id, ...carried.keys()]);
    const list = lists.current.get(task.column_id);
    let slot = 0;
    if (list) {
      for (const item of Array.from(list.querySelectorAll<HTMLElement>(":scope > [data-item=card]"))) {
        const id = item.dataset.taskId;
        if (id === task.id) break;
        if (id !== undefined && !skip.has(id)) slot += 1;
      }
    }
    const from = list ? { column: task.column_id, slot } : null;
    setDrag({ task, carried: [...carried.values()], carriedPicked: pickedOthers, height: el ? el.getBoundingClientRect().height : 60, from });
    setOver(from);
    setSlotMoved(false);
    measured.current.clear();
    setCardDragging(true);
    windowCursor("grabbing");
  };

  const finish = () => {
    setDrag(null);
    setOver(null);
    setCardDragging(false);
    windowCursor("default");
  };

  const onDragEnd = async (e: DragEndEvent) => {
    places.dropped(Date.now());
    const d = dragRef.current;
    const target = overRef.current;
    finish();
    if (!d) return;
    const builder = boardPageLinks().requestDrop;
    if (builder && e.over && e.over.id === builder.target) {
      // Dropped on the queue builder: the card joins the request being made, and nothing moves.
      builder.take(board, d.task, all);
      return;
    }
    if (!target) return;
    // Put back where it was taken from: nothing moved.
    if (d.carriedPicked.length === 0 && d.from && target.column === d.from.column && target.slot === d.from.slot) return;
    const column = columns.find((c) => c.column.id === target.column);
    if (!column) return;
    const carriedIds = new Set([d.task.id, ...d.carried.map((t) => t.id)]);
    if (sort.by !== "manual") {
      // A sorted board only changes columns; reordering by hand is refused with a way back to manual.
      const movers = [d.task, ...d.carriedPicked].filter((t) => t.column_id !== target.column);
      if (d.carriedPicked.some((t) => t.column_id === target.column)) {
        showToast("info", pageTexts.sortedNoReorder(boardSortLabels[sort.by]), { label: pageTexts.switchToManual, run: props.onSwitchToManual });
      }
      for (const t of movers) await actions.move(t, target.column);
      return;
    }
    const after = dropAfter(column.cards, target.slot, carriedIds);
    if (d.carriedPicked.length > 0) {
      const carriedSet = new Set(d.carriedPicked.map((t) => t.id));
      const lead = [d.task, ...d.carriedPicked].filter((t) => !(t.parent_id && (carriedSet.has(t.parent_id) || t.parent_id === d.task.id)));
      await actions.placeMany(lead, target.column, after);
      props.onReordered();
      return;
    }
    const moved = await actions.place(d.task, target.column, after);
    if (moved) props.onReordered();
  };

  useDndMonitor({ onDragStart, onDragEnd: (e) => void onDragEnd(e), onDragCancel: finish });

  return (
    <>
      {/* While a card is dragged the row and its columns scroll only as the drag scrolls them: a web view
          drawing in software shows its overlay scroll bars at every pointer move, and every column's
          bar fading in and out across the row made each frame draw the whole row again. */}
      <div
        ref={row}
        className="flex h-full min-h-0 gap-3 overflow-x-auto pb-2 data-dragging:overflow-hidden [&[data-dragging]_[data-scroller]]:overflow-hidden"
        data-kanban=""
        data-dragging={drag ? "" : undefined}
      >
        {columns.map(({ column, cards }) => (
          <KanbanColumn
            key={column.id}
            {...props}
            column={column}
            cards={cards}
            single={columns.length === 1}
            drag={drag}
            slot={over?.column === column.id ? over.slot : null}
            slotOpens={slotMoved}
            listRef={listRefOf(column.id)}
          />
        ))}
      </div>
      {/* The card in the hand is drawn inside a fixed box that stays in place: a box coming into the
          board's own layout when a drag starts would lay out every card again. It takes no pointer
          events: under the pointer all the way, it would otherwise draw its hover buttons. */}
      <div className="pointer-events-none fixed left-0 top-0 z-[999]" data-drag-layer="">
        <DragOverlay dropAnimation={{ duration: 260, easing: "cubic-bezier(0.2, 0.8, 0.2, 1)" }}>
          {drag ? (
            <div className="relative" style={{ width: 264 }}>
              {drag.carried.slice(0, maxSheets).map((t, i) => {
                const g = sheetGeometry(i + 1);
                return (
                  <div
                    key={t.id}
                    aria-hidden
                    className="absolute inset-0 rounded-lg border border-line bg-raised"
                    style={{ transform: `translate(${g.x}px, ${g.y}px) rotate(${g.rotate}deg)`, opacity: g.opacity, zIndex: -i - 1 }}
                  />
                );
              })}
              <div style={{ transform: "rotate(1.5deg)" }} className="relative">
                <LiftShadow />
                <Card
                  board={board}
                  task={drag.task}
                  picked={false}
                  running={false}
                  now={props.now}
                  zone={props.zone}
                  inFlight={false}
                  onOpen={noop}
                  onMenu={noop}
                  onComplete={noop}
                  onStart={noop}
                />
              </div>
              {drag.carriedPicked.length > 0 ? (
                <span className="absolute -right-2 -top-2 rounded-full bg-focus px-1.5 text-[11px] font-semibold text-[#0E0E12]" data-drag-count="">
                  {drag.carriedPicked.length + 1}
                </span>
              ) : null}
            </div>
          ) : null}
        </DragOverlay>
      </div>
    </>
  );
}

/**
 * The shadow under the card in the hand (0 25px 50px -12px, a quarter black), painted once into a canvas
 * when the drag starts. As a CSS shadow its blur would be worked out again at every frame the card
 * moves, more than a web view drawing in software can do within a frame.
 */
export function LiftShadow() {
  const ref = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const canvas = ref.current;
    const card = canvas?.parentElement;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !card || !ctx) return;
    const ratio = window.devicePixelRatio || 1;
    const width = card.offsetWidth;
    const height = card.offsetHeight;
    canvas.style.width = `${width + 2 * SHADOW_MARGIN}px`;
    canvas.style.height = `${height + 2 * SHADOW_MARGIN}px`;
    canvas.width = Math.ceil((width + 2 * SHADOW_MARGIN) * ratio);
    canvas.height = Math.ceil((height + 2 * SHADOW_MARGIN) * ratio);
    // Only the shadow is wanted: the shape is drawn far off the canvas and its shadow thrown back onto it.
    const away = canvas.width + 1000;
    ctx.shadowColor = "rgba(0, 0, 0, 0.25)";
    ctx.shadowBlur = 50 * ratio;
    ctx.shadowOffsetX = away;
    ctx.shadowOffsetY = 25 * ratio;
    ctx.fillStyle = "#000";
    const inset = 12; // the shadow's negative spread
    ctx.fillRect(
      (SHADOW_MARGIN + inset) * ratio - away,
      (SHADOW_MARGIN + inset) * ratio,
      Math.max(0, width - 2 * inset) * ratio,
      Math.max(0, height - 2 * inset) * ratio,
    );
  }, []);
  return <canvas ref={ref} aria-hidden data-lift-shadow="" className="pointer-events-none absolute" style={{ left: -SHADOW_MARGIN, top: -SHADOW_MARGIN }} />;
}
// Room around the card for the shadow's offset and blur.
const SHADOW_MARGIN = 80;

// Where cards were when they left a column, for the ones that show up in another (a menu move, a
// completion, another window's change) to fly from.
const places = new PlaceMemory();
const reducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function useFlight(node: React.RefObject<HTMLDivElement | null>, id: string, column: React.RefObject<string>) {
  useLayoutEffect(() => {
    const el = node.current;
    if (!el) return;
    const from = places.take(id, column.current, Date.now());
    if (from && !reducedMotion() && typeof el.animate === "function") {
      const r = el.getBoundingClientRect();
      const dx = from.x - r.left;
      const dy = from.y - r.top;
      if (Math.abs(dx) + Math.abs(dy) > 1) el.animate(flightFrames(dx, dy), { duration: 1000, easing: "linear" });
    }
    return () => {
      const r = el.getBoundingClientRect();
      // The column the card is in as it leaves, not the one it came into.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      if (r.width > 0) places.remember(id, { x: r.left, y: r.top, column: column.current, at: Date.now() });
    };
  }, [node, id, column]);
}

type DraggableCardProps = Omit<CardProps, "style" | "handle" | "onOpen"> & {
  hidden: boolean;
  order: string[];
  onOpenIn: KanbanProps["onOpen"];
  onKey: (task: Task, e: React.KeyboardEvent) => void;
};

/**
 * A card as a column holds it. This thin wrapper alone follows the drag: dnd-kit's context changes as a
 * drag starts, as the card in the hand is measured and as it ends, and each change draws every wrapper on
 * the board again. The card's body (`Card`) is memoised on its own props, which those changes leave
 * alone, so a drag start does not draw the board's cards again.
 */
const DraggableCard = memo(function DraggableCard({ hidden, order, onOpenIn, onKey, ...body }: DraggableCardProps) {
  const { task } = body;
  const temp = isTempTask(task);
  const { attributes, listeners, setNodeRef, setActivatorNodeRef } = useDraggable({ id: task.id, disabled: temp });
  const onOpen = useCallback((t: Task, e: React.MouseEvent) => onOpenIn(t, e, order), [onOpenIn, order]);
  // On touch screens a card is dragged by the grip on its left edge only, so the column still scrolls.
  const touch = useTouchMode();
  const handle = useMemo(
    () =>
      touch && !temp ? (
        <span ref={setActivatorNodeRef} {...listeners} aria-hidden data-grip="" className="absolute inset-y-0 left-0 w-4 cursor-grab touch-none" />
      ) : undefined,
    [touch, temp, setActivatorNodeRef, listeners],
  );
  const node = useRef<HTMLDivElement | null>(null);
  const column = useRef(task.column_id);
  column.current = task.column_id;
  const setRefs = useCallback(
    (el: HTMLDivElement | null) => {
      node.current = el;
      setNodeRef(el);
    },
    [setNodeRef],
  );
  useFlight(node, task.id, column);
  return (
    <div
      ref={setRefs}
      data-item="card"
      data-task-id={task.id}
      className={hidden ? "hidden" : undefined}
      {...attributes}
      {...(touch ? {} : listeners)}
      role={undefined}
      tabIndex={-1}
      onKeyDown={(e) => onKey(task, e)}
    >
      <Card {...body} onOpen={onOpen} handle={handle} />
    </div>
  );
});

export const KanbanColumn = memo(function KanbanColumn(
  props: KanbanProps & {
    column: Column;
    cards: Task[];
    single: boolean;
    drag: DragState | null;
    slot: number | null;
    /** The slot opens as it comes (not yet where the card was taken from: it stands open there). */
    slotOpens: boolean;
    listRef: (el: HTMLDivElement | null) => void;
  },
) {
  const { board, column, cards, drag, slot, sort, actions } = props;
  const [adding, setAdding] = useState(false);
  const [text, setText] = useState("");
  const [limit, setLimit] = useState(FIRST_CARDS);
  const more = useRef<HTMLDivElement>(null);
  const items = useMemo(() => columnItems(board, column, cards, sort, props.now, props.zone), [board, column, cards, sort, props.now, props.zone]);
  const order = useMemo(() => cards.map((t) => t.id), [cards]);
  const hasMore = cards.length > limit;

  // Long columns draw their cards as they come near the view, a batch at a time, in pieces between
  // frames: a batch drawn just after the first screenful does not hold back the next frame.
  useEffect(() => {
    const node = more.current;
    if (!node || !hasMore) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) startTransition(() => setLimit((l) => l + MORE_CARDS));
      },
      { root: node.closest("[data-scroller]"), rootMargin: "400px" },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [hasMore, limit]);
  const hide = drag ? new Set([drag.task.id, ...drag.carried.map((t) => t.id)]) : null;
  const colour = columnColor(column);

  const add = async () => {
    const title = text.trim();
    if (title === "") return;
    const { parsed, fields } = readEntry(title, board, { now: Date.now(), zone: props.zone, excluded: ["board", "column"] });
    setText("");
    const made = await actions.create(parsed.title || title, column.id, fields);
    if (!made) setText(title);
  };

  const { onOpen, onSwitchToManual, onReordered } = props;
  const onKey = useCallback(
    (task: Task, e: React.KeyboardEvent) => {
      if (e.altKey && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
        e.preventDefault();
        if (sort.by !== "manual") {
          showToast("info", pageTexts.sortedNoReorder(boardSortLabels[sort.by]), { label: pageTexts.switchToManual, run: onSwitchToManual });
          return;
        }
        const after = keyboardMoveAfter(cards, task.id, e.key === "ArrowUp" ? "up" : "down");
        if (after !== undefined) void actions.place(task, column.id, after).then((ok) => ok && onReordered());
      } else if (e.key === "Enter" && !e.metaKey && !e.ctrlKey && !e.shiftKey && !e.altKey) {
        e.preventDefault();
        onOpen(task, e as unknown as React.MouseEvent, order);
      }
    },
    [cards, sort, column.id, order, actions, onOpen, onSwitchToManual, onReordered],
  );

  let cardIndex = 0;
  const rendered: ReactNode[] = [];
  const gap = (key: string) => (
    <div
      key={key}
      aria-hidden
      data-slot=""
      className={classNames("rounded-lg border border-dashed border-line-strong", props.slotOpens && "slot-open")}
      style={{ height: (drag?.height ?? 0) + GAP - 8 }}
    />
  );
  let drawn = 0;
  for (const item of items) {
    if (item.kind === "card" && ++drawn > limit) break;
    if (item.kind === "heading") {
      rendered.push(
        <div key={item.key} data-item="heading" className="px-1 pb-1 pt-2 text-[11px] font-medium uppercase tracking-wide text-fg-3">
          {item.text}
        </div>,
      );
      continue;
    }
    const hidden = !!hide?.has(item.task.id);
    if (!hidden && slot !== null && cardIndex === slot) rendered.push(gap("slot"));
    if (!hidden) cardIndex += 1;
    rendered.push(
      <DraggableCard
        key={item.task.id}
        board={board}
        task={item.task}
        picked={props.picked.includes(item.task.id)}
        running={props.runningId === item.task.id}
        now={props.now}
        zone={props.zone}
        inFlight={props.inFlight.has(item.task.id)}
        sectionChip={item.sectionChip}
        hidden={hidden}
        order={order}
        onOpenIn={props.onOpen}
        onMenu={props.onMenu}
        onComplete={props.onComplete}
        onStart={props.onStart}
        onKey={onKey}
      />,
    );
  }
  if (slot !== null && slot >= cardIndex) rendered.push(gap("slot-end"));

  return (
    <section
      aria-label={column.name}
      data-column={column.id}
      className={classNames("flex min-h-0 shrink-0 flex-col rounded-xl bg-surface/60", props.single ? "w-full max-w-[880px]" : "w-[280px]")}
    >
      {/* As tall as a header holding the column's buttons, so a column with none (Done) keeps its title level. */}
      <header className="flex min-h-12 items-center gap-2 px-3 pb-2 pt-3 touch:min-h-15">
        <span aria-hidden className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ background: colour }} />
        <h2 className="min-w-0 flex-1 truncate text-[13px] font-medium text-fg">{column.name}</h2>
        <span className="text-[12px] text-fg-3">{cards.length}</span>
        <boardSlots.Slot name="columnHeader" board={board} column={column} cards={cards} />
        <button
          type="button"
          aria-label={pageTexts.addTaskTo(column.name)}
          title={pageTexts.addTaskTo(column.name)}
          className="rounded p-1 text-fg-3 hover:bg-raised hover:text-fg"
          onClick={() => setAdding(true)}
        >
          <Plus size={14} aria-hidden />
        </button>
        {props.columnMenu?.(column)}
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2" data-scroller="">
        {adding ? (
          <input
            autoFocus
            aria-label={pageTexts.addTaskTo(column.name)}
            placeholder={pageTexts.columnEntryPlaceholder}
            className="mb-2 w-full rounded-lg border border-line-strong bg-raised px-3 py-2 text-[13px] text-fg outline-none focus:border-focus"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                e.preventDefault();
                void add();
              } else if (e.key === "Escape") {
                e.stopPropagation();
                setText("");
                setAdding(false);
              }
            }}
            onBlur={() => {
              if (text.trim() !== "") void add();
              setAdding(false);
            }}
          />
        ) : null}
        <div ref={props.listRef} className="flex flex-col gap-2" data-list={column.id}>
          {props.loading && cards.length === 0 ? [0, 1, 2].map((i) => <div key={i} className="h-16 animate-pulse rounded-lg bg-raised" />) : rendered}
          {hasMore ? <div ref={more} aria-hidden className="h-16 shrink-0" /> : null}
          {!props.loading && cards.length === 0 && !drag ? <p className="px-1 py-6 text-center text-[12px] text-fg-3">{pageTexts.dropHere}</p> : null}
        </div>
      </div>
    </section>
  );
});
