// What followed columns show: the follow rows of the queue window (with the suggestion, the dropped
// follows and the inbox order), the lining-up dialog, the board's follow buttons and list names.
import { Eye } from "lucide-react";
import { useState } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Column, QueueItem, Task } from "../../core/hub/records.ts";
import { Button, Dialog, IconButton, Switch } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { ask } from "../../core/toast/store.ts";
import { queueTexts } from "../queue/index.ts";
import {
  cancelLiningUp,
  followColumn,
  followDeps,
  followOfColumn,
  followOpenColumns,
  hideLiningUp,
  refollowColumn,
  setInboxOrder,
  unfollowColumn,
} from "./operations.ts";
import { followBelongsTo, followedColumnIds, followKey, followSuggestion, splitListPath, type QueueFollow } from "./rules.ts";
import { followTexts as t } from "./texts.ts";

/** A nested list name: the path faded before the leaf on one line (or above it, stacked), the whole name as tooltip. */
export function ListPathName({ name, stacked = false, className = "" }: { name: string; stacked?: boolean; className?: string }) {
  const { path, leaf } = splitListPath(name);
  if (!path)
    return (
      <span className={`truncate ${className}`} title={name}>
        {name}
      </span>
    );
  if (stacked) {
    return (
      <span className={`flex min-w-0 flex-col ${className}`} title={name}>
        <span className="truncate text-[11px] text-fg-3">{path}</span>
        <span className="truncate">{leaf}</span>
      </span>
    );
  }
  return (
    <span className={`flex min-w-0 items-baseline gap-1 ${className}`} title={name}>
      <span className="min-w-0 flex-1 truncate text-fg-3">{path} /</span>
      <span className="shrink-0 truncate" style={{ minWidth: "45%", maxWidth: "100%" }}>
        {leaf}
      </span>
    </span>
  );
}

function FollowRow({ follow, action, note }: { follow: QueueFollow; action: { label: string; run: () => void }; note: boolean }) {
  const column = follow.column_name ?? follow.column_id;
  const boardName = follow.board_name ?? "";
  return (
    <div className="flex items-center gap-2 text-[12.5px]" title={t.rowTitle(column, boardName)} data-testid="follow-row">
      <Eye size={13} aria-hidden className="shrink-0 text-focus" />
      <span className="min-w-0 flex-1 truncate">
        <b className="font-semibold text-fg">{column}</b> <span className="text-fg-2">{t.onBoard(splitListPath(boardName).leaf)}</span>
        {note && <span className="ml-2 text-fg-3">{follow.inbox ? t.inboxNote : t.taskBoardNote}</span>}
      </span>
      <Button size="sm" variant="ghost" onClick={action.run}>
        {action.label}
      </Button>
    </div>
  );
}

function boardOfCard(card: QueueItem): Board | null {
  const boards = followDeps().qc.getQueryData<Board[]>(queryKeys.boards) ?? [];
  return boards.find((b) => String(b.connection_id) === String(card.connection_id) && b.id === card.board_id) ?? null;
}

function suggestionFor(queue: QueueItem[]) {
  const board = queue[0] ? boardOfCard(queue[0]) : null;
  const tasks = board ? (followDeps().qc.getQueryData<Task[]>(queryKeys.tasks(board.connection_id, board.id)) ?? null) : null;
  const offer = followSuggestion(queue, board, tasks);
  return offer && board ? { offer, board } : null;
}

function Suggestion({ offer, board }: NonNullable<ReturnType<typeof suggestionFor>>) {
  const column = offer.column.name;
  const n = offer.others.length;
  const inbox = board.creatable === false;
  const press = () => {
    if (n === 0) {
      void followColumn(board, offer.column.id, false);
      return;
    }
    ask({
      title: t.askTitle(column, board.name),
      body: inbox ? t.askInbox(n, column) : t.askTaskBoard(n, column),
      confirmLabel: t.fromNowOn,
      onConfirm: () => void followColumn(board, offer.column.id, false),
      other: { label: inbox ? t.alsoCheck(n) : t.alsoAdd(n), onPick: () => void followColumn(board, offer.column.id, true) },
    });
  };
  return (
    <div className="flex items-center gap-2 rounded-lg bg-raised px-2.5 py-2 text-[12.5px] text-fg-2" data-testid="follow-suggestion">
      <span className="flex-1">{t.suggestion(column, board.name)}</span>
      <Button size="sm" onClick={press}>
        {t.followButton(column)}
      </Button>
    </div>
  );
}

