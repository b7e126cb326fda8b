// "Track time only" on a board: shown at once, one change at a time, the old value back on a failure.
import type { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board } from "../../core/hub/records.ts";
import { boardKeyOf } from "../../core/spaces/model.ts";
import { showToast } from "../../core/toast/store.ts";
import { connectionTexts as C } from "./connectionTexts.ts";

export type TrackingHub = { setBoardTracking: (connectionId: string, boardId: string, timeOnly: boolean) => Promise<unknown> };

const sameBoard = (a: Pick<Board, "connection_id" | "id">, b: Pick<Board, "connection_id" | "id">) =>
  String(a.connection_id) === String(b.connection_id) && a.id === b.id;

/** Writes `time_only` into the board wherever a boards list holds it. */
export function patchTimeOnly(qc: QueryClient, board: Pick<Board, "connection_id" | "id">, timeOnly: boolean): void {
  qc.setQueriesData<Board[]>({ queryKey: queryKeys.boards }, (list) =>
    Array.isArray(list) ? list.map((b) => (sameBoard(b, board) ? { ...b, time_only: timeOnly } : b)) : list,
  );
}

/**
 * Sets a board's time-only flag. `inFlight` holds the key of the change under way: a second change
 * while one is in flight is ignored (answers false).
 */
export async function setTimeOnly(
  qc: QueryClient,
  hub: TrackingHub,
  board: Board,
  on: boolean,
  inFlight: { key: string | null; set: (key: string | null) => void },
): Promise<boolean> {
  if (inFlight.key !== null) return false;
  const key = boardKeyOf(board);
  const old = board.time_only === true;
  inFlight.set(key);
  patchTimeOnly(qc, board, on);
  try {
    const answer = (await hub.setBoardTracking(String(board.connection_id), board.id, on)) as { time_only?: unknown } | null;
    const now = typeof answer?.time_only === "boolean" ? answer.time_only : on;
    patchTimeOnly(qc, board, now);
    showToast("info", now ? C.nowTimeOnly(board.name) : C.billableAgain(board.name));
    return true;
  } catch (error) {
    patchTimeOnly(qc, board, old);
    showToast("error", errorText(error));
    return false;
  } finally {
    inFlight.set(null);
    void qc.invalidateQueries({ queryKey: queryKeys.boards });
  }
}
