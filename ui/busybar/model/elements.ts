// The element shapes of a bar drawing. Key order is part of the shape: the drawing loop compares
// drawings by their JSON text, so the same screen must always serialise the same way.
import { barText } from "./text.ts";

export const barColours = {
  focus: "#8B83F0FF",
  paused: "#F07A4FFF",
  overtime: "#F0B34FFF",
  sprintBadge: "#F0B34FFF",
  break: "#5BB2F0FF",
  title: "#FFFFFFFF",
  backLabel: "#A09FAEFF",
  fresh: "#5ED6A0FF",
} as const;

export type BarFont = "tiny" | "small" | "normal" | "large";
export type BarAlign = "top_left" | "top_right" | "bottom_left";
export type ClockDirection = "time_left" | "time_since";

export type BarElement = Record<string, string | number>;

/** A screen to draw, and when it will next look different by itself (ms since the epoch). */
export interface BarScreen {
  elements: BarElement[];
  nextChangeAt: number | null;
}

/** The bar's screen width in pixels. */
export const barWidth = 72;

/** Milliseconds as the bar's timestamp: whole seconds since the epoch, as decimal text. */
export function barTimestamp(ms: number): string {
  return String(Math.round(ms / 1000));
}

export function countdownElement(id: string, time: number, direction: ClockDirection, colour: string): BarElement {
  return {
    id,
    type: "countdown",
    display: "front",
    timestamp: barTimestamp(time),
    direction,
    show_hours: "when_non_zero",
    color: colour,
    align: "top_left",
    x: 0,
    y: 0,
  };
}

export function textElement(
  id: string,
  text: string | null | undefined,
  font: BarFont,
  colour: string,
  x: number,
  y: number,
  width?: number,
  scrolling = false,
  align?: BarAlign,
): BarElement {
  const e: BarElement = { id, type: "text", display: "front", text: barText(text), font, color: colour, x, y };
  if (width !== undefined) e.width = width;
  if (scrolling) {
    e.scroll_rate = 800;
    e.scroll_start_delay = 1500;
    e.scroll_repeat_delay = 2500;
  }
  if (align !== undefined) e.align = align;
  return e;
}

/** A 5×5 two-colour XPM2 icon: "#" pixels in the colour's RGB, "." pixels clear. */
export function xpmIcon(colour: string, rows: readonly string[]): string {
  return ["! XPM2", "5 5 2 1", `# c ${colour.slice(0, 7)}`, ". c none", ...rows].join("\n");
}

export function bitmapElement(id: string, data: string, x: number, y: number): BarElement {
  return { id, type: "xpmbitmap", display: "front", data, align: "top_left", x, y };
}

export const queueIconRows = ["#####", ".....", "#####", ".....", "#####"] as const;
export const freshIconRows = ["..#..", ".###.", "#####", "..#..", "..#.."] as const;

/** The board name and the label, for the bar's back screen. */
export function backElements(board: string | null | undefined, label: string): BarElement[] {
  return [
    {
      id: "back-board",
      type: "text",
      display: "back",
      text: barText(board),
      font: "large",
      color: barColours.title,
      x: 4,
      y: 30,
      width: 152,
      scroll_rate: 800,
    },
    { id: "back-label", type: "text", display: "back", text: barText(label), font: "normal", color: barColours.backLabel, x: 4, y: 8 },
  ];
}
