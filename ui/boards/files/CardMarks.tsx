// A card's marks for its talk: how many files it holds, and its comments with a dot while some are
// unread. They fill the card's chip slot.
import { MessageSquare, Paperclip } from "lucide-react";
import type { Board, Task } from "../../core/hub/records.ts";
import { classNames } from "../../core/kit/index.ts";
import { badgeCount } from "./model/files.ts";

export const cardMarkTexts = {
  files: (n: number) => (n === 1 ? "1 file" : `${n} files`),
  comments: (n: number, unread: boolean) => `${n === 1 ? "1 comment" : `${n} comments`}${unread ? ", new ones unread" : ""}`,
};

export function CardTalkMarks({ task }: { board: Board; task: Task }) {
  const files = task.attachment_count ?? task.attachments?.length ?? 0;
  const comments = task.comment_count ?? 0;
  const unread = !!task.comments_unread;
  if (files === 0 && comments === 0 && !unread) return null;
  return (
    <>
      {files > 0 ? (
        <span className="flex items-center gap-0.5 text-[11px] text-fg-3" title={cardMarkTexts.files(files)} aria-label={cardMarkTexts.files(files)}>
          <Paperclip size={11} aria-hidden />
          {badgeCount(files)}
        </span>
      ) : null}
      {comments > 0 || unread ? (
        <span
          className={classNames("flex items-center gap-0.5 text-[11px]", unread ? "text-focus" : "text-fg-3")}
          title={cardMarkTexts.comments(comments, unread)}
          aria-label={cardMarkTexts.comments(comments, unread)}
        >
          <MessageSquare size={11} aria-hidden />
          {badgeCount(comments)}
          {unread ? <span className="h-1.5 w-1.5 rounded-full bg-focus" aria-hidden /> : null}
        </span>
      ) : null}
    </>
  );
}
