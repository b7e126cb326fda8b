// The Focus screen's card for tasks whose start time has come.
import { BellRing, ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { useTimeZone } from "../../core/cache/hooks.ts";
import { Button } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useActiveSession } from "../activeSession.ts";
import { startTimer, stopAndStart, switchSessionTask } from "../start.ts";
import type { TaskRef } from "./model/choice.ts";
import { clockAt } from "./model/prompts.ts";
import { withStartOptions } from "./options.ts";
import { answerStartPrompt, snoozeStartPrompt, usePromptsStore, type PromptTaskRecord } from "./prompts.ts";
import { startTexts as T } from "./texts.ts";

const isReminder = (task: PromptTaskRecord) => task.source === "reminders" || task.board_provider === "reminders" || task.provider === "reminders";

export function StartPrompts() {
  const due = usePromptsStore((s) => s.due);
  const running = useActiveSession().data ?? null;
  const zone = useTimeZone();
  const [index, setIndex] = useState(0);
  const [busy, setBusy] = useState(false);
  const shown = due.filter(
    (e) =>
      !(
        running &&
        String(running.connection_id) === String(e.task.connection_id) &&
        running.board_id === e.task.board_id &&
        String(running.task_id) === String(e.task.id)
      ),
  );
  if (shown.length === 0) return null;
  const at = Math.min(index, shown.length - 1);
  const entry = shown[at];
  const task = entry.task;
  const board = task.board_name ?? "";
  const ref: TaskRef = {
    connection_id: task.connection_id,
    board_id: task.board_id,
    task_id: task.id,
    board_name: task.board_name ?? null,
    task_title: task.title,
  };
  const input = () => withStartOptions(ref);
  const act = async (run: () => Promise<boolean>) => {
    setBusy(true);
    try {
      if (await run()) answerStartPrompt(entry.key);
    } finally {
      setBusy(false);
    }
  };
  const switchable = !!running && running.mode === "pomodoro" && !!running.rhythm;
  const open = () => {
    const ui = useUiStore.getState();
    ui.setBoard(`${task.connection_id}:${task.board_id}`);
    ui.setFlashTask({ board_id: task.board_id, task_id: task.id });
    ui.go("board");
  };
  return (
    <section aria-label={T.dueNow} className="flex flex-col gap-2 rounded-[12px] bg-raised p-3" data-start-prompt={entry.key}>
      <div className="flex items-start gap-2">
        <BellRing size={14} aria-hidden className="mt-0.5 shrink-0 text-focus" />
        <button type="button" onClick={open} className="min-w-0 flex-1 text-left">
          <span className="block truncate text-[13px] font-medium text-fg">{task.title}</span>
          <span className="block truncate text-[11.5px] text-fg-3">
            {isReminder(task) ? T.reminder : T.task}
            {T.dueAt(clockAt(entry.at, zone), board)}
          </span>
        </button>
        {shown.length > 1 && (
          <span className="flex items-center gap-1 text-[11.5px] text-fg-3">
            <button type="button" aria-label="Previous" onClick={() => setIndex((at - 1 + shown.length) % shown.length)} className="hover:text-fg">
              <ChevronLeft size={13} aria-hidden />
            </button>
            {T.ofN(at + 1, shown.length)}
            <button type="button" aria-label="Next" onClick={() => setIndex((at + 1) % shown.length)} className="hover:text-fg">
              <ChevronRight size={13} aria-hidden />
            </button>
          </span>
        )}
      </div>
      <div className="flex flex-wrap gap-1.5">
        {switchable ? (
          <>
            <Button
              size="sm"
              variant="primary"
              disabled={busy}
              onClick={() => void act(() => switchSessionTask({ ...ref, ...(input().private ? { private: true } : {}) }))}
            >
              {T.switchToIt}
            </Button>
            <Button size="sm" variant="secondary" disabled={busy} onClick={() => void act(() => stopAndStart(input(), running ?? undefined))}>
              {T.endAndStartIt}
            </Button>
          </>
        ) : running ? (
          <Button size="sm" variant="primary" disabled={busy} onClick={() => void act(() => stopAndStart(input(), running))}>
            {T.stopThisAndStart}
          </Button>
        ) : (
          <Button size="sm" variant="primary" disabled={busy} onClick={() => void act(() => startTimer(input()))}>
            {T.start}
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={() => snoozeStartPrompt(entry.key)}>
          {T.snooze}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => answerStartPrompt(entry.key)}>
          {T.dismiss}
        </Button>
      </div>
    </section>
  );
}
