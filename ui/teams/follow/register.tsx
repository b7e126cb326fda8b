// What followed columns plug into: the queue's links (out marks, following after queueing, the
// window's follow rows and held note), the board's follow buttons, and in the main window the
// polling and the lining-up dialog.
import type { Board } from "../../frame/hub/records.ts";
import { queryClient } from "../../frame/cache/queryClient.ts";
import { queryKeys } from "../../frame/cache/queryKeys.ts";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { useUiStore } from "../../frame/stores/uiStore.ts";
import { registerBoardSlot } from "../../boards/index.ts";
import { setQueueLinks } from "../queue/index.ts";
import { useFollowedTasks } from "./hooks.ts";
import { followAfterQueueing, followOpenColumns, lineUpReplies, markOut } from "./operations.ts";
import { ColumnFollowButton, FollowSection, LiningUpDialog, ListFollowButton, useHeldNote } from "./FollowViews.tsx";

setQueueLinks({
  markOut: (card) => markOut([card]),
  unmarkOut: (card) => markOut([card], true),
  following: () => useUiStore.getState().queueFollows.length > 0,
  followOpenColumns: (boardKey) => {
    const board = queryClient.getQueryData<Board[]>(queryKeys.boards)?.find((b) => `${b.connection_id}:${b.id}` === boardKey);
    if (board) followOpenColumns(board);
  },
  followAfterQueueing: (board, columnId, firstTaskId) => void followAfterQueueing(board, columnId, firstTaskId),
  FollowSection,
  useHeldNote,
  checkReplies: (board, tasks) => lineUpReplies(board, tasks, false),
});

registerBoardSlot("columnHeader", ColumnFollowButton);
registerBoardSlot("listHeader", ListFollowButton);

/** Main window, signed in: the followed boards' polling and the lining-up dialog. */
function FollowMounts() {
  useFollowedTasks();
  return <LiningUpDialog />;
}

registerAppMount("signedIn", FollowMounts);
