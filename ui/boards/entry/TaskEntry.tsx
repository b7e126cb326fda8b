// The entry box: one line typed as plain English, each recognised phrase underlined and shown as a
// chip that can be put back, board suggestions after "@" or "on", and a mark on what the board
// cannot keep. Every box that makes a task uses it.
import { useQuery } from "@tanstack/react-query";
import { motion } from "framer-motion";
import {
  AtSign, CalendarClock, Clock, ExternalLink, Flag, Hash, LayoutGrid, Columns3, Timer, UserPlus, X,
} from "lucide-react";
import {
  forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type ReactNode,
} from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { localeDayFirst } from "../../core/cache/time.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Column, Person } from "../../core/hub/records.ts";
import { Chip, classNames, FieldError, textNow, useDismiss, useShake } from "../../core/kit/index.ts";
import { boardKeyOf } from "../../core/model/boards/keys.ts";
import { readEntry, type EntryReading } from "./model/entry.ts";
import type { TokenKind } from "./model/parse.ts";
import { quickKeyAction } from "../../sessions/start/model/index.ts";
import { quickAddSuggestions } from "./model/suggest.ts";
import { entryTexts as T, tokenTitles } from "./texts.ts";

export interface TaskEntryValue extends EntryReading {
  text: string;
  /** The people picked, as the task's assignees. */
  assignees: (string | number)[];
}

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

const dayFirst = localeDayFirst();

const tokenIcons: Record<TokenKind, typeof Clock> = {
  start: CalendarClock,
  due: Flag,
  duration: Clock,
  label: Hash,
  board: LayoutGrid,
  column: Columns3,
  mode: Timer,
};

const SUGGESTIONS_WIDTH = 232;

/** What the user changes in an entry. */
interface Held {
  text: string;
  excluded: TokenKind[];
  picked: Person[];
}

/** What the entry is read with, from its owner. */
interface Settings {
  boards: readonly Board[];
  defaultBoard: Board | null;
  columns: readonly Column[] | null | undefined;
  timezone: string;
  forTimer: boolean;
}

/** What a value told to the owner was read from. */
type Told = Held & Settings;

const sameTold = (a: Told, b: Told) =>
  a.text === b.text && a.excluded === b.excluded && a.picked === b.picked && a.boards === b.boards &&
  a.defaultBoard === b.defaultBoard && a.columns === b.columns && a.timezone === b.timezone && a.forTimer === b.forTimer;

/** An entry's value: its reading of the text, with the people picked when its board takes them. */
function entryValue(reading: EntryReading, text: string, picked: readonly Person[]): TaskEntryValue {
  const people = reading.board?.assignable ? picked.map((p) => p.id) : [];
  return {
    ...reading,
    text,
    assignees: people,
    fields: reading.board?.assignable && picked.length > 0 ? { ...reading.fields, assignees: people } : reading.fields,
  };
}

