// A task the quick box found, and what a start takes from it: its reference and its own timer.
import type { TaskHit } from "../../core/hub/records.ts";
import { taskTimerPrefs, type CardTimer, type TaskRef } from "../../sessions/start/index.ts";

export type Hit = TaskHit & { board_name?: string; mode?: CardTimer["mode"]; allotted_minutes?: number | null };

export function cardOf(hit: Hit): CardTimer {
  const cached = taskTimerPrefs({ connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id });
  return { mode: cached.mode ?? hit.mode ?? null, allotted_minutes: cached.allotted_minutes ?? hit.allotted_minutes ?? null };
}

export const refOfHit = (hit: Hit): TaskRef => ({ connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id });
export const blankRef: TaskRef = { connection_id: "", board_id: "", task_id: "" };
