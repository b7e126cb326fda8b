// Board visibility and boards shared into spaces, with both cached board lists kept in step.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../cache/queryClient.ts";
import { queryKeys } from "../cache/queryKeys.ts";
import { errorText } from "../hub/errorText.ts";
import { getHub } from "../hub/session.ts";
import type { Board, Workspace } from "../hub/records.ts";
import { showToast } from "../toast/store.ts";
import { refreshWorkspaces, reportWorkspaceError } from "./actions.ts";

type Lists = { all: Board[] | undefined; shown: Board[] | undefined };
const same = (a: Board, b: Pick<Board, "connection_id" | "id">) => String(a.connection_id) === String(b.connection_id) && a.id === b.id;

function snapshot(qc: QueryClient): Lists {
  return { all: qc.getQueryData(queryKeys.allBoards), shown: qc.getQueryData(queryKeys.boards) };
}

function restore(qc: QueryClient, lists: Lists): void {
  qc.setQueryData(queryKeys.allBoards, lists.all);
  qc.setQueryData(queryKeys.boards, lists.shown);
}

function refreshBoards(qc: QueryClient): void {
  void qc.invalidateQueries({ queryKey: queryKeys.boards });
  void qc.invalidateQueries({ queryKey: queryKeys.doing });
}

/** Marks boards hidden or shown in both lists: hidden ones leave the boards list, shown ones join it. */
export function markHidden(qc: QueryClient, boards: Board[], hidden: boolean): void {
  qc.setQueryData<Board[]>(queryKeys.allBoards, (list) => list?.map((b) => (boards.some((x) => same(b, x)) ? { ...b, hidden } : b)));
  qc.setQueryData<Board[]>(queryKeys.boards, (list) => {
    if (!list) return list;
    if (hidden) return list.filter((b) => !boards.some((x) => same(b, x)));
    const missing = boards.filter((x) => !list.some((b) => same(b, x))).map((b) => ({ ...b, hidden: false }));
    return [...list, ...missing];
  });
}

async function visibilityChange(mark: () => void, run: () => Promise<unknown>, qc: QueryClient = queryClient): Promise<boolean> {
  const lists = snapshot(qc);
  mark();
  try {
    await run();
    return true;
  } catch (error) {
    restore(qc, lists);
    showToast("error", errorText(error));
    return false;
  } finally {
    refreshBoards(qc);
  }
}

export function hideBoard(board: Board, hidden: boolean): Promise<boolean> {
  return visibilityChange(
    () => markHidden(queryClient, [board], hidden),
    () => getHub().setBoardHidden(String(board.connection_id), board.id, hidden),
  );
}

export function setBoardsShown(connectionId: string, show: Board[], hide: Board[]): Promise<boolean> {
  return visibilityChange(
    () => {
      markHidden(queryClient, hide, true);
      markHidden(queryClient, show, false);
    },
    async () => {
      if (hide.length > 0)
        await getHub().setBoardsHidden(
          connectionId,
          hide.map((b) => b.id),
          true,
        );
      if (show.length > 0)
        await getHub().setBoardsHidden(
          connectionId,
          show.map((b) => b.id),
          false,
        );
    },
  );
}

function patchBoard(qc: QueryClient, board: Board, patch: Partial<Board>): void {
  for (const key of [queryKeys.allBoards, queryKeys.boards]) {
    qc.setQueryData<Board[]>(key, (list) => list?.map((b) => (same(b, board) ? { ...b, ...patch } : b)));
  }
}

export function setParentHeadings(board: Board, on: boolean): Promise<boolean> {
  return visibilityChange(
    () => patchBoard(queryClient, board, { parents_as_headings: on }),
    () => getHub().setBoardSubtasks(String(board.connection_id), board.id, on),
  );
}

export function changeBoardCovers(board: Board, covers: boolean): Promise<boolean> {
  return visibilityChange(
    () => patchBoard(queryClient, board, { covers }),
    () => getHub().setBoardCovers(String(board.connection_id), board.id, covers),
  );
}

export async function removeBoard(board: Board): Promise<boolean> {
  try {
    await getHub().deleteBoard(String(board.connection_id), board.id);
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  }
  for (const key of [queryKeys.allBoards, queryKeys.boards]) {
    queryClient.setQueryData<Board[]>(key, (list) => list?.filter((b) => !same(b, board)));
  }
  refreshBoards(queryClient);
  return true;
}

/** Shown and total boards of one connection, null before the list loads. */
export function boardCount(all: Board[] | undefined, connectionId: string): { shown: number; total: number } | null {
  if (!all) return null;
  const mine = all.filter((b) => String(b.connection_id) === String(connectionId));
  return { shown: mine.filter((b) => !b.hidden).length, total: mine.length };
}

export async function toggleBoardShare(board: Board, workspace: Workspace | null, ownName: string): Promise<boolean> {
  const lists = snapshot(queryClient);
  const shared = workspace ? { workspace_id: workspace.id, workspace_name: workspace.name, owner_name: ownName, mine: true } : null;
  patchBoard(queryClient, board, { shared });
  try {
    const answer = await getHub().shareBoard(String(board.connection_id), board.id, workspace?.id ?? null);
    patchBoard(queryClient, board, answer);
    return true;
  } catch (error) {
    restore(queryClient, lists);
    reportWorkspaceError(error, workspace?.id ?? board.shared?.workspace_id ?? null);
    return false;
  } finally {
    void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
  }
}

async function placeBoard(board: Board, workspace: Workspace | null, move: boolean): Promise<boolean> {
  try {
    const answer = await getHub().shareBoard(String(board.connection_id), board.id, workspace?.id ?? null, move && workspace ? { move: true } : {});
    patchBoard(queryClient, board, answer);
    refreshWorkspaces(workspace?.id ?? null);
    return true;
  } catch (error) {
    reportWorkspaceError(error, workspace?.id ?? board.shared?.workspace_id ?? null);
    return false;
  } finally {
    void queryClient.invalidateQueries({ queryKey: queryKeys.boards });
  }
}

export const moveBoardToSpace = (board: Board, workspace: Workspace | null) => placeBoard(board, workspace, true);
export const putBoardInSpace = (board: Board, workspace: Workspace | null) => placeBoard(board, workspace, false);