export const TaskEntry = forwardRef<TaskEntryHandle, TaskEntryProps>(function TaskEntry(props, ref) {
  const {
    boards, defaultBoard, onDefaultBoardChange, columns, timezone, forTimer = false, hideChips = false, placeholder, autoFocus,
    hint, className, inputClassName, onKeyDown, onChange, onSubmit, onClose, onOpenBoard, onFocusChange,
  } = props;
  const clock = props.now ?? Date.now;
  const [text, setTextState] = useState("");
  const [excluded, setExcluded] = useState<TokenKind[]>([]);
  const [caret, setCaret] = useState(0);
  const [focused, setFocused] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [dismissedFor, setDismissedFor] = useState<string | null>(null);
  const [active, setActive] = useState(0);
  const [picked, setPicked] = useState<Person[]>([]);
  const [scroll, setScroll] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const { controls, shake } = useShake();

  const reading = useMemo(
    () => readEntry(text, { boards, defaultBoard, columns, now: clock(), timezone, dayFirst, excluded, forTimer }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [text, boards, defaultBoard, columns, timezone, excluded, forTimer],
  );
  const boardKey = reading.board ? boardKeyOf(reading.board) : null;
  // People belong to one board: picking another board drops them, in the same render (an effect
  // would draw the old people once more and leave one more render for later).
  const [pickedFor, setPickedFor] = useState(boardKey);
  if (pickedFor !== boardKey) {
    setPickedFor(boardKey);
    if (picked.length > 0) setPicked([]);
  }

  const value = useMemo<TaskEntryValue>(() => entryValue(reading, text, picked), [reading, text, picked]);
  const valueRef = useRef(value);
  valueRef.current = value;

  // What the entry holds as its events change it, ahead of the render they ask for.
  const held = useRef<Held>({ text, excluded, picked });
  held.current = { text, excluded, picked };
  /** The value of `next` as this render's boards and settings read it. */
  const valueOf = useRef<(next: Held) => TaskEntryValue>(() => value);
  valueOf.current = (next) => {
    const read = readEntry(next.text, { boards, defaultBoard, columns, now: clock(), timezone, dayFirst, excluded: next.excluded, forTimer });
    const sameBoard = (read.board ? boardKeyOf(read.board) : null) === boardKey;
    return entryValue(read, next.text, sameBoard ? next.picked : []);
  };
  /** The entry as its field holds it at this moment, which a render on its way may not have read yet. */
  const current = useCallback((): TaskEntryValue => {
    const drawn = valueRef.current;
    const typed = textNow(input.current, drawn.text);
    return typed === drawn.text ? drawn : valueOf.current({ ...held.current, text: typed });
  }, []);

  // A change is told in the event that makes it, so the owner's own state changes in the same render:
  // told from an effect, every keystroke would leave a second render for later, and keys coming
  // faster than the page draws would stack those up until React takes them for an endless loop.
  // The effect tells only what no event told (new boards, a new default board, the first value).
  const settings: Settings = { boards, defaultBoard, columns, timezone, forTimer };
  const settingsNow = useRef(settings);
  settingsNow.current = settings;
  const onChangeNow = useRef(onChange);
  onChangeNow.current = onChange;
  const told = useRef<Told | null>(null);
  useEffect(() => {
    const now: Told = { text, excluded, picked, ...settings };
    if (told.current && sameTold(told.current, now)) return;
    told.current = now;
    onChange?.(value);
  }, [value]); // eslint-disable-line react-hooks/exhaustive-deps
  const change = useCallback((patch: Partial<Held>) => {
    const next = { ...held.current, ...patch };
    held.current = next;
    if (patch.text !== undefined) setTextState(patch.text);
    if (patch.excluded !== undefined) setExcluded(patch.excluded);
    if (patch.picked !== undefined) setPicked(patch.picked);
    told.current = { ...next, ...settingsNow.current };
    onChangeNow.current?.(valueOf.current(next));
  }, []);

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

  const setText = useCallback((next: string, at?: number) => {
    change(next === "" ? { text: next, excluded: [] } : { text: next });
    setError(null);
    const position = at ?? next.length;
    setCaret(position);
    requestAnimationFrame(() => {
      const el = input.current;
      if (el && document.activeElement === el) el.setSelectionRange(position, position);
    });
  }, [change]);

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

  const mirrorParts: ReactNode[] = [];
  let p = 0;
  const marks = [...tokens].sort((a, b) => a.start - b.start);
  const queryAt = suggesting && suggestions ? suggestions.from : -1;
  const pushText = (from: number, to: number) => {
    if (queryAt >= from && queryAt < to) {
      mirrorParts.push(text.slice(from, queryAt), <span key={`q${queryAt}`} data-query-start="" />, text.slice(queryAt, to));
    } else mirrorParts.push(text.slice(from, to));
  };
  for (const t of marks) {
    if (t.start < p) continue;
    pushText(p, t.start);
    const muted = unsupported.has(t.kind);
    const tint = muted ? "var(--vt-text-3)" : "var(--vt-focus)";
    mirrorParts.push(
      <mark
        key={`m${t.start}`}
        data-kind={t.kind}
        className="rounded-[3px] text-transparent"
        style={{ background: `color-mix(in srgb, ${tint} 22%, transparent)`, boxShadow: `0 0 0 2px color-mix(in srgb, ${tint} 22%, transparent)` }}
      >
        {text.slice(t.start, t.end)}
      </mark>,
    );
    p = t.end;
  }
  if (p <= text.length) pushText(p, text.length);
  if (queryAt === text.length && !mirrorParts.some((x) => typeof x === "object")) mirrorParts.push(<span key="qend" data-query-start="" />);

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
          {mirrorParts}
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
          {tokens.map((t) => {
            const Icon = tokenIcons[t.kind];
            const muted = unsupported.has(t.kind);
            return (
              <span
                key={`${t.kind}${t.start}`}
                data-token={t.kind}
                title={muted ? T.cannotStore : tokenTitles[t.kind]}
                className={classNames(
                  "inline-flex h-7 items-center gap-1.5 rounded-full bg-raised pl-2.5 pr-1 text-[12.5px]",
                  muted ? "text-fg-3 line-through" : "text-fg-2",
                )}
              >
                <Icon size={12} aria-hidden />
                {t.label}
                <button
                  type="button"
                  aria-label={T.remove(t.label)}
                  title={T.putBack}
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => {
                    if (!excluded.includes(t.kind)) change({ excluded: [...excluded, t.kind] });
                  }}
                  className="grid h-5 w-5 place-items-center rounded-full text-fg-3 hover:bg-track hover:text-fg"
                >
                  <X size={11} aria-hidden />
                </button>
              </span>
            );
          })}
        </div>
      )}
    </motion.div>
  );
});

