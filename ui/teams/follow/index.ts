// Followed columns: what arrives in a followed column joins the user's queue by itself (task boards
// at the end; inbox conversations waiting on a reply at the front).
export * from "./rules.ts";
export { followTexts } from "./texts.ts";
export {
  cancelLiningUp,
  checkReplies,
  followAfterQueueing,
  lineUpReplies,
  followColumn,
  followDeps,
  followOfColumn,
  followOpenColumns,
  hideLiningUp,
  markOut,
  processFollowedList,
  refollowColumn,
  setInboxOrder,
  unfollowColumn,
  watchFollowedLists,
  type FollowDeps,
  type LinedUp,
} from "./operations.ts";
export { useFollowedTasks } from "./hooks.ts";
export { ColumnFollowButton, FollowSection, LiningUpDialog, ListFollowButton, ListPathName, useHeldNote } from "./FollowViews.tsx";
