// The start and due marks of a card or row.
import { CalendarClock, Flag } from "lucide-react";
import { formatDue } from "../../core/cache/time.ts";
import type { Task } from "../../core/hub/records.ts";
import { classNames } from "../../core/kit/index.ts";
import { isOverdue } from "../model/dates.ts";
import { entryTexts as T } from "./texts.ts";

export interface TaskDatesProps {
  task: Pick<Task, "start_at" | "start_has_time" | "due_at" | "due_has_time">;
  timezone: string;
  now: number;
  done?: boolean;
  className?: string;
}

/** Today shows the time (else "Today"), then "Tomorrow", a weekday for the week ahead, then the day and month. */
export function dateMarkText(at: string, hasTime: boolean, timezone: string, now: number): string {
  return formatDue(at, hasTime, timezone, now);
}

export function TaskDates({ task, timezone, now, done = false, className }: TaskDatesProps) {
  const start = task.start_at && !Number.isNaN(Date.parse(task.start_at)) ? dateMarkText(task.start_at, !!task.start_has_time, timezone, now) : null;
  const due = task.due_at && !Number.isNaN(Date.parse(task.due_at)) ? dateMarkText(task.due_at, !!task.due_has_time, timezone, now) : null;
  if (!start && !due) return null;
  const late = due !== null && !done && isOverdue({ due_at: task.due_at, due_has_time: !!task.due_has_time }, timezone, now);
  return (
    <span className={classNames("inline-flex items-center gap-2 text-[11.5px] text-fg-3", className)}>
      {start && (
        <span className="inline-flex items-center gap-1" title={T.starts(start)}>
          <CalendarClock size={12} aria-hidden />
          {start}
        </span>
      )}
      {due && (
        <span className={classNames("inline-flex items-center gap-1", late && "text-danger")} title={late ? T.overdue(due) : T.due(due)}>
          <Flag size={12} aria-hidden />
          {due}
        </span>
      )}
    </span>
  );
}
