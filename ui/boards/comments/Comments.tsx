// A task's comments in the tray: the last six (all on request), each with its author, age and
// mentions and links; the user's own can be edited and deleted; a box to write a new one.
import { Pencil, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { openExternal } from "../../core/bridge/index.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Comment, Task } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, classNames } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useMinuteNow } from "../page/family.ts";
import { markTaskStale } from "../files/stale.ts";
import { CommentBox, type CommentBoxHandle } from "./CommentBox.tsx";
import { commentForEdit, commentParts, earlierCount, shownComments } from "./model/comments.ts";
import { formatAge } from "../../core/cache/time.ts";
import { useCommentFocus } from "./notices.ts";
import { commentsKey, useComments, useMentionable } from "./queries.ts";
import { commentTexts } from "./texts.ts";

const fullDate = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
};

export function commentPlaceholder(board: Pick<Board, "mentions" | "provider">): string {
  if (board.mentions) return commentTexts.placeholderMentions;
  if (board.provider === "clickup") return commentTexts.placeholderClickUp;
  return commentTexts.placeholder;
}

function Body({ comment }: { comment: Comment }) {
  return (
    <p className="whitespace-pre-wrap break-words text-[13px] leading-relaxed text-fg-2">
      {commentParts(comment.body, comment.mentions).map((part, i) =>
        part.kind === "text" ? (
          <span key={i}>{part.text}</span>
        ) : part.kind === "mention" ? (
          <span key={i} className="font-medium text-focus">
            @{part.name}
          </span>
        ) : (
          <a
            key={i}
            href={part.url}
            className="text-focus underline underline-offset-2"
            onClick={(e) => {
              if (e.nativeEvent.defaultPrevented) return;
              e.preventDefault();
              void openExternal(part.url).catch(() => undefined);
            }}
          >
            {part.url}
          </a>
        ),
      )}
    </p>
  );
}

