// The start view's picks as hooks over the caches, and starting one.
import { useQuery } from "@tanstack/react-query";
import { useBoards, useDoingTasks, useMe } from "../../core/cache/hooks.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Task } from "../../core/hub/records.ts";
import type { StartInput } from "../start.ts";
import { hasStartMode, startCard } from "../start/index.ts";
import { useNow } from "../ticking.ts";
import { cardLinks } from "./cardLinks.ts";
import { focusLinks, type StartPick } from "./links.ts";
import { doingPicks, recentPicks, SHARED_MAX, type TaskPick } from "./model/picks.ts";

export const recentSessionsKey = ["sessions", "recent"] as const;

/** The session input of a pick, without start options. */
export function pickInput(p: TaskPick): StartInput {
  return { connection_id: p.connection_id, board_id: p.board_id, board_name: p.board_name, task_id: p.task_id, task_title: p.title };
}

/**
 * Starts a pick: a board card through the board, keeping its own timer unless the user picked a mode
 * (travel always applies); anything else as any card starts, its own timer looked up.
 */
export async function startPick(p: TaskPick): Promise<boolean> {
  if (p.board && p.task) {
    const { startTask } = cardLinks();
    if (!startTask) return false;
    return startTask(p.board, p.task, { picked: hasStartMode() });
  }
  return startCard(pickInput(p), null, null);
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
