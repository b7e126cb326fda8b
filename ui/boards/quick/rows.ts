// The quick box's rows for what is typed: the command rows its words offer (travel, each area's rows,
// the timer's words, a rest, the spaces), then the found tasks and the new one.
import type { Board, Session, UserSettings, Workspace } from "../../core/hub/records.ts";
import { boardInSpace, spaceCommands } from "../../core/spaces/model.ts";
import { switchSpace } from "../../core/spaces/hooks.ts";
import type { Space } from "../../core/records.ts";
import { sendSessionEvent, startStandaloneBreak, stopTimer } from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import {
  quickCommandRows,
  quickRows,
  restWords,
  shownHits,
  startTexts as T,
  timerWords,
  travelWords,
  type CommandRow,
  type QuickCommandContext,
  type QuickRow,
  type StartOptions,
} from "../../sessions/start/index.ts";
import type { TaskEntryValue } from "../entry/TaskEntry.tsx";
import { boardKeyOf } from "../model/index.ts";
import type { Hit } from "./hits.ts";

/** What the rows are made from besides the typed text. */
export interface RowsContext {
  running: Session | null;
  now: number;
  allBoards: readonly Board[];
  space: Space;
  workspaces: Workspace[];
  panel: boolean;
  settings: Pick<UserSettings, "short_break_minutes">;
  zone: string;
  defaultBoard: Board | null;
  choice: StartOptions;
  hits: readonly Hit[];
  travel: (board: Board) => Promise<boolean>;
}

/** The rows for what is typed: the list drawn, and what a click or Enter acts on. */
export function quickRowsFor(typed: TaskEntryValue | null, box: RowsContext): QuickRow<Hit>[] {
  const { running, now, allBoards, space, panel, settings, zone, workspaces, defaultBoard, choice, hits, travel } = box;
  const state = running ? sessionStateAt(running, now) : null;
  const known = (hit: Hit): "here" | "elsewhere" | "unknown" => {
    const board = allBoards.find((b) => String(b.connection_id) === String(hit.connection_id) && b.id === hit.board_id);
    if (!board) return "unknown";
    return boardInSpace(board, space) ? "here" : "elsewhere";
  };
  const text = typed?.text ?? "";
  const title = typed?.parsed.title ?? "";
  const context: QuickCommandContext = { text, running, inPanel: panel };
  const commands: CommandRow[] = [];
  if (text.trim() !== "") {
    const travelBoards = allBoards.map((b) => ({
      key: boardKeyOf(b),
      name: b.name,
      hasJob: !!b.job,
      jobDone: !!b.job?.completed_at,
      inSpace: boardInSpace(b, space),
      board: b,
    }));
    for (const t of travelWords(text, travelBoards) ?? []) {
      commands.push({ kind: "command", id: `travel:${t.key}`, label: T.travelTo(t.name), run: () => travel(t.board) });
    }
    const fromSlot = (slot: Parameters<typeof quickCommandRows>[0]) =>
      quickCommandRows(slot, context).map((r): CommandRow => ({ kind: "command", id: `${slot}:${r.id}`, label: r.label, run: r.run }));
    commands.push(...fromSlot("busyBar"), ...fromSlot("sprint"), ...fromSlot("queueRun"), ...fromSlot("sharedStretch"));
    for (const row of timerWords(text, state)) {
      commands.push({
        kind: "command",
        id: `timer:${row.command}`,
        label: row.label,
        run: () => (row.event ? sendSessionEvent(row.event) : stopTimer()),
      });
    }
    if (!running) {
      const rest = restWords(text, settings.short_break_minutes, now, zone);
      if (rest) commands.push({ kind: "command", id: "rest", label: rest.label, run: () => startStandaloneBreak(rest.body) });
    }
    commands.push(...fromSlot("queue"), ...fromSlot("sharedQueue"));
    for (const s of spaceCommands(text, workspaces, space)) {
      const id = s.command === "space:personal" ? null : Number(s.command.slice("space:".length));
      commands.push({ kind: "command", id: s.command, label: s.label, run: () => switchSpace(id) });
    }
  }
  return quickRows<Hit>({
    commands,
    title,
    boardName: typed?.board?.name ?? defaultBoard?.name ?? null,
    boardTyped: !!typed?.typedBoard,
    travel: choice.kind === "travel",
    hits: shownHits(hits, running, known),
  });
}
