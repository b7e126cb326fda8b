// One card of the Kanban, its sync chip and the board's failed-writes banner.
import { AlertTriangle, Check, Loader2, Play, RotateCw, Square } from "lucide-react";
import { memo, useRef, useState, type CSSProperties, type ReactNode } from "react";
import type { Board, Task } from "../../core/hub/records.ts";
import { classNames, LabelPill } from "../../core/kit/index.ts";
import { hashColor, isTempTask, providerName, touchTapOpens } from "../model/index.ts";
import { TaskDates } from "../entry/TaskDates.tsx";
import { openInProvider } from "../../core/bridge/index.ts";
import { usePointedEnough } from "../../core/shortcuts/index.ts";
import { useTouchMode } from "../../core/theme/index.ts";
import { providerAppLink } from "../../sessions/focus/index.ts";
import { subtasksIn, useBoardTree } from "./family.ts";
import { dismissAllFailedWrites, retryAllFailedWrites, retryFailedWrite } from "../writeBack.ts";
import { boardSlots } from "../slots.tsx";
import { pageTexts } from "./texts.ts";
import { dragHoverProps } from "./pointer.ts";
import { boardPageLinks } from "./links.ts";

export function SyncChip({ task }: { task: Task }) {
  const [busy, setBusy] = useState(false);
  if (task.sync_state === "pending") {
    return (
      <span className="inline-flex items-center gap-1 text-[11px] text-fg-3" title={pageTexts.syncingTitle}>
        <Loader2 size={11} className="animate-spin" aria-hidden />
        {pageTexts.syncing}
      </span>
    );
  }
  if (task.sync_state !== "failed") return null;
  const error = task.sync_error || pageTexts.notSyncedTitle;
  return (
    <span className="inline-flex items-center gap-1 text-[11px] text-danger" title={error}>
      <AlertTriangle size={11} aria-hidden />
      {pageTexts.notSynced}
      <button
        type="button"
        aria-label={pageTexts.retrySync}
        title={`${error}\n\n${pageTexts.retry}`}
        disabled={busy}
        className="rounded p-0.5 hover:bg-raised"
        onClick={async (e) => {
          e.stopPropagation();
          setBusy(true);
          try {
            await retryFailedWrite(task);
          } finally {
            setBusy(false);
          }
        }}
      >
        <RotateCw size={11} aria-hidden />
      </button>
    </span>
  );
}

export function FailedWritesBanner({ board, tasks }: { board: Board; tasks: readonly Task[] }) {
  const failed = tasks.filter((t) => t.sync_state === "failed");
  if (failed.length === 0) return null;
  const first = failed[0]!;
  const why = first.sync_error ?? pageTexts.notSyncedTitle;
  return (
    <div
      role="alert"
      aria-label={board.name}
      className="mb-2 flex flex-wrap items-center gap-3 rounded-lg border border-[color-mix(in_srgb,var(--vt-danger)_35%,transparent)] bg-[color-mix(in_srgb,var(--vt-danger)_8%,transparent)] px-3 py-2 text-[12.5px]"
    >
      <div className="min-w-0 flex-1">
        <div className="font-medium text-danger">{pageTexts.needsAttention(failed.length)}</div>
        <div className="break-words text-fg-2">{failed.length > 1 ? `“${first.title}”: ${why}` : why}</div>
      </div>
      <button type="button" className="text-focus" onClick={() => void retryAllFailedWrites(failed)}>
        {pageTexts.retryAll}
      </button>
      <button type="button" className="text-fg-3" title={pageTexts.dismissTitle} onClick={() => void dismissAllFailedWrites(failed)}>
        {pageTexts.dismiss}
      </button>
    </div>
  );
}

/** "O": how to open the card where it lives, until the key has been used on pointed cards a few times. */
function OpenHint({ board, url }: { board: Board; url: string }) {
  const enough = usePointedEnough();
  if (enough) return null;
  const title = pageTexts.pressO(providerName(board.provider));
  return (
    <button
      type="button"
      aria-label={title}
      title={title}
      className="rounded px-1.5 text-[11px] font-semibold text-fg-3 hover:bg-surface hover:text-fg"
      onClick={(e) => {
        e.stopPropagation();
        void openInProvider(url, providerAppLink(board.provider, url));
      }}
    >
      O
    </button>
  );
}

