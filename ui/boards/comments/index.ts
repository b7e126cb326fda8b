// Comments on tasks, their notices, and Missive conversations.
export * from "./model/comments.ts";
export * from "./model/thread.ts";
export { Comments, commentPlaceholder } from "./Comments.tsx";
export { CommentBox } from "./CommentBox.tsx";
export { ConversationThread } from "./ConversationThread.tsx";
export { handleTaskNotice, openTaskFromNotice, installNoticeFocus, noticeDeps, useCommentFocus } from "./notices.ts";
export { commentsKey, threadKey, mentionableKey } from "./queries.ts";