function usePopover() {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useDismiss(open, () => setOpen(false), [root]);
  return { open, setOpen, root };
}

function BoardPicker({ boards, board, onPick }: { boards: readonly Board[]; board: Board; onPick: (board: Board) => void }) {
  const { open, setOpen, root } = usePopover();
  return (
    <div ref={root} className="relative">
      <Chip title={T.defaultBoardTitle} onClick={() => setOpen(!open)} aria-haspopup="listbox" aria-expanded={open}>
        <AtSign size={12} aria-hidden />
        {board.name}
      </Chip>
      {open && (
        <ul role="listbox" aria-label={T.boards} className="absolute left-0 top-full z-30 mt-1 max-h-64 w-[232px] overflow-auto rounded-[10px] border border-line bg-raised py-1 shadow-lg">
          {boards.map((b) => (
            <li key={boardKeyOf(b)} role="option" aria-selected={boardKeyOf(b) === boardKeyOf(board)}>
              <button
                type="button"
                onClick={() => {
                  onPick(b);
                  setOpen(false);
                }}
                className="w-full truncate px-3 py-1.5 text-left text-[12.5px] text-fg-2 hover:bg-track hover:text-fg"
              >
                {b.name}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function PeoplePicker({ board, picked, onChange }: { board: Board; picked: Person[]; onChange: (people: Person[]) => void }) {
  const { open, setOpen, root } = usePopover();
  const people = useQuery({
    queryKey: queryKeys.boardPeople(board.connection_id, board.id),
    queryFn: () => getHub().boardPeople(String(board.connection_id), board.id),
    enabled: open,
    staleTime: 10 * 60_000,
    retry: false,
  });
  const pickedIds = new Set(picked.map((p) => String(p.id)));
  return (
    <div ref={root} className="relative flex items-center gap-1.5">
      {picked.map((person) => (
        <span key={person.id} className="inline-flex h-7 items-center gap-1 rounded-full bg-raised pl-2.5 pr-1 text-[12.5px] text-fg-2">
          {person.name}
          <button
            type="button"
            aria-label={T.unassign(person.name)}
            title={T.unassign(person.name)}
            onClick={() => onChange(picked.filter((p) => p.id !== person.id))}
            className="grid h-5 w-5 place-items-center rounded-full text-fg-3 hover:bg-track hover:text-fg"
          >
            <X size={11} aria-hidden />
          </button>
        </span>
      ))}
      <Chip title={T.assignTitle} onClick={() => setOpen(!open)} aria-expanded={open}>
        <UserPlus size={12} aria-hidden />
        {picked.length > 0 ? T.add : T.assign}
      </Chip>
      {open && (
        <div className="absolute left-0 top-full z-30 mt-1 w-[232px] rounded-[10px] border border-line bg-raised py-1 shadow-lg">
          {people.isPending ? (
            <p className="px-3 py-1.5 text-[12.5px] text-fg-3">{T.looking}</p>
          ) : people.isError ? (
            <p className="px-3 py-1.5 text-[12.5px] text-danger">{T.peopleFailed}</p>
          ) : (people.data ?? []).length === 0 ? (
            <p className="px-3 py-1.5 text-[12.5px] text-fg-3">{T.nobody}</p>
          ) : (
            (people.data ?? []).map((person) => (
              <button
                key={person.id}
                type="button"
                disabled={pickedIds.has(String(person.id))}
                onClick={() => {
                  onChange([...picked, person]);
                  setOpen(false);
                }}
                className="block w-full truncate px-3 py-1.5 text-left text-[12.5px] text-fg-2 hover:bg-track hover:text-fg disabled:opacity-40"
              >
                {person.me ? T.you(person.name) : person.name}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}
