// Small rules of what comes next: the queue tab order, the chooser's lead, what closing does, the
// break policy, the put-back note and the held block's state. No React, no clock.
import type { Session } from "../../core/hub/records.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { upNextTexts } from "./texts.ts";

export type QueueTab = "sprint" | "mine" | "shared";

/**
 * The `openQueue` shortcut's next tab: the preferred one first, then sprint, mine, shared, keeping
 * those available. "none" when none is; null after the last (the window then closes).
 */
export function nextQueueTab(current: QueueTab | null, available: readonly QueueTab[], preferred: QueueTab | null = null): QueueTab | "none" | null {
  const order = [...new Set([...(preferred ? [preferred] : []), "sprint", "mine", "shared"] as QueueTab[])].filter((tab) => available.includes(tab));
  if (order.length === 0) return "none";
  if (current === null) return order[0];
  const at = order.indexOf(current);
  if (at < 0) return order[0];
  return order[at + 1] ?? null;
}

export type LeadChoice = "backToSprint" | "shared" | "mine" | "column" | "pick";

export function leadChoice(c: { sprint: boolean; shared: boolean; sharedLeads: boolean; mine: boolean; column: boolean }): LeadChoice {
  if (c.sprint) return "backToSprint";
  if (c.shared && c.sharedLeads) return "shared";
  if (c.mine) return "mine";
  if (c.shared) return "shared";
  if (c.column) return "column";
  return "pick";
}

export const isRhythm = (s: Pick<Session, "mode" | "rhythm"> | null | undefined) => !!s && s.mode === "pomodoro" && !!s.rhythm;

export const closingHolds = (pomodoroWithRhythm: boolean): "hold" | "stop" => (pomodoroWithRhythm ? "hold" : "stop");
export const breakPolicy = (taskDone: boolean): "moveNow" | "askWhen" => (taskDone ? "moveNow" : "askWhen");
export const putBackNote = (held: boolean): string => (held ? upNextTexts.heldNote : upNextTexts.stoppedNote);

export function finishedDescription(session: Session | null, now: number): string {
  if (session) {
    const phase = sessionStateAt(session, now).phase;
    if (phase === "break" || phase === "break_over") return upNextTexts.inBreak;
  }
  return isRhythm(session) ? upNextTexts.rhythm : upNextTexts.plain;
}

/** The held view's block (the view itself lives with the Focus screen). */
export { heldBlockState } from "../../sessions/focus/model/index.ts";
