// The quick box's list: which rows show in what order, where the selection starts and how it moves,
// and the question asked before a start replaces a running session.
import { startTexts as T } from "../texts.ts";

export interface CommandRow {
  kind: "command";
  id: string;
  label: string;
  run: () => unknown;
}

export interface NewRow {
  kind: "new" | "add";
  id: "new" | "add";
  label: string;
  hint: string | null;
}

export interface TaskRow<H> {
  kind: "task";
  id: string;
  hit: H;
}

export type QuickRow<H> = CommandRow | NewRow | TaskRow<H>;

export interface HitLike {
  connection_id: string | number;
  board_id: string;
  id: string;
  title: string;
}

/** Search hits shown: not the running task, not a known board's task from another space; at most 6. */
export function shownHits<H extends HitLike>(
  hits: readonly H[],
  running: { connection_id: unknown; board_id: unknown; task_id: unknown } | null,
  knownBoard: (hit: H) => "here" | "elsewhere" | "unknown",
): H[] {
  return hits
    .filter(
      (h) =>
        !(running && String(running.connection_id) === String(h.connection_id) && running.board_id === h.board_id && String(running.task_id) === String(h.id)),
    )
    .filter((h) => knownBoard(h) !== "elsewhere")
    .slice(0, 6);
}

export interface RowsInput<H> {
  commands: CommandRow[];
  title: string;
  boardName: string | null;
  boardTyped: boolean;
  travel: boolean;
  hits: H[];
}

export function quickRows<H extends HitLike>(input: RowsInput<H>): QuickRow<H>[] {
  const rows: QuickRow<H>[] = [...input.commands];
  if (input.title.trim() !== "") {
    const label = input.travel ? T.startTravelNew : T.startNew(input.title) + (input.boardName ? T.onBoard(input.boardName) : "");
    rows.push({ kind: "new", id: "new", label, hint: null });
    rows.push({ kind: "add", id: "add", label: T.justAdd, hint: input.boardTyped || !input.boardName ? null : T.toBoardBelow(input.boardName) });
  }
  for (const hit of input.hits) rows.push({ kind: "task", id: `task:${hit.connection_id}:${hit.board_id}:${hit.id}`, hit });
  return rows;
}

/** The first row when it is a command or the new-task row, else none (-1). */
export function firstSelection(rows: readonly QuickRow<unknown>[]): number {
  const first = rows[0];
  return first && (first.kind === "command" || first.kind === "new") ? 0 : -1;
}

/** ↑ and ↓ through all rows, wrapping; from none ↓ goes to the first and ↑ to the last. */
export function moveSelection(current: number, count: number, dir: 1 | -1): number {
  if (count === 0) return -1;
  if (current < 0) return dir > 0 ? 0 : count - 1;
  return (current + dir + count) % count;
}

/** Tab's space switching: key repeats and presses within 250 ms of the last are ignored. */
export function tabAllowed(repeat: boolean, now: number, last: number | null): boolean {
  return !repeat && (last === null || now - last >= 250);
}

/** The next space in the order personal, then each team space. */
export function nextSpace(current: number | null, spaces: readonly number[], dir: 1 | -1): number | null {
  const order: (number | null)[] = [null, ...spaces];
  const at = Math.max(0, order.indexOf(current));
  return order[(at + dir + order.length) % order.length];
}

export interface Question {
  text: string;
  primary: string;
  /** "End it and start this", only when switching is possible. */
  endInstead: string | null;
  cancel: string;
}

/** What the box asks before a start while a session runs. */
export function runningQuestion(runningTitle: string, canSwitch: boolean): Question {
  return {
    text: T.running(runningTitle) + (canSwitch ? T.switchOrEnd : T.endsOnly),
    primary: canSwitch ? T.switchToThis : T.endAndStart,
    endInstead: canSwitch ? T.endItAndStart : null,
    cancel: T.cancel,
  };
}

/** The footer's hints. */
export function footerHints(state: { rows: number; searching: boolean; panel: boolean; travel: boolean }): string[] {
  const hints: string[] = [];
  if (state.rows > 0) hints.push(T.footChoose, T.footStart, T.footAdd, T.footBoard, state.panel ? T.footClose : T.footClear);
  else hints.push(state.searching ? T.looking : T.emptyHint);
  if (state.travel) hints.push(T.travelOnHint);
  return hints;
}
