// A card still to do moves on to its board's start column when a timer starts on it, on every
// provider, through the board's own move (write-back, subtasks and parents as any move); a refused
// move is told by the move's own toast, and the timer carries on. The window's next timer action
// waits for the move, so a stop or a next step that finishes the card is never undone by it.
import { currentSettings } from "../core/cache/reads.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { Board, Session, Task } from "../core/hub/records.ts";
import { cachedActiveSession, onSessionStarted } from "../sessions/index.ts";
import { listKey } from "./cache.ts";
import { boardDeps } from "./links.ts";
import { startMoveTarget } from "./model/index.ts";
import { moveTask } from "./place.ts";

/** A board's task list read within this long counts as current for the move. */
const LIST_FRESH_MS = 10_000;

function boardOfSession(session: Session): Board | undefined {
  const { qc } = boardDeps();
  const same = (b: Board) => String(b.connection_id) === String(session.connection_id) && b.id === session.board_id;
  return qc.getQueryData<Board[]>(queryKeys.boards)?.find(same) ?? qc.getQueryData<Board[]>(queryKeys.allBoards)?.find(same);
}

/** Moves the session's card when it is still to do; true when a move was made. */
export async function moveOnStart(session: Session): Promise<boolean> {
  if (session.kind === "travel" || !session.task_id || !session.board_id || session.connection_id === null) return false;
  const { qc, hub } = boardDeps();
  if (currentSettings(qc).move_to_doing === false) return false;
  const board = boardOfSession(session);
  if (!board) return false;
  let list: Task[];
  try {
    list = await qc.fetchQuery({
      queryKey: listKey(board),
      queryFn: () => hub().tasks(String(board.connection_id), board.id),
      staleTime: LIST_FRESH_MS,
    });
  } catch {
    // The board could not be read: the card stays where it is, the timer runs on.
    return false;
  }
  // A session that no longer runs here (stopped or finished meanwhile) leaves its card as it is now.
  if (cachedActiveSession()?.id !== session.id) return false;
  const task = list.find((t) => String(t.id) === String(session.task_id));
  const target = task ? startMoveTarget(board, task, true) : null;
  if (!task || !target) return false;
  return moveTask(board, task, target, { note: false });
}

/** Every window that starts timers moves the cards its starts begin on; answers the uninstall. */
export function installMoveOnStart(): () => void {
  return onSessionStarted((session) => moveOnStart(session));
}
