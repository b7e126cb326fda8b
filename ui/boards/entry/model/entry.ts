// What the entry box makes of its text: the board and column the task goes to and the fields it
// keeps. The line is read again with the columns of the board it names until that board settles,
// so a column is always one of its own board's.
import type { Board, Column } from "../../../core/hub/records.ts";
import { boardKeyOf } from "../../../core/model/boards/keys.ts";
import { taskDatesFromParse, type EntryFields, type UnsupportedKind } from "./fields.ts";
import { parseQuickAdd, type QuickAddResult, type TokenKind } from "./parse.ts";
import type { NamedRef } from "./words.ts";

export interface EntryContext {
  boards: readonly Board[];
  defaultBoard: Board | null;
  /** Columns given by the caller (a column row's board), used while no other board is typed. */
  columns?: readonly Column[] | null;
  now: number;
  timezone: string;
  dayFirst: boolean;
  excluded?: readonly TokenKind[];
  forTimer?: boolean;
}

export interface EntryReading {
  parsed: QuickAddResult;
  board: Board | null;
  /** The board was typed, not the default. */
  typedBoard: boolean;
  columnId: string;
  fields: EntryFields;
  unsupported: UnsupportedKind[];
}

const refsCache = new WeakMap<readonly unknown[], NamedRef[]>();

function refsOf<T>(list: readonly T[], ref: (item: T) => string, name: (item: T) => string): NamedRef[] {
  const known = refsCache.get(list as readonly unknown[]);
  if (known) return known;
  const made = list.map((item) => ({ ref: ref(item), name: name(item) }));
  refsCache.set(list as readonly unknown[], made);
  return made;
}

const boardRefs = (boards: readonly Board[]) => refsOf(boards, boardKeyOf, (b) => b.name);
const columnRefs = (columns: readonly Column[]) =>
  refsOf(
    columns,
    (c) => c.id,
    (c) => c.name,
  );

/** Reads the entry's text for its board: parsed again with the typed board's columns until the board settles. */
export function readEntry(text: string, ctx: EntryContext): EntryReading {
  const options = { now: ctx.now, timezone: ctx.timezone, dayFirst: ctx.dayFirst, boards: boardRefs(ctx.boards) };
  const excluded = ctx.excluded ?? [];
  const byKey = (key: string | null) => (key ? (ctx.boards.find((b) => boardKeyOf(b) === key) ?? null) : null);
  let parsed = parseQuickAdd(text, { ...options, columns: ctx.columns ? columnRefs(ctx.columns) : undefined }, excluded);
  // Whose columns the last reading used: the caller's count as the default board's.
  let columnsOf: Board | null = ctx.columns ? ctx.defaultBoard : null;
  for (let round = 0; round < 4; round += 1) {
    const board = byKey(parsed.board_key) ?? ctx.defaultBoard;
    if (!board || (columnsOf && boardKeyOf(columnsOf) === boardKeyOf(board))) break;
    const columns = board === ctx.defaultBoard && ctx.columns ? ctx.columns : board.columns;
    parsed = parseQuickAdd(text, { ...options, columns: columnRefs(columns) }, excluded);
    columnsOf = board;
  }
  const typed = byKey(parsed.board_key);
  const board = typed ?? ctx.defaultBoard;
  const columns = board ? (board === ctx.defaultBoard && ctx.columns ? ctx.columns : board.columns) : [];
  const ownColumn =
    columnsOf && board && boardKeyOf(columnsOf) === boardKeyOf(board) && parsed.column_id !== null && columns.some((c) => c.id === parsed.column_id);
  if (!ownColumn && parsed.column_id !== null) parsed = { ...parsed, column_id: null };
  const columnId = parsed.column_id ?? columns.find((c) => c.kind === "todo")?.id ?? columns[0]?.id ?? "";
  const { fields, unsupported } = taskDatesFromParse(parsed, board, ctx.timezone, ctx.forTimer ?? false);
  return { parsed, board, typedBoard: typed !== null, columnId, fields, unsupported };
}
