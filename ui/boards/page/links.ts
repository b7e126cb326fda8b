// What the board page reaches through other features once they register: the user's queue and the
// sprint, the tray's unsaved-text registry, the start options and dialogs. Until then each is null
// and its button is left out.
import type { Board, SprintCard, Task } from "../../core/hub/records.ts";
import { linkSet } from "../../core/links/index.ts";

export interface PageLinks {
  addToQueue: ((board: Board, tasks: readonly Task[]) => Promise<void> | void) | null;
  startSprint: ((board: Board, tasks: readonly Task[]) => Promise<unknown> | void) | null;
  /** A hook answering an extra class for a card (the sprint's glow); registered before the page first renders. */
  useCardClass: ((task: Pick<Task, "connection_id" | "board_id" | "id">) => string | null) | null;
  /** A hook answering the running sprint's cards (the tray walks them); registered before the page first renders. */
  useSprintCards: (() => readonly SprintCard[]) | null;
  /** Goes to a sprint card now (or back to the card on); true when its timer started. */
  startSprintCard: ((card: { connection_id: string | number; board_id: string; task_id: string }) => Promise<boolean>) | null;
  /** Registers (with its save) or drops (null) a field's unsaved text, so moving on or completing asks to save it first. */
  setDraftField:
    | ((
        task: Pick<Task, "connection_id" | "board_id" | "id">,
        field: "title" | "description",
        entry: { field: "title" | "description"; save: () => Promise<boolean> } | null,
      ) => void)
    | null;
  newBoard: (() => void) | null;
  newJob: (() => void) | null;
  newJobFromPreset: (() => void) | null;
  makeJob: ((board: Board) => void) | null;
  saveAsPreset: ((board: Board) => void) | null;
  openNotes: ((onPick: (note: { title: string; markdown: string }) => void) => void) | null;
  /** The request builder of a shared board: its drop target's id, and what a card dropped there does. */
  requestDrop: { target: string; take: (board: Board, task: Task, all: readonly Task[]) => void } | null;
}

export const boardPageLinks = linkSet<PageLinks>({
  addToQueue: null,
  startSprint: null,
  useCardClass: null,
  useSprintCards: null,
  startSprintCard: null,
  setDraftField: null,
  newBoard: null,
  newJob: null,
  newJobFromPreset: null,
  makeJob: null,
  saveAsPreset: null,
  openNotes: null,
  requestDrop: null,
});
