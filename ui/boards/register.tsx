// What the boards hook into when the page starts: the Board screen and the task tray, and the other
// areas' pieces the board shows through its slots and links (the user's queue, the tray's unsaved
// edits, the timer picker in the tray).
import { ListPlus } from "lucide-react";
import { registerAppMount, registerScreen } from "../frame/app/screens.tsx";
import type { Board, Task } from "../frame/hub/records.ts";
import { TimerPicker, type StartChoice } from "../sessions/start/index.ts";
import { addTaskToQueue, queueColumn, setDraftField } from "../teams/queue/index.ts";
import { boardActions } from "./actions.ts";
import { firstDoneColumn, isTempTask } from "./model/index.ts";
import { BoardScreen, pageTexts, setBoardPageLinks } from "./page/index.ts";
import { registerBoardSlot } from "./slots.tsx";
import { TaskTray } from "./tray/index.ts";
import type { StartOptions } from "./links.ts";

registerScreen("board", BoardScreen);
registerAppMount("signedIn", TaskTray);

setBoardPageLinks({
  addToQueue: async (board, tasks) => {
    for (const task of tasks) await addTaskToQueue(board, task);
  },
  setDraftField: (task, field, entry) => setDraftField(task, field, entry),
});

/** A picked timer as the board's start options. */
export function startOptionsOf(choice: StartChoice): StartOptions {
  if (choice.kind === "travel") return { mode: "open", kind: "travel" };
  const work = choice.mode === "allotted" ? choice.minutes : choice.lengths?.work_minutes;
  return { mode: choice.mode, ...(work ? { work_minutes: work } : {}), ...(choice.private ? { private: true } : {}) };
}

function CardTimerPicker({ board, task }: { board: Board; task: Task }) {
  if (isTempTask(task) || task.column_id === firstDoneColumn(board)) return null;
  return <TimerPicker board={board} task={task} onStart={(choice) => void boardActions(() => board).start(task, startOptionsOf(choice))} />;
}

function ColumnQueueButton({ board, column, cards }: { board: Board; column: { id: string; name: string; kind: string }; cards: Task[] }) {
  if (column.kind === "done" || cards.length === 0) return null;
  const title = pageTexts.queueColumn(cards.length, column.name);
  return (
    <button type="button" aria-label={title} title={title} className="rounded p-1 text-fg-3 hover:bg-raised hover:text-fg" onClick={() => void queueColumn(board, column.id)}>
      <ListPlus size={14} aria-hidden />
    </button>
  );
}

registerBoardSlot("trayActions", CardTimerPicker);
registerBoardSlot("columnHeader", ColumnQueueButton);
