// The entry box: one line typed as plain English, each recognised phrase underlined and shown as a
// chip that can be put back, board suggestions after "@" or "on", and a mark on what the board
// cannot keep. Every box that makes a task uses it. What it holds and tells is ./useEntryValue.ts;
// its mirror, chips and pickers are files beside it.
import { motion } from "framer-motion";
import { ExternalLink } from "lucide-react";
import { forwardRef, useCallback, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import type { Board, Column } from "../../core/hub/records.ts";
import { Chip, classNames, FieldError, useShake } from "../../core/kit/index.ts";
import { boardKeyOf } from "../../core/model/boards/keys.ts";
import { quickKeyAction } from "../../sessions/start/model/index.ts";
import { quickAddSuggestions } from "./model/suggest.ts";
import { entryTexts as T } from "./texts.ts";
import { mirrorParts } from "./EntryMirror.tsx";
import { BoardPicker, PeoplePicker } from "./EntryPickers.tsx";
import { TokenChips } from "./TokenChips.tsx";
import { useEntryValue, type TaskEntryValue } from "./useEntryValue.ts";

export type { TaskEntryValue };

export interface TaskEntryHandle {
  focus: () => void;
  clear: () => void;
  setText: (text: string) => void;
  submit: (how?: SubmitHow) => void;
  /** The entry as its field holds it at this moment (what a click or Enter acts on). */
  value: () => TaskEntryValue;
}

export interface SubmitHow {
  shift: boolean;
  alt: boolean;
  mod: boolean;
}

export interface TaskEntryProps {
  /** Keep the same list between renders: a new list reads the text again and reports a change. */
  boards: readonly Board[];
  defaultBoard: Board | null;
  onDefaultBoardChange?: (board: Board) => void;
  columns?: readonly Column[] | null;
  timezone: string;
  forTimer?: boolean;
  hideChips?: boolean;
  placeholder?: string;
  autoFocus?: boolean;
  /** Shown at the right end of the field (a shortcut hint). */
  hint?: ReactNode;
  className?: string;
  inputClassName?: string;
  /** Keys go here first; true means handled. `suggesting` says the board list is open. */
  onKeyDown?: (e: KeyboardEvent<HTMLInputElement>, state: { suggesting: boolean; value: TaskEntryValue }) => boolean;
  onChange?: (value: TaskEntryValue) => void;
  onSubmit?: (value: TaskEntryValue, how: SubmitHow) => void;
  onClose?: () => void;
  onOpenBoard?: (board: Board) => void;
  onFocusChange?: (focused: boolean) => void;
  /** The time now (tests); the clock otherwise. */
  now?: () => number;
}

const SUGGESTIONS_WIDTH = 232;

export const TaskEntry = forwardRef<TaskEntryHandle, TaskEntryProps>(function TaskEntry(props, ref) {
  const {
    boards,
    defaultBoard,
    onDefaultBoardChange,
    columns,
    timezone,
    forTimer = false,
    hideChips = false,
    placeholder,
    autoFocus,
    hint,
    className,
    inputClassName,
    onKeyDown,
    onChange,
    onSubmit,
    onClose,
    onOpenBoard,
    onFocusChange,
  } = props;
  const clock = props.now ?? Date.now;
  const [caret, setCaret] = useState(0);
  const [focused, setFocused] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [dismissedFor, setDismissedFor] = useState<string | null>(null);
  const [active, setActive] = useState(0);
  const [scroll, setScroll] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const { controls, shake } = useShake();

  const { text, excluded, picked, reading, current, change } = useEntryValue(input, { boards, defaultBoard, columns, timezone, forTimer, onChange, clock });

  const suggestions = useMemo(() => quickAddSuggestions(text, caret, boards), [text, caret, boards]);
  const onlyEqual = suggestions?.matches.length === 1 && suggestions.matches[0].name.trim().toLowerCase() === suggestions.query.trim().toLowerCase();
  const suggesting = focused && !!suggestions && suggestions.matches.length > 0 && dismissedFor !== text && !onlyEqual;
  // A new query starts its list at the top.
  const suggestionsKey = suggestions ? `${suggestions.from}:${suggestions.query}` : null;
  const [activeFor, setActiveFor] = useState(suggestionsKey);
  if (activeFor !== suggestionsKey) {
    setActiveFor(suggestionsKey);
    setActive(0);
  }

  const setText = useCallback(
    (next: string, at?: number) => {
      change(next === "" ? { text: next, excluded: [] } : { text: next });
      setError(null);
      const position = at ?? next.length;
      setCaret(position);
      requestAnimationFrame(() => {
        const el = input.current;
        if (el && document.activeElement === el) el.setSelectionRange(position, position);
      });
    },
    [change],
  );

  const submit = useCallback(
    (how: SubmitHow = { shift: false, alt: false, mod: false }) => {
      const now = current();
      if (now.parsed.title.trim() === "") {
        setError(T.needsTitle);
        shake();
        return;
      }
      onSubmit?.(now, how);
    },
    [onSubmit, shake, current],
  );

  useImperativeHandle(
    ref,
    () => ({
      focus: () => input.current?.focus(),
      clear: () => change({ text: "", excluded: [], picked: [] }),
      setText: (t: string) => setText(t),
      submit,
      value: current,
    }),
    [setText, submit, current, change],
  );

  const insertBoard = (board: Board) => {
    if (!suggestions) return;
    const name = board.name.trim();
    const next = `${text.slice(0, suggestions.from)}${name} ${text.slice(caret)}`;
    setText(next, suggestions.from + name.length + 1);
  };

  const keyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (onKeyDown?.(e, { suggesting, value: current() })) return;
    if (suggesting && suggestions) {
      const n = suggestions.matches.length;
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        e.preventDefault();
        setActive((i) => (i + (e.key === "ArrowDown" ? 1 : n - 1)) % n);
        return;
      }
      if ((e.key === "Enter" && !e.nativeEvent.isComposing) || (e.key === "Tab" && !e.shiftKey)) {
        e.preventDefault();
        insertBoard(suggestions.matches[Math.min(active, n - 1)]);
        return;
      }
      if (e.key === "Escape") {
        e.preventDefault();
        setDismissedFor(text);
        return;
      }
    }
    if (e.nativeEvent.isComposing) return;
    const action = quickKeyAction(e);
    if (action === "add" || action === "start") {
      e.preventDefault();
      submit({ shift: false, alt: false, mod: action === "start" });
      return;
    }
    if (action === "close") {
      e.preventDefault();
      if (text !== "") setText("");
      else onClose?.();
    }
  };

  const unsupported = new Set<string>(reading.unsupported);
  const tokens = reading.parsed.tokens;
  const suggestionLeft = (() => {
    const marker = mirror.current?.querySelector<HTMLElement>("[data-query-start]");
    const width = box.current?.clientWidth ?? 0;
    const left = (marker?.offsetLeft ?? 0) - scroll;
    return Math.max(0, Math.min(left, width - SUGGESTIONS_WIDTH));
  })();

  const marked = mirrorParts(text, tokens, unsupported, suggesting && suggestions ? suggestions.from : -1);

  const showBoardPicker = !hideChips && !!onDefaultBoardChange && boards.length > 1 && !reading.typedBoard && !!defaultBoard;

  return (
    <motion.div animate={controls} className={classNames("relative flex flex-col gap-2", className)}>
      <div ref={box} className="relative">
        <div
          ref={mirror}
          aria-hidden
          className={classNames(
            "pointer-events-none absolute inset-0 overflow-hidden whitespace-pre border border-transparent px-3 text-[13px] leading-9 text-transparent",
            inputClassName,
          )}
          style={{ textIndent: -scroll }}
        >
          {marked}
        </div>
        <input
          ref={input}
          value={text}
          autoFocus={autoFocus}
          placeholder={placeholder}
          aria-invalid={error ? true : undefined}
          aria-autocomplete="list"
          aria-expanded={suggesting}
          spellCheck={false}
          onChange={(e) => {
            setText(e.target.value, e.target.selectionStart ?? e.target.value.length);
            setDismissedFor(null);
          }}
          onSelect={(e) => setCaret((e.target as HTMLInputElement).selectionStart ?? 0)}
          onScroll={(e) => setScroll((e.target as HTMLInputElement).scrollLeft)}
          onKeyDown={keyDown}
          onFocus={() => {
            setFocused(true);
            onFocusChange?.(true);
          }}
          onBlur={() => {
            setFocused(false);
            onFocusChange?.(false);
          }}
          className={classNames(
            "relative h-9 w-full rounded-[10px] border bg-transparent px-3 text-[13px] text-fg placeholder:text-fg-3",
            error ? "border-danger" : "border-line focus:border-line-strong",
            hint ? "pr-16" : "",
            inputClassName,
          )}
        />
        {hint && <span className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-[11px] text-fg-3">{hint}</span>}
        {suggesting && suggestions && (
          <ul
            role="listbox"
            aria-label={T.boards}
            className="absolute top-full z-30 mt-1 overflow-hidden rounded-[10px] border border-line bg-raised py-1 shadow-lg"
            style={{ width: SUGGESTIONS_WIDTH, left: suggestionLeft }}
          >
            {suggestions.matches.map((board, i) => (
              <li
                key={boardKeyOf(board)}
                role="option"
                aria-selected={i === active}
                onMouseDown={(e) => {
                  e.preventDefault();
                  insertBoard(board);
                }}
                className={classNames("cursor-pointer truncate px-3 py-1.5 text-[12.5px]", i === active ? "bg-track text-fg" : "text-fg-2")}
              >
                {board.name}
              </li>
            ))}
          </ul>
        )}
      </div>
      {error && <FieldError>{error}</FieldError>}
      {!hideChips && (showBoardPicker || onOpenBoard || reading.board?.assignable || tokens.length > 0) && (
        <div className="flex flex-wrap items-center gap-1.5">
          {showBoardPicker && <BoardPicker boards={boards} board={defaultBoard!} onPick={onDefaultBoardChange!} />}
          {onOpenBoard && reading.board && (
            <Chip title={T.openBoardTitle(reading.board.name)} onClick={() => onOpenBoard(reading.board!)}>
              <ExternalLink size={12} aria-hidden />
              {T.openBoard}
            </Chip>
          )}
          {reading.board?.assignable && <PeoplePicker board={reading.board} picked={picked} onChange={(people) => change({ picked: people })} />}
          <TokenChips tokens={tokens} unsupported={unsupported} excluded={excluded} onExclude={(next) => change({ excluded: next })} />
        </div>
      )}
    </motion.div>
  );
});
