// What an entry holds (its text, the phrases put back, the people picked) and its value: the text read
// against its owner's boards and settings, told to the owner in the event that changes it.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { localeDayFirst } from "../../core/cache/time.ts";
import type { Board, Column, Person } from "../../core/hub/records.ts";
import { textNow } from "../../core/kit/index.ts";
import { boardKeyOf } from "../../core/model/boards/keys.ts";
import { readEntry, type EntryReading } from "./model/entry.ts";
import type { TokenKind } from "./model/parse.ts";

const dayFirst = localeDayFirst();

export interface TaskEntryValue extends EntryReading {
  text: string;
  /** The people picked, as the task's assignees. */
  assignees: (string | number)[];
}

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
  a.text === b.text &&
  a.excluded === b.excluded &&
  a.picked === b.picked &&
  a.boards === b.boards &&
  a.defaultBoard === b.defaultBoard &&
  a.columns === b.columns &&
  a.timezone === b.timezone &&
  a.forTimer === b.forTimer;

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

/** What the entry is read with, and whom its changes are told to. */
export interface EntryReadWith extends Settings {
  onChange?: (value: TaskEntryValue) => void;
  /** The time now. */
  clock: () => number;
}

export function useEntryValue(
  input: RefObject<HTMLInputElement | null>,
  { boards, defaultBoard, columns, timezone, forTimer, onChange, clock }: EntryReadWith,
) {
  const [text, setTextState] = useState("");
  const [excluded, setExcluded] = useState<TokenKind[]>([]);
  const [picked, setPicked] = useState<Person[]>([]);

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
  }, [input]);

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

  return { text, excluded, picked, reading, value, current, change };
}
