// What followed columns give the queue in every window that works it, the quick entry panel included:
// out marks, whether anything is followed, following after queueing and the reply check. The
// window's follow rows and held note: ./register.tsx.
import type { Board } from "../../core/hub/records.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { queueLinks } from "../queue/links.ts";
import { followAfterQueueing, followOpenColumns, lineUpReplies, markOut } from "./operations.ts";

queueLinks.set({
  markOut: (card) => markOut([card]),
  unmarkOut: (card) => markOut([card], true),
  following: () => useUiStore.getState().queueFollows.length > 0,
  followOpenColumns: (boardKey) => {
    const board = queryClient.getQueryData<Board[]>(queryKeys.boards)?.find((b) => `${b.connection_id}:${b.id}` === boardKey);
    if (board) followOpenColumns(board);
  },
  followAfterQueueing: (board, columnId, firstTaskId) => void followAfterQueueing(board, columnId, firstTaskId),
  checkReplies: (board, tasks) => lineUpReplies(board, tasks, false),
});