/** The queue window's part about followed columns. */
export function FollowSection({ queue }: { queue: QueueItem[] }) {
  const follows = useUiStore((s) => s.queueFollows);
  const dropped = useUiStore((s) => s.lastQueueFollows);
  const oldestFirst = useUiStore((s) => s.inboxOldestFirst);
  const suggestion = follows.length === 0 ? suggestionFor(queue) : null;
  if (follows.length > 0) {
    return (
      <section className="flex flex-col gap-1.5" aria-label={t.stopFollowing}>
        {follows.map((f) => (
          <FollowRow key={followKey(f)} follow={f} action={{ label: t.stopFollowing, run: () => unfollowColumn(f) }} note />
        ))}
        <p className="text-[12px] text-fg-3">{t.followAnother}</p>
        {follows.some((f) => f.inbox) && (
          <div className="flex items-center gap-2 text-[12.5px]">
            <span className="text-fg">{t.oldestFirst}</span>
            <span className="flex-1 text-fg-3">{t.oldestFirstNote}</span>
            <Switch checked={oldestFirst} label={t.oldestFirstSwitch} title={t.oldestFirstSwitch} onChange={(on: boolean) => void setInboxOrder(on)} />
          </div>
        )}
      </section>
    );
  }
  return (
    <section className="flex flex-col gap-1.5">
      {suggestion ? <Suggestion {...suggestion} /> : <p className="text-[12px] text-fg-3">{queueTexts.notFollowing}</p>}
      {dropped.length > 0 && (
        <>
          <p className="text-[11.5px] font-medium text-fg-3">{t.notFollowingLabel}</p>
          {dropped.map((f) => (
            <FollowRow key={followKey(f)} follow={f} action={{ label: t.followAgain, run: () => refollowColumn(f) }} note={false} />
          ))}
        </>
      )}
    </section>
  );
}

/** The held arrivals' line of a full queue, or null when nothing is held. */
export function useHeldNote(): string | null {
  const held = useTeamsStore((s) => s.myQueueHeld);
  const n = Object.values(held).reduce((sum, list) => sum + (Array.isArray(list) ? list.length : 0), 0);
  return n > 0 ? t.heldNote(n) : null;
}

export function LiningUpDialog() {
  const lining = useTeamsStore((s) => s.liningUp);
  const open = !!lining && !lining.hidden;
  const percent = lining && lining.total > 0 ? Math.round((lining.checked / lining.total) * 100) : 0;
  return (
    <Dialog open={open} onClose={cancelLiningUp} width={400} title={t.liningTitle}>
      {lining && (
        <div className="flex flex-col gap-3 text-[13px] text-fg-2" data-testid="lining-up">
          <p>
            {t.liningChecking(lining.board_name)} {lining.adding ? t.liningAdding : t.liningStarting}
          </p>
          <div className="h-1.5 w-full overflow-hidden rounded-full bg-track" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full bg-focus transition-[width]" style={{ width: `${percent}%` }} />
          </div>
          <p className="tnum text-[12px] text-fg-3">{t.liningProgress(lining.checked, lining.total, lining.waiting)}</p>
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="ghost" onClick={cancelLiningUp}>
              {t.cancel}
            </Button>
            <Button size="sm" variant="primary" onClick={hideLiningUp}>
              {t.startWhenReady}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}

/** A column header's eye: follow the column, or while followed, open the queue. */
export function ColumnFollowButton({ board, column }: { board: Board; column: Column; cards: Task[] }) {
  const followed = useUiStore((s) => s.queueFollows.some((f) => followBelongsTo(f, board) && followedColumnIds(board, f).includes(column.id)));
  const [busy, setBusy] = useState(false);
  if (column.kind === "done") return null;
  const label = followed ? t.followingColumn(column.name) : t.followColumn(column.name);
  return (
    <IconButton
      label={label}
      title={label}
      disabled={busy}
      className={followed ? "text-focus" : undefined}
      data-testid="column-follow"
      onClick={(e) => {
        e.stopPropagation();
        if (followOfColumn(board, column.id)) {
          useUiStore.getState().setQueueWindow("mine");
          return;
        }
        setBusy(true);
        void followColumn(board, column.id, false).finally(() => setBusy(false));
      }}
    >
      <Eye size={14} aria-hidden />
    </IconButton>
  );
}

/** The list view's follow button, above the rows when the board has open columns. */
export function ListFollowButton({ board }: { board: Board; tasks: Task[] }) {
  const open = board.columns.filter((c) => c.kind !== "done");
  const followed = useUiStore((s) => s.queueFollows.some((f) => followBelongsTo(f, board) && open.some((c) => followedColumnIds(board, f).includes(c.id))));
  if (open.length === 0) return null;
  return (
    <button
      type="button"
      className={`inline-flex items-center gap-1 text-[12.5px] ${followed ? "text-focus" : "text-fg-2 hover:text-fg"}`}
      title={followed ? t.followingList : t.followList}
      onClick={() => (followed ? useUiStore.getState().setQueueWindow("mine") : followOpenColumns(board))}
    >
      <Eye size={13} aria-hidden />
      {(followed ? t.followingList : t.followList).split(":")[0]}
    </button>
  );
}
