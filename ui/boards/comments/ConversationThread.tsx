// The e-mail conversation behind a Missive card: the newest message, the earlier ones on request,
// and a reply sent from here or left as a draft in Missive.
import { Paperclip } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Task, ThreadMessage } from "../../core/hub/records.ts";
import { getHub } from "../../core/hub/session.ts";
import { Button, classNames, Switch } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { useMinuteNow } from "../page/family.ts";
import { markTaskStale } from "../files/stale.ts";
import { messageAge, replyLine, senderOf, sentToName, splitThread } from "./model/thread.ts";
import { useThread } from "./queries.ts";
import { commentTexts } from "./texts.ts";

function Message({ message, lines, now }: { message: ThreadMessage; lines: 3 | 8; now: number }) {
  const [open, setOpen] = useState(false);
  const [cut, setCut] = useState(false);
  const [copied, setCopied] = useState(false);
  const body = useRef<HTMLParagraphElement>(null);
  useLayoutEffect(() => {
    const el = body.current;
    if (el && !open) setCut(el.scrollHeight > el.clientHeight + 1);
  }, [message.text, open]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(message.text);
      setCopied(true);
      window.setTimeout(() => setCopied(false), 1500);
    } catch {
      showToast("error", commentTexts.copyFailed);
    }
  };
  const count = message.attachments ?? 0;
  return (
    <article className="rounded-md bg-raised/60 px-2.5 py-2">
      <header className="flex items-center gap-1.5 text-[12px]">
        <span className="font-medium text-fg">{senderOf(message)}</span>
        {message.ours ? <span className="rounded bg-focus/15 px-1 text-[11px] text-focus">{commentTexts.yourTeam}</span> : null}
        {count > 0 ? (
          <span className="flex items-center gap-0.5 text-fg-3" title={commentTexts.attachmentsTitle(count)}>
            <Paperclip size={11} aria-hidden />
            {count}
          </span>
        ) : null}
        <span className="text-fg-3">{messageAge(message.at, now)}</span>
        <span className="flex-1" />
        <button type="button" className="text-[11.5px] text-fg-3 hover:text-fg" onClick={() => void copy()}>
          {copied ? commentTexts.copied : commentTexts.copy}
        </button>
      </header>
      <p
        ref={body}
        className={classNames("mt-1 whitespace-pre-wrap break-words text-[13px] text-fg-2", open ? "" : lines === 8 ? "line-clamp-[8]" : "line-clamp-3")}
      >
        {message.text.trim() === "" ? <span className="text-fg-3">{commentTexts.noText}</span> : message.text}
      </p>
      {cut || open ? (
        <button type="button" className="mt-0.5 text-[12px] text-focus" onClick={() => setOpen((o) => !o)}>
          {open ? commentTexts.showLess : commentTexts.showAll}
        </button>
      ) : null}
    </article>
  );
}

export function ConversationThread({ board, task }: { board: Board; task: Task }) {
  const enabled = board.provider === "missive";
  const thread = useThread(task, enabled);
  const now = useMinuteNow();
  const draft = useUiStore((s) => s.replyAsDraft);
  const [earlier, setEarlier] = useState(false);
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  if (!enabled || !thread.data) return null;
  const { messages, reply, reply_unavailable } = thread.data;
  const { newest, older } = splitThread(messages);

  const send = async () => {
    if (text.trim() === "" || sending) return;
    setSending(true);
    setFailure(null);
    try {
      const answer = await getHub().replyToConversation(String(task.connection_id), task.board_id, task.id, { text, send: !draft });
      showToast("success", answer.sent ? commentTexts.sentTo(sentToName(reply)) : commentTexts.draftSaved);
      setText("");
      void thread.refetch();
      void markTaskStale(task, ["tasks"]);
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setSending(false);
    }
  };

  const to = reply ? replyLine(reply) : null;
  return (
    <section aria-label={commentTexts.conversation} className="flex flex-col gap-2">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">{commentTexts.conversation}</h3>
      {older.length > 0 ? (
        <button type="button" className="self-start text-[12.5px] text-focus" onClick={() => setEarlier((e) => !e)}>
          {earlier ? commentTexts.hideEarlier : commentTexts.earlierMessages(older.length)}
        </button>
      ) : null}
      {earlier ? older.map((m, i) => <Message key={m.id ?? `o${i}`} message={m} lines={3} now={now} />) : null}
      {newest ? <Message message={newest} lines={8} now={now} /> : null}
      {reply && to ? (
        <div className="flex flex-col gap-1.5">
          <p className="truncate text-[12px] text-fg-3" title={to.title}>
            {to.line}
          </p>
          <textarea
            rows={4}
            aria-label={draft ? commentTexts.draftPlaceholder : commentTexts.replyPlaceholder}
            placeholder={draft ? commentTexts.draftPlaceholder : commentTexts.replyPlaceholder}
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
                e.preventDefault();
                void send();
              }
            }}
            className="w-full rounded-md border border-line bg-raised p-2 text-[13px] text-fg outline-none focus:border-focus"
          />
          {failure ? (
            <p role="alert" className="text-[12px] text-danger">
              {failure}
            </p>
          ) : null}
          <div className="flex items-center gap-2">
            <Switch checked={draft} onChange={(v) => useUiStore.getState().setReplyAsDraft(v)} label={commentTexts.leaveAsDraftLabel} />
            <span className="flex-1 text-[12px] text-fg-2">{commentTexts.leaveAsDraft}</span>
            <Button size="sm" variant="primary" loading={sending} disabled={text.trim() === ""} kbd={commentTexts.sendKey} onClick={() => void send()}>
              {draft ? commentTexts.saveDraft : commentTexts.sendReply}
            </Button>
          </div>
        </div>
      ) : reply_unavailable ? (
        <p className="text-[12.5px] text-fg-3">{reply_unavailable}</p>
      ) : null}
    </section>
  );
}
