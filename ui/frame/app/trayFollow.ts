// The task tray follows the timer: when the running session moves to another task (a switch here, in
// another window or on another device) while the tray shows the task it was on, the tray shows the new
// one. A stop and a start elsewhere move it too, as long as the tray stayed on the task in between.
import type { Session } from "../../core/hub/records.ts";
import type { OpenTask } from "../../core/stores/uiStore.ts";
import { sameTask, type TaskRef } from "../../sessions/model/index.ts";

export interface TrayFollow {
  /** The task the timer was last on, kept while the tray may still be following it. */
  last: TaskRef | null;
  /** The task the tray moves to, or null to leave it where it is. */
  show: OpenTask | null;
}

/** The task a session runs on; null for one without a task. */
function taskOf(session: Session | null): OpenTask | null {
  if (!session) return null;
  const { connection_id, board_id, task_id } = session;
  if (connection_id === null || connection_id === undefined || !board_id || !task_id) return null;
  return { connection_id, board_id, task_id: String(task_id), title: session.task_title ?? "" };
}

/** Where the tray goes as the running session (or its absence) and the tray's task are now. */
export function trayFollow(last: TaskRef | null, running: Session | null, open: OpenTask | null): TrayFollow {
  const now = taskOf(running);
  const following = last !== null && open !== null && sameTask(open, last);
  if (now === null) return { last: following ? last : null, show: null };
  if (!following || sameTask(now, last)) return { last: now, show: null };
  return { last: now, show: now };
}
