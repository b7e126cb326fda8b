// Asks for the shown board's tasks the moment the Board route is chosen, while the screen's module
// loads and the screens swap, rather than once the board has drawn its header: the hub's answer for a
// big board is most of the wait before its cards show.
import { prefetchBoardTasks } from "../../core/cache/hooks.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board } from "../../core/hub/records.ts";
import { boardInSpace, currentSpace } from "../../core/spaces/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { shownBoardOf } from "../model/index.ts";

/** Starts watching the route; answers a function that stops it. */
export function askTasksAheadOfBoard(): () => void {
  return useUiStore.subscribe((state, prev) => {
    if (state.route !== "board" || prev.route === "board") return;
    // Before the boards are known the screen asks for them itself, then for the tasks.
    const boards = queryClient.getQueryData<Board[]>(queryKeys.boards);
    if (!boards) return;
    const space = currentSpace();
    const board = shownBoardOf(
      boards.filter((b) => boardInSpace(b, space)),
      state.boardKey,
    );
    if (board) prefetchBoardTasks(board);
  });
}
