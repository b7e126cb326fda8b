// Status columns: kinds, colours, and the columns rules look for on a board.
import type { Board, Column, ColumnKind, Task } from "../../hub/records.ts";
import { boardKeyOf } from "./keys.ts";

/** Kinds a user picks, with their labels, in this order; "other" is edited as doing. */
export const columnKinds: readonly { kind: Exclude<ColumnKind, "other">; label: string }[] = [
  { kind: "todo", label: "To do" },
  { kind: "doing", label: "Doing" },
  { kind: "done", label: "Done" },
];

export const kindColours: Record<ColumnKind, string> = {
  todo: "var(--vt-text-3)",
  doing: "var(--vt-focus)",
  done: "var(--vt-flow)",
  other: "var(--vt-border-strong)",
};

export function columnColor(column: Pick<Column, "kind" | "color">): string {
  return column.color ?? kindColours[column.kind] ?? kindColours.other;
}

type WithColumns = Pick<Board, "columns">;

export function columnById(board: WithColumns, columnId: string | null | undefined): Column | undefined {
  return board.columns.find((c) => c.id === columnId);
}

export function kindOf(board: WithColumns, columnId: string | null | undefined): ColumnKind | null {
  return columnById(board, columnId)?.kind ?? null;
}

export function isDoneColumn(board: WithColumns, columnId: string | null | undefined): boolean {
  return kindOf(board, columnId) === "done";
}

export function firstTodoColumn(board: WithColumns): string {
  return board.columns.find((c) => c.kind === "todo")?.id ?? board.columns[0]?.id ?? "";
}

export function firstDoneColumn(board: WithColumns): string | null {
  return board.columns.find((c) => c.kind === "done")?.id ?? null;
}

export function firstDoingColumn(board: WithColumns): string | null {
  return board.columns.find((c) => c.kind === "doing")?.id ?? null;
}

/**
 * Where a timer start moves a card: a card in a to-do column goes to the board's start column (a
 * column of kind doing or other), or to the first doing column when the board names none (or one it
 * no longer has); "none" leaves it, as does a board without a doing column, a card in any other
 * column, and a user who switched moving off. Null when the card stays.
 */
export function startMoveTarget(board: Pick<Board, "columns" | "start_column">, task: Pick<Task, "column_id">, moveToDoing: boolean): string | null {
  if (!moveToDoing || kindOf(board, task.column_id) !== "todo") return null;
  const chosen = board.start_column;
  if (chosen === "none") return null;
  const named = columnById(board, chosen);
  if (named && (named.kind === "doing" || named.kind === "other")) return named.id;
  return firstDoingColumn(board);
}

/** The columns of kind doing or other, in board order. */
export function workingColumns(board: { columns: readonly Column[] }): Column[] {
  return board.columns.filter((c) => c.kind === "doing" || c.kind === "other");
}

export function cardsPerColumn(tasks: readonly Pick<Task, "column_id">[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const task of tasks) counts.set(task.column_id, (counts.get(task.column_id) ?? 0) + 1);
  return counts;
}

/** The board the Board route shows among the current space's boards: the open one, else the first. */
export function shownBoardOf<B extends Pick<Board, "connection_id" | "id">>(inSpace: readonly B[], boardKey: string | null): B | null {
  return inSpace.find((b) => boardKeyOf(b) === boardKey) ?? inSpace[0] ?? null;
}

/** The board the quick box adds to: the quick board, else the open board, else the first. */
export function quickBoardOf<B extends Pick<Board, "connection_id" | "id">>(
  boards: readonly B[],
  ui: { quickBoard: string | null; boardKey: string | null },
): B | null {
  const byKey = (key: string | null) => (key === null ? undefined : boards.find((b) => boardKeyOf(b) === key));
  return byKey(ui.quickBoard) ?? byKey(ui.boardKey) ?? boards[0] ?? null;
}
