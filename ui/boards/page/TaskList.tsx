// The board as a list: rows of every shown column in column order, done rows behind a toggle.
import { Check, Play } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { Board, Column, Task } from "../../core/hub/records.ts";
import { classNames, LabelPill } from "../../core/kit/index.ts";
import { columnColor, isTempTask } from "../model/index.ts";
import { TaskDates } from "../entry/TaskDates.tsx";
import { subtasksIn, useBoardTree } from "./family.ts";
import { boardSlots } from "../slots.tsx";
import { SyncChip } from "./Card.tsx";
import { pageTexts } from "./texts.ts";
import { dragHoverProps } from "./pointer.ts";

export interface TaskListProps {
  board: Board;
  columns: { column: Column; cards: Task[] }[];
  picked: readonly string[];
  runningId: string | null;
  openId: string | null;
  now: number;
  zone: string;
  onOpen: (task: Task, e: React.MouseEvent, order: string[]) => void;
  onMenu: (task: Task, e: React.MouseEvent) => void;
  onComplete: (task: Task) => void;
  onStart: (task: Task) => void;
}

export function TaskList(props: TaskListProps) {
  const { board, columns, picked } = props;
  const tree = useBoardTree();
  const [showDone, setShowDone] = useState(false);
  const [limit, setLimit] = useState(150);
  const more = useRef<HTMLDivElement>(null);
  const rows = columns.flatMap(({ column, cards }) => cards.map((task) => ({ column, task })));
  const open = rows.filter((r) => r.column.kind !== "done");
  const done = rows.filter((r) => r.column.kind === "done");
  const shown = showDone ? rows : open;
  const oneColumn = new Set(shown.map((r) => r.column.id)).size <= 1;
  const order = shown.map((r) => r.task.id);

  const hasMore = shown.length > limit;
  useEffect(() => {
    const node = more.current;
    if (!node || !hasMore) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setLimit((l) => l + 300);
      },
      { root: node.closest("[data-task-list]"), rootMargin: "800px" },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [hasMore, limit]);

  useEffect(() => {
    if (!props.openId) return;
    document.querySelector(`[data-row="${CSS.escape(props.openId)}"]`)?.scrollIntoView({ block: "nearest" });
  }, [props.openId]);

  if (rows.length === 0) return <p className="px-2 py-10 text-center text-[13px] text-fg-3">{pageTexts.noMatch}</p>;

  return (
    <div className="flex min-h-0 flex-col overflow-y-auto" data-task-list="">
      <boardSlots.Slot name="listHeader" board={board} tasks={open.map((r) => r.task)} />
      {open.length === 0 && !showDone ? <p className="px-2 py-6 text-center text-[13px] text-fg-3">{pageTexts.allDone}</p> : null}
      <ul className="flex flex-col">
        {shown.slice(0, limit).map(({ column, task }) => {
          const subs = subtasksIn(tree, task.id);
          const isPicked = picked.includes(task.id);
          const isDone = column.kind === "done";
          return (
            <li
              key={task.id}
              data-row={task.id}
              tabIndex={0}
              aria-label={task.title}
              className={classNames(
                "group relative flex cursor-pointer items-center gap-3 border-b border-line px-2 py-2 text-[13px] outline-none focus-visible:bg-raised",
                props.openId === task.id && "outline outline-1 outline-focus",
                isPicked && "bg-[color-mix(in_srgb,var(--vt-focus)_10%,transparent)]",
                isTempTask(task) && "opacity-60",
              )}
              onClick={(e) => props.onOpen(task, e, order)}
              {...dragHoverProps(task)}
              onKeyDown={(e) => {
                if (e.key === "Enter") props.onOpen(task, e as unknown as React.MouseEvent, order);
              }}
              onContextMenu={(e) => {
                e.preventDefault();
                props.onMenu(task, e);
              }}
            >
              <boardSlots.Slot name="rowStart" board={board} task={task} />
              {isPicked ? (
                <Check size={14} className="shrink-0 text-focus" aria-hidden />
              ) : !oneColumn ? (
                <span className="flex w-[110px] shrink-0 items-center gap-1.5 truncate text-[12px] text-fg-3">
                  <span className="h-2 w-2 shrink-0 rounded-full" style={{ background: columnColor(column) }} />
                  {column.name}
                </span>
              ) : null}
              <span className={classNames("min-w-0 flex-1 break-words", isDone ? "text-fg-3 line-through" : "text-fg")}>
                {task.parent_id ? "↳ " : ""}
                {task.title}
                {subs.length > 0 ? <span className="text-fg-3">{pageTexts.subtasksCount(subs.length)}</span> : null}
                {task.source || task.summary ? (
                  <span className="ml-2 text-[12px] text-fg-3">{[task.source, task.summary].filter(Boolean).join(" · ")}</span>
                ) : null}
              </span>
              <SyncChip task={task} />
              {props.runningId === task.id ? <span className="text-[11px] text-focus">{pageTexts.running}</span> : null}
              {task.allotted_minutes ? <span className="text-[11px] text-fg-3">{task.allotted_minutes} min</span> : null}
              <boardSlots.Slot name="cardChips" board={board} task={task} />
              <TaskDates task={task} timezone={props.zone} now={props.now} done={isDone} />
              <boardSlots.Slot
                name="cardPeople"
                board={board}
                task={task}
                fallback={(task.assignees ?? []).slice(0, 3).map((a) => (
                  <span key={String(a.id)} className="max-w-[8rem] truncate text-[11px] text-fg-3">
                    {a.name}
                  </span>
                ))}
              />
              {(task.labels ?? []).slice(0, 2).map((l) => (
                <LabelPill key={l} name={l} />
              ))}
              {!isTempTask(task) ? (
                <span
                  onClick={(e) => e.stopPropagation()}
                  className="flex gap-0.5 opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 touch:opacity-100"
                >
                  <boardSlots.Slot name="cardButtons" board={board} task={task} />
                  {!isDone ? (
                    <button
                      type="button"
                      aria-label={pageTexts.complete}
                      title={pageTexts.complete}
                      className="rounded p-1 text-fg-3 hover:text-flow"
                      onClick={(e) => {
                        e.stopPropagation();
                        props.onComplete(task);
                      }}
                    >
                      <Check size={14} aria-hidden />
                    </button>
                  ) : null}
                  {props.runningId !== task.id ? <boardSlots.Slot name="cardStart" board={board} task={task} /> : null}
                  {props.runningId !== task.id ? (
                    <button
                      type="button"
                      aria-label={pageTexts.startTimer}
                      title={pageTexts.startTimer}
                      className="rounded p-1 text-fg-3 hover:text-focus"
                      onClick={(e) => {
                        e.stopPropagation();
                        props.onStart(task);
                      }}
                    >
                      <Play size={14} aria-hidden />
                    </button>
                  ) : null}
                </span>
              ) : null}
            </li>
          );
        })}
      </ul>
      {hasMore ? <div ref={more} aria-hidden className="h-16 shrink-0" /> : null}
      {done.length > 0 ? (
        <button type="button" className="self-start px-2 py-3 text-[12.5px] text-fg-3 hover:text-fg" onClick={() => setShowDone((v) => !v)}>
          {showDone ? pageTexts.hideDone(done.length) : pageTexts.showDone(done.length)}
        </button>
      ) : null}
    </div>
  );
}
