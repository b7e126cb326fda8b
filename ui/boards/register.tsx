// What the boards hook into when the page starts: the Board screen and the task tray, the tray's
// unsaved edits in the queue's registry, the timer picker in the tray, and the quick box at the top
// of the Focus screen.
import { SlidersHorizontal } from "lucide-react";
import { lazy, useState } from "react";
import { registerAppMount, registerScreen } from "../core/app/screens.tsx";
import type { Board, Task } from "../core/hub/records.ts";
import { focusSlots } from "../sessions/focus/index.ts";
import { startTexts, TimerPicker } from "../sessions/start/index.ts";
import { boardActions } from "./actions.ts";
import { firstDoneColumn, isTempTask } from "./model/index.ts";
import { askTasksAheadOfBoard } from "./page/ahead.ts";
import { boardSlots } from "./slots.tsx";
import { QuickBox } from "./quick/QuickBox.tsx";
import { TaskTray } from "./tray/index.ts";
import { CardTimerPicker } from "./tray/TimerPickerSlot.tsx";
import { installTaskKeys } from "./keys.ts";
import { CardTalkMarks } from "./files/CardMarks.tsx";
import { onLiveEvent } from "../core/realtime/links.ts";
import { handleTaskNotice, installNoticeFocus } from "./comments/notices.ts";

// The screen's module loads the first time its route shows: the quick and mini windows never load it.
registerScreen(
  "board",
  lazy(() => import("./page/BoardScreen.tsx").then((m) => ({ default: m.BoardScreen }))),
);

// The shown board's tasks are asked for the moment the route is chosen.
askTasksAheadOfBoard();
registerAppMount("signedIn", TaskTray);

boardSlots.fill("trayActions", CardTimerPicker);

/** "Start with a different timer" among a card's hover buttons. */
function HoverTimerPicker({ board, task }: { board: Board; task: Task }) {
  // A plain button stands in until pressed: a long list builds no pickers nobody opens.
  const [live, setLive] = useState(false);
  if (isTempTask(task) || task.column_id === firstDoneColumn(board)) return null;
  if (!live) {
    return (
      <button
        type="button"
        aria-label={startTexts.pickerButton}
        title={startTexts.pickerButton}
        className="rounded p-1 text-fg-3 hover:bg-surface hover:text-fg"
        onClick={(e) => {
          e.stopPropagation();
          setLive(true);
        }}
      >
        <SlidersHorizontal size={14} aria-hidden />
      </button>
    );
  }
  return (
    <TimerPicker compact defaultOpen board={board} task={task} onStart={(choice) => void boardActions(() => board).start(task, { choice, picked: true })} />
  );
}
boardSlots.fill("cardStart", HoverTimerPicker);
boardSlots.fill("cardChips", CardTalkMarks);

// Comment notices from the live link lead to the task's comments.
onLiveEvent("taskNotice", handleTaskNotice);
installNoticeFocus();

// The task keys: open where it lives, show on its board, complete.
installTaskKeys();

/** On the Focus screen the quick box stays plain while something else fills the screen. */
function FocusQuickBox({ quiet }: { quiet?: boolean }) {
  return <QuickBox quiet={quiet} />;
}
focusSlots.fill("quickBox", FocusQuickBox);