export interface CardProps {
  board: Board;
  task: Task;
  picked: boolean;
  running: boolean;
  now: number;
  zone: string;
  inFlight: boolean;
  sectionChip?: string | null;
  onOpen: (task: Task, e: React.MouseEvent) => void;
  onMenu: (task: Task, e: React.MouseEvent) => void;
  onComplete: (task: Task) => void;
  onStart: (task: Task) => void;
  style?: CSSProperties;
  handle?: ReactNode;
}

function Chips({ children }: { children: ReactNode }) {
  return <div className="mt-1.5 flex flex-wrap items-center gap-1.5 text-[11px] text-fg-3">{children}</div>;
}

const noClass = () => null;
/** Another feature's class for the card (the sprint's glow), through the page links. */
const useExtraClass = (task: Task) => (boardPageLinks().useCardClass ?? noClass)(task);

export const Card = memo(function Card({
  board,
  task,
  picked,
  running,
  now,
  zone,
  inFlight,
  sectionChip,
  onOpen,
  onMenu,
  onComplete,
  onStart,
  handle,
}: CardProps) {
  const column = board.columns.find((c) => c.id === task.column_id);
  const done = column?.kind === "done";
  const temp = isTempTask(task);
  const tree = useBoardTree();
  const parentTitle = task.parent_id ? tree.titleOf.get(task.parent_id) : undefined;
  const subs = subtasksIn(tree, task.id);
  const subsDone = subs.filter((s) => tree.isDone(s.id)).length;
  const family = task.parent_id ?? (subs.length > 0 ? task.id : null);
  const underParent = parentTitle !== undefined && tree.columnOf.get(task.parent_id!) === task.column_id;
  const [coverFailed, setCoverFailed] = useState(false);
  // The hover buttons are drawn once the card is first pointed at or focused (always on touch screens):
  // a board of many cards does not build thousands of buttons nobody sees.
  const touch = useTouchMode();
  const [hot, setHot] = useState(false);
  const focusedAt = useRef<number | null>(null);
  const hover = dragHoverProps(task);
  const extraClass = useExtraClass(task);
  return (
    <div
      data-card={task.id}
      role="button"
      tabIndex={0}
      aria-label={task.title}
      aria-pressed={picked}
      className={classNames(
        "group relative cursor-pointer select-none rounded-lg border bg-raised px-3 py-2.5 text-[13px] outline-none transition-colors focus-visible:ring-2 focus-visible:ring-focus",
        picked ? "border-focus" : "border-line hover:border-line-strong",
        temp && "opacity-60",
        inFlight && "opacity-70",
        underParent && "ml-3",
        extraClass,
      )}
      onClick={(e) => {
        // A tap first focuses the card; it opens when tapped again a moment later.
        if (touch && !touchTapOpens(focusedAt.current, Date.now())) return;
        onOpen(task, e);
      }}
      onPointerEnter={() => {
        hover.onPointerEnter();
        setHot(true);
      }}
      onPointerLeave={hover.onPointerLeave}
      onFocus={() => {
        setHot(true);
        focusedAt.current = Date.now();
      }}
      onBlur={() => {
        focusedAt.current = null;
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu(task, e);
      }}
    >
      {handle}
      {family ? <span aria-hidden className="absolute bottom-2 left-0 top-2 w-[3px] rounded-full" style={{ background: hashColor(family) }} /> : null}
      <boardSlots.Slot name="cardTop" board={board} task={task} />
      {board.covers && task.cover && !coverFailed ? (
        <img src={task.cover} alt="" className="mb-2 max-h-32 w-full rounded-md object-cover" onError={() => setCoverFailed(true)} />
      ) : null}
      {task.parent_id && !underParent ? (
        <div className="mb-0.5 truncate text-[11px] text-fg-3">{pageTexts.subtaskOf(parentTitle ?? pageTexts.aParent)}</div>
      ) : null}
      <div
        className={classNames(
          "whitespace-pre-wrap break-words pr-12 leading-snug",
          done ? "text-fg-3 line-through" : "text-fg",
          task.unread && "font-semibold",
        )}
      >
        {task.title}
      </div>
      {task.source || task.summary ? (
        <div className="mt-1 line-clamp-2 break-words text-[12px] text-fg-3">{[task.source, task.summary].filter(Boolean).join(" · ")}</div>
      ) : null}
      {subs.length > 0 ? (
        <div
          className="mt-1.5 flex items-center gap-1"
          title={subs.map((s) => `${s.title}: ${board.columns.find((c) => c.id === s.column_id)?.name ?? ""}`).join("\n")}
        >
          {subs.slice(0, 12).map((s) => {
            const kind = board.columns.find((c) => c.id === s.column_id)?.kind;
            return (
              <span
                key={s.id}
                className={classNames("h-1.5 w-1.5 rounded-full", kind === "done" ? "bg-flow" : kind === "doing" ? "border border-focus" : "bg-line-strong")}
              />
            );
          })}
          <span className="ml-1 text-[11px] text-fg-3">{pageTexts.doneOf(subsDone, subs.length)}</span>
        </div>
      ) : null}
      <Chips>
        {sectionChip ? <span className="rounded bg-surface px-1.5 py-0.5">{sectionChip}</span> : null}
        <SyncChip task={task} />
        {running ? <span className="rounded bg-[color-mix(in_srgb,var(--vt-focus)_18%,transparent)] px-1.5 py-0.5 text-focus">{pageTexts.running}</span> : null}
        {task.allotted_minutes ? <span>{task.allotted_minutes} min</span> : null}
        <boardSlots.Slot name="cardChips" board={board} task={task} />
        <boardSlots.Slot
          name="cardPeople"
          board={board}
          task={task}
          fallback={(task.assignees ?? []).slice(0, 3).map((a) => (
            <span key={String(a.id)} className="max-w-[10rem] truncate rounded-full bg-surface px-1.5 py-0.5">
              {a.name}
            </span>
          ))}
        />
        {(task.labels ?? []).slice(0, 3).map((l) => (
          <LabelPill key={l} name={l} />
        ))}
        <TaskDates task={task} timezone={zone} now={now} done={done} />
        {inFlight ? <span>{pageTexts.saving}</span> : null}
      </Chips>
      {!temp && (hot || touch) ? (
        <div
          onClick={(e) => e.stopPropagation()}
          className="absolute right-1.5 top-1.5 flex gap-0.5 rounded-md bg-raised pl-1 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100 touch:opacity-100"
        >
          {task.url && board.provider !== "native" ? <OpenHint board={board} url={task.url} /> : null}
          <boardSlots.Slot name="cardButtons" board={board} task={task} />
          {!done ? (
            <button
              type="button"
              aria-label={pageTexts.complete}
              title={pageTexts.complete}
              className="rounded p-1 text-fg-3 hover:bg-surface hover:text-flow"
              onClick={(e) => {
                e.stopPropagation();
                onComplete(task);
              }}
            >
              <Check size={14} aria-hidden />
            </button>
          ) : null}
          {!running ? <boardSlots.Slot name="cardStart" board={board} task={task} /> : null}
          {!running ? (
            <button
              type="button"
              aria-label={subs.length > 0 && board.parents_as_headings ? pageTexts.startFirstSubtask : pageTexts.startTimer}
              title={subs.length > 0 && board.parents_as_headings ? pageTexts.startFirstSubtask : pageTexts.startTimer}
              className="rounded p-1 text-fg-3 hover:bg-surface hover:text-focus"
              onClick={(e) => {
                e.stopPropagation();
                onStart(task);
              }}
            >
              <Play size={14} aria-hidden />
            </button>
          ) : (
            <Square size={14} aria-hidden className="m-1 text-focus" />
          )}
        </div>
      ) : null}
    </div>
  );
});
