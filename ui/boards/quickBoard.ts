// The board the quick box adds to, by the UI store's choices.
import type { Board } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { quickBoardOf } from "./model/index.ts";

export function pickQuickBoard<B extends Pick<Board, "connection_id" | "id">>(boards: readonly B[]): B | null {
  const { quickBoard, boardKey } = useUiStore.getState();
  return quickBoardOf(boards, { quickBoard, boardKey });
}
