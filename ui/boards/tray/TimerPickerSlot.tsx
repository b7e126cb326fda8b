// The timer picker the tray shows beside Start timer: the card starts with the timer picked there.
import type { Board, Task } from "../../core/hub/records.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { TimerPicker } from "../../sessions/start/index.ts";
import { boardActions } from "../actions.ts";
import { firstDoneColumn, isTempTask } from "../model/index.ts";

/** Not on a running task, whose footer holds its own controls, nor on a done or unsaved card. */
export function CardTimerPicker({ board, task }: { board: Board; task: Task }) {
  const active = useActiveSession().data as { connection_id?: unknown; board_id?: string | null; task_id?: string | null } | null | undefined;
  const running = !!active && String(active.connection_id) === String(task.connection_id) && active.board_id === task.board_id && active.task_id === task.id;
  if (running || isTempTask(task) || task.column_id === firstDoneColumn(board)) return null;
  return <TimerPicker board={board} task={task} onStart={(choice) => void boardActions(() => board).start(task, { choice, picked: true })} />;
}
