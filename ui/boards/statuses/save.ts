// Saving a board's statuses and the user's start column, with both board lists kept in step.
import type { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Column } from "../../core/hub/records.ts";
import { showToast } from "../../core/toast/store.ts";
import { boardDeps } from "../links.ts";
import { statusesToSend, type StatusDraft } from "../model/index.ts";
import type { HubClient } from "../../core/hub/index.ts";

type StatusHub = Pick<HubClient, "setBoardStatuses" | "setBoardStart">;

const same = (a: Pick<Board, "connection_id" | "id">, b: Pick<Board, "connection_id" | "id">) =>
  String(a.connection_id) === String(b.connection_id) && a.id === b.id;

function patchBoards(qc: QueryClient, board: Board, patch: Partial<Board>): void {
  for (const key of [queryKeys.boards, queryKeys.allBoards]) {
    qc.setQueryData<Board[]>(key, (list) => list?.map((b) => (same(b, board) ? { ...b, ...patch } : b)));
  }
}

const hub = () => boardDeps().hub() as unknown as StatusHub;

/** Sends the drafts (and where the cards of removed statuses go); true when the hub took them. */
export async function saveBoardStatuses(board: Board, drafts: readonly StatusDraft[], moves: Record<string, string> = {}): Promise<boolean> {
  const { qc } = boardDeps();
  try {
    const columns: Column[] = await hub().setBoardStatuses(String(board.connection_id), board.id, statusesToSend(drafts), moves);
    patchBoards(qc, board, { columns });
    return true;
  } catch (error) {
    showToast("error", errorText(error));
    return false;
  } finally {
    void qc.invalidateQueries({ queryKey: queryKeys.boards });
    void qc.invalidateQueries({ queryKey: queryKeys.tasks(board.connection_id, board.id) });
    void qc.invalidateQueries({ queryKey: queryKeys.doing });
  }
}

/** Sets where a timer start moves a to-do card on this board, for this user; put back when refused. */
export async function setStartColumn(board: Board, value: string | null): Promise<boolean> {
  const { qc } = boardDeps();
  const lists = (qc.getQueryData<Board[]>(queryKeys.boards) ?? []).concat(qc.getQueryData<Board[]>(queryKeys.allBoards) ?? []);
  const old = lists.find((b) => same(b, board))?.start_column ?? board.start_column;
  patchBoards(qc, board, { start_column: value });
  try {
    await hub().setBoardStart(String(board.connection_id), board.id, value);
    return true;
  } catch (error) {
    patchBoards(qc, board, { start_column: old });
    showToast("error", errorText(error));
    return false;
  } finally {
    void qc.invalidateQueries({ queryKey: queryKeys.boards });
  }
}
