// Where later features put their controls on the board page and in the task tray (queues, follows,
// requests, presence, jobs, billing, the timer picker, the Reminders link, the Notes import, board
// and preset dialogs) without the boards importing them. An empty slot draws nothing.
import type { Board, Column, Task } from "../core/hub/records.ts";
import { slotSet } from "../core/links/index.ts";
import type { BoardActions } from "./actions.ts";

export interface BoardSlotProps {
  /** Above the columns: the Reminders link, the job header. */
  boardHeader: { board: Board };
  /** In a column's header: the queue and follow buttons. */
  columnHeader: { board: Board; column: Column; cards: Task[] };
  /** On a card, before the title: presence glows, the queue mark. */
  cardTop: { board: Board; task: Task };
  /** A card's chips: the job extra mark, the billing. */
  cardChips: { board: Board; task: Task };
  /** Who a card or list row is given to (the names stand in while nothing fills it). */
  cardPeople: { board: Board; task: Task };
  /** At the left edge of a list row: presence glows. */
  rowStart: { board: Board; task: Task };
  /** A card's hover buttons: request, queue, the timer picker. */
  cardButtons: { board: Board; task: Task };
  /** A card's or row's hover buttons, just before "Start timer": the timer picker. */
  cardStart: { board: Board; task: Task };
  /** Above the list's rows: the follow and queue buttons of the list. */
  listHeader: { board: Board; tasks: Task[] };
  /** The tray's fields: people, billing, customer's answer. */
  trayFields: { board: Board; task: Task };
  /** The tray's footer, beside the start button: the timer picker. */
  trayActions: { board: Board; task: Task };
  /** Once on the page: the new-board, job and preset dialogs. */
  pageDialogs: { board: Board | null };
  /** Beside a board's name in the boards list: the Reminders link's mark. */
  boardMark: { board: Board };
  /** In the New task panel, before its add button: "From a note" (`onDone` closes the panel). */
  newTaskActions: { board: Board; columnId: string; onDone: () => void };
  /** Beside the description's heading while it is not being edited: "Import from Notes". */
  descriptionActions: { board: Board; task: Task; actions: BoardActions };
}

export const boardSlots = slotSet<BoardSlotProps>();