export function Comments({ board, task }: { board: Board; task: Task }) {
  const enabled = !!board.comments;
  const comments = useComments(task, enabled);
  const people = useMentionable(board).data ?? [];
  const now = useMinuteNow();
  const [showAll, setShowAll] = useState(false);
  const [editing, setEditing] = useState<string | null>(null);
  const section = useRef<HTMLElement>(null);
  const box = useRef<CommentBoxHandle>(null);
  const focusTarget = useCommentFocus((s) => s.target);
  const key = commentsKey(task.connection_id, task.board_id, task.id);

  // Opened from a notice: once the comments are in, show all of them and bring the box into view.
  useEffect(() => {
    if (!focusTarget || !comments.data) return;
    if (
      String(focusTarget.connection_id) !== String(task.connection_id) ||
      focusTarget.board_id !== task.board_id ||
      String(focusTarget.task_id) !== String(task.id)
    )
      return;
    useCommentFocus.getState().set(null);
    setShowAll(true);
    requestAnimationFrame(() => {
      section.current?.scrollIntoView({ behavior: "smooth", block: "start" });
      box.current?.focus();
    });
  }, [focusTarget, comments.data, task.connection_id, task.board_id, task.id]);

  if (!enabled) return null;
  const list = comments.data ?? [];
  const hidden = earlierCount(list.length, showAll);
  const shown = list.slice(hidden);
  const afterChange = () => {
    void queryClient.invalidateQueries({ queryKey: key });
    void markTaskStale(task, ["tasks"]);
  };

  const add = async (body: string) => {
    try {
      const made = await getHub().addComment(String(task.connection_id), task.board_id, task.id, body);
      queryClient.setQueryData<Comment[]>(key, (old) => [...(old ?? []), made]);
      afterChange();
      return true;
    } catch (error) {
      useUiStore.getState().toast("error", commentTexts.notSent(errorText(error)));
      return false;
    }
  };
  const save = async (comment: Comment, body: string) => {
    try {
      const saved = await getHub().editComment(String(task.connection_id), task.board_id, task.id, comment.id, body);
      queryClient.setQueryData<Comment[]>(key, (old) =>
        (old ?? []).map((c) => (c.id === comment.id ? { ...c, ...saved, created_at: saved.created_at ?? c.created_at } : c)),
      );
      setEditing(null);
      afterChange();
      return true;
    } catch (error) {
      useUiStore.getState().toast("error", commentTexts.notSaved(errorText(error)));
      return false;
    }
  };
  const remove = (comment: Comment) =>
    useUiStore.getState().ask({
      title: commentTexts.deleteTitle,
      body: commentTexts.deleteBody,
      confirmLabel: commentTexts.delete,
      danger: true,
      onConfirm: async () => {
        try {
          await getHub().deleteComment(String(task.connection_id), task.board_id, task.id, comment.id);
          queryClient.setQueryData<Comment[]>(key, (old) => (old ?? []).filter((c) => c.id !== comment.id));
          afterChange();
        } catch (error) {
          useUiStore.getState().toast("error", commentTexts.notDeleted(errorText(error)));
        }
      },
    });

  return (
    <section ref={section} aria-label={commentTexts.comments} className="flex scroll-mt-4 flex-col gap-2">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">{commentTexts.comments}</h3>
      {comments.isError && !comments.data ? (
        <div className="flex items-center gap-2 text-[12.5px] text-danger">
          <span>
            {commentTexts.couldNotLoad} {errorText(comments.error)}
          </span>
          <Button size="sm" variant="ghost" onClick={() => void comments.refetch()}>
            {commentTexts.retry}
          </Button>
        </div>
      ) : !comments.data ? (
        <div className="h-10 animate-pulse rounded bg-raised" />
      ) : list.length === 0 ? (
        <p className="text-[13px] text-fg-3">{commentTexts.none}</p>
      ) : (
        <>
          {hidden > 0 ? (
            <button type="button" className="self-start text-[12.5px] text-focus" onClick={() => setShowAll(true)}>
              {commentTexts.earlier(hidden)}
            </button>
          ) : null}
          <ul className="flex flex-col gap-1.5">
            {shown.map((comment) => (
              <li key={comment.id} className={classNames("group rounded-md px-2.5 py-2", comment.mine ? "bg-focus/10" : "bg-raised/60")}>
                <div className="flex items-center gap-1.5 text-[12px]">
                  <span className={classNames("font-medium", comment.author ? "text-fg" : "text-fg-3")}>{comment.author_name}</span>
                  <span className="text-fg-3" title={fullDate(comment.created_at)}>
                    {formatAge(comment.created_at, now) ?? ""}
                  </span>
                  {comment.edited_at ? (
                    <span className="text-fg-3" title={commentTexts.editedAt(fullDate(comment.edited_at))}>
                      {commentTexts.edited}
                    </span>
                  ) : null}
                  <span className="flex-1" />
                  {comment.can_edit && editing !== comment.id ? (
                    <button
                      type="button"
                      aria-label={commentTexts.edit}
                      title={commentTexts.edit}
                      className="rounded p-0.5 text-fg-3 opacity-0 hover:text-fg focus:opacity-100 group-hover:opacity-100"
                      onClick={() => setEditing(comment.id)}
                    >
                      <Pencil size={12} aria-hidden />
                    </button>
                  ) : null}
                  {comment.can_delete ? (
                    <button
                      type="button"
                      aria-label={commentTexts.delete}
                      title={commentTexts.delete}
                      className="rounded p-0.5 text-fg-3 opacity-0 hover:text-danger focus:opacity-100 group-hover:opacity-100"
                      onClick={() => remove(comment)}
                    >
                      <Trash2 size={12} aria-hidden />
                    </button>
                  ) : null}
                </div>
                {editing === comment.id ? (
                  <div className="mt-1.5">
                    <CommentBox
                      people={people}
                      placeholder={commentPlaceholder(board)}
                      initial={commentForEdit(comment)}
                      submitLabel={commentTexts.save}
                      onSubmit={(body) => save(comment, body)}
                      onCancel={() => setEditing(null)}
                      autoFocus
                    />
                  </div>
                ) : (
                  <Body comment={comment} />
                )}
              </li>
            ))}
          </ul>
        </>
      )}
      <CommentBox ref={box} people={people} placeholder={commentPlaceholder(board)} submitLabel={commentTexts.send} onSubmit={add} />
    </section>
  );
}

export { shownComments };
