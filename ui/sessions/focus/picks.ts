// The start view's picks as hooks over the caches, and starting one.
import { useQuery } from "@tanstack/react-query";
import { useBoards, useDoingTasks, useMe } from "../../frame/cache/hooks.ts";
import { getHub } from "../../frame/hub/index.ts";
import type { Task } from "../../frame/hub/records.ts";
import { useUiStore } from "../../frame/stores/uiStore.ts";
import { startTask } from "../../boards/index.ts";
import { startTimer, type StartInput } from "../start.ts";
import { useNow } from "../ticking.ts";
import { focusLinks, type StartPick } from "./links.ts";
import { doingPicks, recentPicks, SHARED_MAX, type TaskPick } from "./model/picks.ts";

export const recentSessionsKey = ["sessions", "recent"] as const;

/** The start options the user picked (mode and length, travel, private). */
export function startOptionsNow(): Pick<StartInput, "mode" | "work_minutes" | "kind" | "private"> {
  const ui = useUiStore.getState();
  const out: Pick<StartInput, "mode" | "work_minutes" | "kind" | "private"> = {};
  if (ui.startMode === "pomodoro" || ui.startMode === "open" || ui.startMode === "allotted") out.mode = ui.startMode;
  if (ui.startMode === "allotted" && ui.allotment > 0) out.work_minutes = ui.allotment;
  if (ui.startTravel) out.kind = "travel";
  if (ui.startPrivate) out.private = true;
  return out;
}

/** The session input of a pick, without start options. */
export function pickInput(p: TaskPick): StartInput {
  return { connection_id: p.connection_id, board_id: p.board_id, board_name: p.board_name, task_id: p.task_id, task_title: p.title };
}

/** Starts a pick: a board card through the board (its own timer unless a mode is picked), else with the start options. */
export async function startPick(p: TaskPick): Promise<boolean> {
  if (p.board && p.task) {
    const options = startOptionsNow();
    return startTask(p.board, p.task, options.mode ? options : undefined);
  }
  return startTimer({ ...pickInput(p), ...startOptionsNow() });
}

export interface StartPicks {
  shared: StartPick[];
  doing: TaskPick[];
  recent: TaskPick[];
  loading: boolean;
}

export function useStartPicks(): StartPicks {
  const now = useNow();
  const boards = useBoards();
  const doing = useDoingTasks();
  const me = useMe().data;
  const recent = useQuery({ queryKey: recentSessionsKey, queryFn: () => getHub().sessions({}), staleTime: 30_000 });
  const shared = focusLinks().useSharedPicks().slice(0, SHARED_MAX);
  const isMine = (t: Task) => !!me && t.assignees.some((a) => String(a.id) === String(me.id) || a.name === me.name);
  const visible = (boards.data ?? []).filter((b) => !b.hidden);
  return {
    shared,
    doing: doingPicks(doing.data ?? [], visible, isMine),
    recent: recentPicks(recent.data ?? [], now),
    loading: boards.isPending || doing.isPending,
  };
}
