// Cards tell the keys which card is under the pointer, and show with the cursor that they can be
// taken: "grab" over a card, back to "default" when the pointer leaves it (a drag keeps "grabbing").
import { windowCursor } from "../../core/bridge/index.ts";
import type { Task } from "../../core/hub/records.ts";
import { pointAt, pointAway } from "../../core/shortcuts/index.ts";

let dragging = false;

/** While a card is dragged the cursor stays "grabbing" whatever it passes over. */
export function setCardDragging(on: boolean): void {
  dragging = on;
}

export function dragHoverProps(task: Pick<Task, "connection_id" | "board_id" | "id">) {
  const card = { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id };
  return {
    onPointerEnter: () => {
      pointAt(card);
      if (!dragging) windowCursor("grab");
    },
    onPointerLeave: () => {
      pointAway(card);
      if (!dragging) windowCursor("default");
    },
  };
}
