// Moving the main window by its drag regions: a press asks the window manager to move the window;
// when it refuses, pointer moves that report no pressed button move the window by hand. Pointer
// positions are the page's own: once the window has moved under the pointer, the pointer is back at
// its pressed spot, so the offset from that spot is the next step.
import { hostInvoke, inDesktopShell } from "../../core/bridge/index.ts";

export const dragRegionAttribute = "data-vantle-drag-region";
export const dragMoveGapMs = 24;

type Point = { x: number; y: number };

export type WindowMover = {
  position: () => Promise<Point>;
  scale: () => Promise<number>;
  moveTo: (logical: Point) => Promise<void>;
  startDragging: () => Promise<void>;
  now: () => number;
};

export const hostMover: WindowMover = {
  position: async () => (await hostInvoke("plugin:window|outer_position")) as Point,
  scale: async () => Number(await hostInvoke("plugin:window|scale_factor")) || 1,
  moveTo: async (p) => {
    await hostInvoke("plugin:window|set_position", { x: Math.round(p.x), y: Math.round(p.y) });
  },
  startDragging: async () => {
    await hostInvoke("plugin:window|start_dragging");
  },
  now: () => performance.now(),
};

function inDragRegion(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element?.closest) return false;
  const region = element.closest(`[${dragRegionAttribute}]`);
  if (!region) return false;
  // Controls inside a drag region keep their own clicks.
  return !element.closest("button, a, input, textarea, select, [role=button], [contenteditable=true]");
}

/** Installs the drag handling on a window's document. Returns the remover. */
export function installWindowDrag(target: Window = window, mover: WindowMover = hostMover, inShell: boolean = inDesktopShell): () => void {
  if (!inShell) return () => {};
  let drag: { pointer: Point; start: Point | null } | null = null;
  let moving = false;
  let lastMoveEnd = -Infinity;

  const onDown = (event: PointerEvent) => {
    if (event.button !== 0 || !inDragRegion(event.target)) return;
    const record = { pointer: { x: event.clientX, y: event.clientY }, start: null as Point | null };
    drag = record;
    Promise.all([mover.position(), mover.scale()]).then(
      ([position, scale]) => {
        if (drag === record) record.start = { x: position.x / scale, y: position.y / scale };
      },
      () => {
        if (drag === record) drag = null;
      },
    );
    // The window manager's own move takes the press and swallows the release, so while it runs the
    // manual move stands down; it serves only when the window manager's move is refused.
    mover.startDragging().then(
      () => {
        if (drag === record) drag = null;
      },
      () => {},
    );
  };

  const onMove = (event: PointerEvent) => {
    const record = drag;
    if (!record || !record.start || event.buttons !== 0 || moving) return;
    if (mover.now() - lastMoveEnd < dragMoveGapMs) return;
    const dx = event.clientX - record.pointer.x;
    const dy = event.clientY - record.pointer.y;
    if (Math.abs(dx) < 1 && Math.abs(dy) < 1) return;
    const next = { x: record.start.x + dx, y: record.start.y + dy };
    moving = true;
    mover
      .moveTo(next)
      .then(
        () => {
          if (drag === record) record.start = next;
        },
        () => {
          if (drag === record) drag = null;
        },
      )
      .finally(() => {
        moving = false;
        lastMoveEnd = mover.now();
      });
  };

  const end = () => {
    drag = null;
  };

  target.addEventListener("pointerdown", onDown, true);
  target.addEventListener("pointermove", onMove, true);
  target.addEventListener("pointerup", end, true);
  target.addEventListener("pointercancel", end, true);
  target.addEventListener("blur", end);
  return () => {
    target.removeEventListener("pointerdown", onDown, true);
    target.removeEventListener("pointermove", onMove, true);
    target.removeEventListener("pointerup", end, true);
    target.removeEventListener("pointercancel", end, true);
    target.removeEventListener("blur", end);
  };
}
