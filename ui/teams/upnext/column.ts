// The finished-task chooser's next cards of the finished task's column. Each starts as any card
// does, by the one start rule (the card's own timer unless the user picked one, the session-only
// lengths, travel and private): a run with a rhythm carries on with it in the same block, anything
// else is stopped first.
import type { FinishedTask } from "../../boards/model/index.ts";
import { stopAndStart, switchSessionTask, withoutModeAndLength } from "../../sessions/index.ts";
import { cardStartInput, cardTimerOf, hasStartMode } from "../../sessions/start/index.ts";

export async function startNextInColumn(finished: FinishedTask, card: { id: string; title: string }, rhythm: boolean): Promise<boolean> {
  const ref = { connection_id: finished.connection_id, board_id: finished.board_id, board_name: finished.board_name, task_id: card.id, task_title: card.title };
  const picked = hasStartMode();
  const { input } = cardStartInput(ref, picked ? null : await cardTimerOf(ref), { picked });
  return rhythm ? switchSessionTask(withoutModeAndLength(input)) : stopAndStart(input);
}
