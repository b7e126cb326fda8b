// The input test's bookkeeping: event labels, the label sequence, presses and the recording lines.

export type LabelledEvent = {
  type: string;
  pointerType?: string;
  touches?: { length: number };
  button?: number;
};

export function eventLabel(event: LabelledEvent): string {
  if (event.type.startsWith("pointer") || event.type === "gotpointercapture" || event.type === "lostpointercapture") {
    return `${event.type}[${event.pointerType || "?"}]`;
  }
  if (event.type.startsWith("touch")) return `${event.type}[${event.touches?.length ?? 0} touching]`;
  const mouse = event.type.startsWith("mouse") || event.type === "click" || event.type === "dblclick" || event.type === "contextmenu";
  if (mouse && event.type !== "wheel") return `${event.type}[button ${event.button ?? 0}]`;
  return event.type;
}

/** Adds a label to the sequence unless it repeats the last one; keeps the last 40. */
export function pushLabel(sequence: string[], label: string): string[] {
  if (sequence[sequence.length - 1] === label) return sequence;
  return [...sequence, label].slice(-40);
}

export type Point = { x: number; y: number };
export type Press = {
  down: Point;
  downAt: number;
  sinceRelease: { distance: number; ms: number } | null;
  firstMove: (Point & { ms: number }) | null;
  lastMove: Point | null;
  up: (Point & { ms: number }) | null;
  moves: number;
  biggestStep: number;
  buttonsSeen: number[];
};

export function pressLine(press: Press): string {
  const at = (p: Point) => `${Math.round(p.x)},${Math.round(p.y)}`;
  const parts = [`down ${at(press.down)}`];
  if (press.sinceRelease) parts.push(`${Math.round(press.sinceRelease.distance)}px ${press.sinceRelease.ms}ms after the last release`);
  if (press.firstMove) parts.push(`first move ${at(press.firstMove)} +${press.firstMove.ms}ms`);
  if (press.lastMove) parts.push(`last move ${at(press.lastMove)}`);
  if (press.up) parts.push(`up ${at(press.up)} +${press.up.ms}ms`);
  parts.push(`${press.moves} moves`, `biggest step ${Math.round(press.biggestStep)}px`, `buttons ${press.buttonsSeen.join("/") || "-"}`);
  return parts.join(", ");
}

/** What the recording calls an event's target. */
export function describeTarget(element: Element | null): string {
  const names: string[] = [];
  for (let node = element; node && names.length < 3; node = node.parentElement) {
    if (node.hasAttribute("data-vantle-drag-region")) names.push("window strip");
    else if (node.tagName === "BUTTON") {
      const label = node.getAttribute("aria-label") ?? (node.textContent ?? "").trim().slice(0, 24);
      names.push(`button "${label}"`);
    } else if (node.hasAttribute("data-card")) names.push("card");
    else if (names.length === 0) names.push(node.tagName.toLowerCase());
  }
  return names.join(" in ") || "window";
}

export type Recorded = { ms: number; event: string; buttons: number; target: string; at: Point; count: number; end: Point };

export const maxRecordedLines = 300;

/** Adds one event to the recording, merging a repeat of the same event, buttons and target. */
export function record(lines: Recorded[], next: Omit<Recorded, "count" | "end">): Recorded[] {
  const last = lines[lines.length - 1];
  if (last && last.event === next.event && last.buttons === next.buttons && last.target === next.target) {
    return [...lines.slice(0, -1), { ...last, count: last.count + 1, end: next.at }];
  }
  if (lines.length >= maxRecordedLines) return lines;
  return [...lines, { ...next, count: 1, end: next.at }];
}

export function recordedLine(line: Recorded): string {
  const at = (p: Point) => `${Math.round(p.x)},${Math.round(p.y)}`;
  const base = `+${line.ms}ms ${line.event} on ${line.target} at ${at(line.at)}`;
  return line.count > 1 ? `${base} ×${line.count}, ending at ${at(line.end)}` : base;
}
