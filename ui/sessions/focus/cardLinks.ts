// What the Focus screen does to a board's card through the boards: start it as its board starts it
// (a heading its first open subtask), the session input a card starts with, and completing the
// running task. The boards fill these as they load, so this folder never imports them; until then a
// pick starts nothing, Complete is not offered and an arrival starts the session's own task again.
import type { Board, Task } from "../../core/hub/records.ts";
import { linkSet } from "../../core/links/index.ts";
import type { StartInput } from "../../core/hub/sessionTypes.ts";
import type { StartAsk } from "../start/options.ts";

export interface CardLinks {
  /** Starts a card on its board by the start rule (a heading its first open subtask); true when it started. */
  startTask: ((board: Board, task: Task, ask?: StartAsk) => Promise<boolean>) | null;
  /** The session input a card starts with by the start rule. */
  startInputFor: ((board: Board, task: Task, ask?: StartAsk) => StartInput) | null;
  /** Completes the running session's task on its board (asking first where the board asks). */
  completeActiveTask: ((board: Board) => Promise<unknown>) | null;
}

/** Filled at load, before a window first renders. */
export const cardLinks = linkSet<CardLinks>({ startTask: null, startInputFor: null, completeActiveTask: null });
