// What the Focus screen does to a board's card through the boards: start it as its board starts it
// (a heading its first open subtask), the session input a card starts with, and completing the
// running task. The boards fill these as they load, so this folder never imports them; until then a
// pick starts nothing, Complete is not offered and an arrival starts the session's own task again.
import type { Board, Task } from "../../core/hub/records.ts";
import type { StartInput } from "../../core/hub/sessionTypes.ts";

/** The start options a card start takes: mode and lengths, travel, private. */
export type CardStartOptions = Pick<StartInput, "mode" | "work_minutes" | "kind" | "private">;

export interface CardLinks {
  /** Starts a card on its board, with the options given or else the card's own timer; true when it started. */
  startTask: ((board: Board, task: Task, choice?: CardStartOptions) => Promise<boolean>) | null;
  /** The session input a card starts with when no choice is given. */
  startInputFor: ((board: Board, task: Task) => StartInput) | null;
  /** Completes the running session's task on its board (asking first where the board asks). */
  completeActiveTask: ((board: Board) => Promise<unknown>) | null;
}

const emptyLinks: CardLinks = { startTask: null, startInputFor: null, completeActiveTask: null };
let links: CardLinks = { ...emptyLinks };

export const cardLinks = (): CardLinks => links;

/** Fills one or more links; null empties a link again. Call at load, before a window first renders. */
export function setCardLinks(next: Partial<CardLinks>): void {
  links = { ...links, ...next };
}
