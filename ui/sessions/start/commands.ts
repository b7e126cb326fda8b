// What other areas add to the quick box without the quick box importing them: command rows for
// the BUSY Bar, sprints, queue runs, shared-queue stretches, the queue and shared queues, and the
// link through which the quick box hands over its focus function.
import type { Session } from "../../core/hub/sessionTypes.ts";

/** Where a source's rows go among the quick box's own, in this order: travel, busyBar, sprint, queueRun, sharedStretch, timer, rest, queue, sharedQueue, space. */
export type QuickCommandSlot = "busyBar" | "sprint" | "queueRun" | "sharedStretch" | "queue" | "sharedQueue";

export const quickCommandSlots: readonly QuickCommandSlot[] = ["busyBar", "sprint", "queueRun", "sharedStretch", "queue", "sharedQueue"];

export interface QuickCommandRow {
  /** Unique among the rows shown. */
  id: string;
  label: string;
  /** Runs the command; a false answer keeps the box open. */
  run: () => unknown;
}

export interface QuickCommandContext {
  /** The typed text, as typed. */
  text: string;
  running: Session | null;
  /** In the quick entry panel rather than on the Focus screen. */
  inPanel: boolean;
}

export type QuickCommandSource = (context: QuickCommandContext) => QuickCommandRow[];

const sources = new Map<QuickCommandSlot, Set<QuickCommandSource>>();

/** Adds a source of command rows; the answer takes it away again. */
export function registerQuickCommands(slot: QuickCommandSlot, source: QuickCommandSource): () => void {
  const set = sources.get(slot) ?? new Set();
  set.add(source);
  sources.set(slot, set);
  return () => {
    sources.get(slot)?.delete(source);
  };
}

/** The rows of one slot; a source that fails adds nothing. */
export function quickCommandRows(slot: QuickCommandSlot, context: QuickCommandContext): QuickCommandRow[] {
  const out: QuickCommandRow[] = [];
  for (const source of sources.get(slot) ?? []) {
    try {
      const rows = source(context);
      if (Array.isArray(rows)) out.push(...rows);
    } catch {
      // a failing source shows no rows
    }
  }
  return out;
}

type FocusRegistrar = (focus: () => void) => (() => void) | void;
let focusLink: FocusRegistrar | null = null;

/**
 * Installs where the quick box hands its focus function (the quick-box shortcut and up-next use
 * it). Null takes the link away.
 */
export function setQuickBoxFocusLink(link: FocusRegistrar | null): void {
  focusLink = link;
}

/** Hands the box's focus function over; the answer takes it back. */
export function offerQuickBoxFocus(focus: () => void): () => void {
  const undo = focusLink?.(focus);
  return typeof undo === "function" ? undo : () => undefined;
}
