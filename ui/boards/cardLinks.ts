// The timer's card actions filled with the boards' own: a pick starts its card as the board starts it,
// an arrival starts the card with the board's start input, and Complete completes it on its board.
import { cardLinks } from "../sessions/focus/index.ts";
import { completeActiveTask } from "./complete.ts";
import { startInputFor, startTask } from "./start.ts";

export function installCardLinks(): void {
  cardLinks.set({ startTask, startInputFor, completeActiveTask });
}
