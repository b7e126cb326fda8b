// Where the kit's floating things go: a control's tooltip, and the toast stack. Neither may cover
// the control it is about: a tooltip sits beside its control, and the stack moves off a control
// that one of its toasts names ("Invite your teammates from Manage" is never drawn over "Manage").

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Kept between a floating thing and the window's edge. */
export const edgeMargin = 4;
/** Kept between a tooltip and its control. */
export const tipGap = 6;

/** True when two rectangles share some area (touching edges do not count). */
export function overlaps(a: Rect, b: Rect): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

export type TipSide = "above" | "below" | "right" | "left";

/**
 * A tooltip's place by its control: above it, centred, when it fits; else below; else beside it on
 * the side with room. It is kept inside the window, and never over the control itself: when no side
 * has room, it goes where it overlaps the window's edge least.
 */
export function placeTip(anchor: Rect, tip: Size, view: Size): Rect & { side: TipSide } {
  const centredLeft = clamp(anchor.left + anchor.width / 2 - tip.width / 2, edgeMargin, view.width - tip.width - edgeMargin);
  const middleTop = clamp(anchor.top + anchor.height / 2 - tip.height / 2, edgeMargin, view.height - tip.height - edgeMargin);
  const sides: Array<Rect & { side: TipSide }> = [
    { side: "above", left: centredLeft, top: anchor.top - tipGap - tip.height, ...tip },
    { side: "below", left: centredLeft, top: anchor.top + anchor.height + tipGap, ...tip },
    { side: "right", left: anchor.left + anchor.width + tipGap, top: middleTop, ...tip },
    { side: "left", left: anchor.left - tipGap - tip.width, top: middleTop, ...tip },
  ];
  const outside = (r: Rect) =>
    Math.max(0, edgeMargin - r.left) +
    Math.max(0, edgeMargin - r.top) +
    Math.max(0, r.left + r.width - (view.width - edgeMargin)) +
    Math.max(0, r.top + r.height - (view.height - edgeMargin));
  return sides.find((s) => outside(s) === 0) ?? sides.reduce((best, s) => (outside(s) < outside(best) ? s : best));
}

/** Where the toast stack sits when nothing is in its way: top right, under the header. */
export const toastHome = { top: 56, right: 16 };
/** Kept between the stack and a control it moves off. */
export const toastGap = 8;

/**
 * The top of the toast stack (its right edge stays put): at home unless that covers a control to
 * keep clear; else just under the first such control below which it covers none. When no place is
 * clear, home.
 */
export function placeToastStack(stack: Size, view: Size, avoid: readonly Rect[]): number {
  const width = Math.min(stack.width, view.width - 2 * toastHome.right);
  const left = view.width - toastHome.right - width;
  const column: Rect = { left, top: 0, width, height: view.height };
  const inColumn = avoid.filter((r) => overlaps(r, column));
  const candidates = [toastHome.top, ...inColumn.map((r) => r.top + r.height + toastGap).sort((a, b) => a - b)];
  const clear = candidates.find((top) => {
    if (top < 0 || top + stack.height > view.height) return false;
    const at: Rect = { left, top, width, height: stack.height };
    return !inColumn.some((r) => overlaps(r, at));
  });
  return clear ?? toastHome.top;
}

/**
 * Whether a message names a control by its label: the label's words stand in the message as words
 * of their own ("from Manage." names "Manage"; "Managers" does not). Labels shorter than three
 * letters name nothing.
 */
export function namesControl(message: string, label: string): boolean {
  const words = label.trim().replace(/\s+/g, " ");
  if (words.length < 3) return false;
  const escaped = words.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return new RegExp(`(^|[^\\p{L}\\p{N}])${escaped}($|[^\\p{L}\\p{N}])`, "u").test(message);
}
