// Writing a comment: the text area grows with its text, "@" opens a list of people to mention, and
// picked names show highlighted; Cmd or Ctrl+Enter sends.
import { forwardRef, useImperativeHandle, useMemo, useRef, useState, type ReactNode } from "react";
import type { Person } from "../../core/hub/records.ts";
import { Button, classNames } from "../../core/kit/index.ts";
import { insertMention, linkMentions, mentionMatches, mentionQueryAt } from "./model/comments.ts";
import { commentTexts } from "./texts.ts";

type Picked = { id: string | number; name: string };

export type CommentBoxHandle = { focus: () => void };

export type CommentBoxProps = {
  people: readonly Person[];
  placeholder: string;
  initial?: { text: string; picked: Picked[] };
  submitLabel: string;
  /** Answers whether the comment went; the box is emptied only then. */
  onSubmit: (body: string) => Promise<boolean>;
  onCancel?: () => void;
  autoFocus?: boolean;
};

/** The text with the picked people's "@Name" marked, drawn behind the (transparent) text area. */
function highlighted(text: string, picked: readonly Picked[]): ReactNode[] {
  const names = picked
    .map((p) => p.name)
    .filter((n) => n.trim() !== "")
    .sort((a, b) => b.length - a.length);
  if (names.length === 0) return [text];
  const pattern = new RegExp(`(@(?:${names.map((n) => n.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join("|")}))(?![\\p{L}\\p{N}_])`, "gu");
  return text.split(pattern).map((piece, i) =>
    i % 2 === 1 ? (
      <mark key={i} className="rounded bg-focus/25 text-transparent">
        {piece}
      </mark>
    ) : (
      <span key={i}>{piece}</span>
    ),
  );
}

export const CommentBox = forwardRef<CommentBoxHandle, CommentBoxProps>(function CommentBox(
  { people, placeholder, initial, submitLabel, onSubmit, onCancel, autoFocus },
  ref,
) {
  const [text, setText] = useState(initial?.text ?? "");
  const [picked, setPicked] = useState<Picked[]>(initial?.picked ?? []);
  const [caret, setCaret] = useState(0);
  const [dismissedAt, setDismissedAt] = useState<number | null>(null);
  const [active, setActive] = useState(0);
  const [sending, setSending] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => ({ focus: () => area.current?.focus() }));

  const query = mentionQueryAt(text, caret);
  const typed = query?.query;
  const matches = useMemo(() => (typed !== undefined && people.length > 0 ? mentionMatches(people, typed) : []), [people, typed]);
  const listOpen = !!query && matches.length > 0 && dismissedAt !== query.start;

  const pick = (person: Person) => {
    if (!query) return;
    const next = insertMention(text, query, caret, person);
    setText(next.text);
    setPicked((list) => (list.some((p) => String(p.id) === String(person.id)) ? list : [...list, { id: person.id, name: person.name }]));
    setActive(0);
    requestAnimationFrame(() => {
      area.current?.setSelectionRange(next.caret, next.caret);
      setCaret(next.caret);
    });
  };

  const submit = async () => {
    if (text.trim() === "" || sending) return;
    setSending(true);
    const ok = await onSubmit(linkMentions(text, picked));
    setSending(false);
    if (ok) {
      setText("");
      setPicked([]);
    }
  };

  const grow = (el: HTMLTextAreaElement | null) => {
    if (!el) return;
    el.style.height = "64px";
    el.style.height = `${Math.min(220, Math.max(64, el.scrollHeight))}px`;
  };

  const shared = "w-full whitespace-pre-wrap break-words px-2.5 py-2 text-[13px] leading-[1.45]";
  return (
    <div className="flex flex-col gap-1.5">
      <div className="relative rounded-md border border-line bg-raised focus-within:border-focus">
        <div aria-hidden className={classNames(shared, "pointer-events-none absolute inset-0 overflow-hidden text-transparent")}>
          {highlighted(text, picked)}
        </div>
        <textarea
          ref={(el) => {
            area.current = el;
            grow(el);
          }}
          autoFocus={autoFocus}
          aria-label={placeholder}
          placeholder={placeholder}
          value={text}
          rows={2}
          spellCheck
          className={classNames(shared, "relative block resize-none bg-transparent text-fg outline-none")}
          style={{ minHeight: 64, maxHeight: 220 }}
          onChange={(e) => {
            setText(e.target.value);
            setCaret(e.target.selectionStart ?? e.target.value.length);
            grow(e.target);
          }}
          onSelect={(e) => setCaret((e.target as HTMLTextAreaElement).selectionStart ?? 0)}
          onKeyDown={(e) => {
            if (listOpen) {
              if (e.key === "ArrowDown" || e.key === "ArrowUp") {
                e.preventDefault();
                setActive((i) => (i + (e.key === "ArrowDown" ? 1 : matches.length - 1)) % matches.length);
                return;
              }
              if ((e.key === "Enter" && !e.metaKey && !e.ctrlKey) || e.key === "Tab") {
                e.preventDefault();
                pick(matches[Math.min(active, matches.length - 1)]!);
                return;
              }
              if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                setDismissedAt(query!.start);
                return;
              }
            }
            if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
              e.preventDefault();
              void submit();
            } else if (e.key === "Escape" && onCancel) {
              e.preventDefault();
              e.stopPropagation();
              onCancel();
            }
          }}
        />
        {listOpen ? (
          <ul
            role="listbox"
            aria-label={commentTexts.mentionList}
            className="absolute left-2 top-full z-20 mt-1 w-60 overflow-hidden rounded-lg border border-line bg-surface py-1 shadow-xl"
          >
            {matches.map((person, i) => (
              <li
                key={String(person.id)}
                role="option"
                aria-selected={i === active}
                className={classNames("cursor-pointer px-3 py-1.5 text-[13px]", i === active ? "bg-raised text-fg" : "text-fg-2")}
                onMouseDown={(e) => {
                  e.preventDefault();
                  pick(person);
                }}
              >
                {person.name}
              </li>
            ))}
          </ul>
        ) : null}
      </div>
      <div className="flex items-center justify-end gap-2">
        {onCancel ? (
          <Button size="sm" variant="ghost" onClick={onCancel}>
            {commentTexts.cancel}
          </Button>
        ) : null}
        <Button size="sm" variant="primary" loading={sending} disabled={text.trim() === ""} kbd={commentTexts.sendKey} onClick={() => void submit()}>
          {submitLabel}
        </Button>
      </div>
    </div>
  );
});
