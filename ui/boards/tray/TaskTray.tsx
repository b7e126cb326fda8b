// The task tray: a 440-pixel drawer from the right where one task is read and edited in full,
// walked through its column or queue, started and completed.
import { AnimatePresence, motion } from "framer-motion";
import { Car, ChevronDown, ChevronUp, Copy, ExternalLink, Hourglass, Infinity as InfinityIcon, ListTree, Play, Timer, X } from "lucide-react";
import { Component, useEffect, useMemo, useState, type ReactNode } from "react";
import { openInProvider } from "../../core/bridge/index.ts";
import { useAllBoards, useBoardLabels, useBoards, useBoardTasks, useSettings, useTask, useTaskTime } from "../../core/cache/hooks.ts";
import { deviceTimeZone, formatDay } from "../../core/cache/time.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Task, Session } from "../../core/hub/records.ts";
import { Button, classNames } from "../../core/kit/index.ts";
import { useUiStore, type OpenTask, type TrayWalk } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import {
  cachedActiveSession, sendSessionEvent, stopTimer, useActiveSession, useRhythmTick, useNow,
} from "../../sessions/index.ts";
import { useMinuteNow } from "../page/family.ts";
import { formatClock, formatDuration, sessionStateAt, taskTimeMs } from "../../sessions/model/index.ts";
import { modeLabels } from "../../sessions/start/index.ts";
import { formatMoney, moneyValue } from "../../core/model/money.ts";
import { useBoardActions, type BoardActions } from "../actions.ts";
import { boardLinks } from "../links.ts";
import {
  boardKeyOf, canEditStatuses, chooseWalk, completionArchives, defaultBoardSort, firstDoneColumn, firstTodoColumn, isSharedMissiveInbox, isTempTask,
  providerName, queueRefs, refOf, runningTray, sortTasks, sprintCardState, sprintWalkPlace, timeRow, walkChoices, walkPlace,
  type QueueWalk, type StoredWalk, type TaskTree, type WalkKind,
} from "../model/index.ts";
import { boardPageLinks } from "../page/links.ts";
import { ProviderIcon } from "../../core/kit/index.ts";
import { SyncChip } from "../page/Card.tsx";
import { useBoardSelectionStore } from "../page/selection.ts";
import { boardSlots } from "../slots.tsx";
import { DescriptionEditor } from "./DescriptionEditor.tsx";
import { Attachments } from "../files/Attachments.tsx";
import { Comments } from "../comments/Comments.tsx";
import { ConversationThread } from "../comments/ConversationThread.tsx";
import { ProviderFields } from "./ProviderFields.tsx";
import { AllottedEditor, DateField, LabelEditor, StatusPicker, TitleEditor } from "./fields.tsx";
import { trayTexts } from "./texts.ts";
import { addTask } from "../create.ts";
import { useTaskTree } from "../hooks.ts";
import { chainsNext, finishJobStep } from "../jobs.ts";
import { MenuButton } from "../page/Menu.tsx";

const modalOpen = () => !!document.querySelector('[role="dialog"][aria-modal="true"],[role="alertdialog"],[role="menu"],[role="listbox"]');
const isTyping = (t: EventTarget | null) => {
  const el = t as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable);
};

class TrayBoundary extends Component<{ children: ReactNode }, { error: Error | null }> {
  state = { error: null as Error | null };
  static getDerivedStateFromError(error: Error) {
    return { error };
  }
  render() {
    if (!this.state.error) return this.props.children;
    return (
      <div className="p-5">
        <p className="font-medium text-fg">{trayTexts.somethingWrong}</p>
        <p className="mt-1 text-[13px] text-fg-3">{this.state.error.message}</p>
        <Button className="mt-3" onClick={() => this.setState({ error: null })}>
          {trayTexts.tryAgain}
        </Button>
      </div>
    );
  }
}

/** The drawer, mounted once by the app; it shows whatever the UI store's `openTask` names. */
export function TaskTray() {
  const open = useUiStore((s) => s.openTask);
  const close = () => useUiStore.getState().showTask(null);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      // A confirmation, menu or dialog above the tray takes Escape first.
      if (modalOpen() || useUiStore.getState().confirm) return;
      close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  return (
    <AnimatePresence>
      {open ? (
        <div className="fixed inset-0 z-30" key="tray">
          <motion.div className="absolute inset-0 bg-black/30" data-tray-backdrop="" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} onClick={close} />
          <motion.aside
            role="complementary"
            aria-label={open.title || trayTexts.thisTask}
            className="absolute bottom-0 right-0 top-0 flex w-[440px] max-w-full flex-col border-l border-line bg-surface shadow-2xl"
            initial={{ x: 40, opacity: 0 }}
            animate={{ x: 0, opacity: 1 }}
            exit={{ x: 40, opacity: 0 }}
            transition={{ duration: 0.18 }}
          >
            <TrayBoundary>
              <TaskTrayBody open={open} onClose={close} />
            </TrayBoundary>
          </motion.aside>
        </div>
      ) : null}
    </AnimatePresence>
  );
}

const noTasks: Task[] = [];

function useZone(): string {
  const settings = useSettings();
  return typeof settings.timezone === "string" && settings.timezone ? settings.timezone : deviceTimeZone();
}

export function TaskTrayBody({ open, onClose }: { open: OpenTask; onClose: () => void }) {
  const boards = useBoards().data;
  const everything = useAllBoards(!!boards && !boards.some((b) => String(b.connection_id) === String(open.connection_id) && b.id === open.board_id)).data;
  const board =
    boards?.find((b) => String(b.connection_id) === String(open.connection_id) && b.id === open.board_id) ??
    everything?.find((b) => String(b.connection_id) === String(open.connection_id) && b.id === open.board_id) ??
    null;
  const query = useTask({ connection_id: open.connection_id, board_id: open.board_id, task_id: open.task_id });
  const known = boards !== undefined && (everything !== undefined || !!board);

  if (known && !board) {
    return (
      <TrayFrame title={null} onClose={onClose}>
        <h2 className="text-[18px] font-semibold text-fg">{open.title || trayTexts.thisTask}</h2>
        <p className="mt-2 text-[13px] text-fg-2">{trayTexts.boardGone}</p>
      </TrayFrame>
    );
  }
  if (query.isError && !query.data) {
    return (
      <TrayFrame title={board?.name ?? null} onClose={onClose}>
        <p className="font-medium text-fg">{trayTexts.couldNotLoad}</p>
        <p className="mt-1 text-[13px] text-fg-3">{errorText(query.error)}</p>
        <Button className="mt-3" onClick={() => void query.refetch()}>{trayTexts.retry}</Button>
      </TrayFrame>
    );
  }
  if (!board || !query.data) {
    return (
      <TrayFrame title={board?.name ?? null} onClose={onClose}>
        <h2 className="text-[18px] font-semibold text-fg">{open.title}</h2>
        <div className="mt-4 flex flex-col gap-2">
          {[0, 1, 2].map((i) => <div key={i} className="h-5 animate-pulse rounded bg-raised" />)}
        </div>
      </TrayFrame>
    );
  }
  return <TrayLoaded board={board} task={query.data} onClose={onClose} fieldsLoading={query.isPlaceholderData} />;
}

function TrayFrame({ title, board, task, walk, onClose, children, footer }: { title: string | null; board?: Board; task?: Task; walk?: ReactNode; onClose: () => void; children: ReactNode; footer?: ReactNode }) {
  return (
    <>
      <header className="flex items-center gap-2 border-b border-line px-4 py-2.5">
        {board ? <ProviderIcon provider={board.provider} size={14} /> : null}
        <span className="min-w-0 flex-1 truncate text-[12.5px] text-fg-2">{title ?? "…"}</span>
        {task ? <SyncChip task={task} /> : null}
        {walk}
        <button type="button" aria-label={trayTexts.close} title={trayTexts.close} className="rounded p-1 text-fg-3 hover:bg-raised hover:text-fg" onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
      {footer}
    </>
  );
}

const noSprintCards = () => [] as const;

function WalkControl({ board, task, list }: { board: Board; task: Task; list: Task[] }) {
  const stored = useUiStore((s) => s.trayWalk) as StoredWalk;
  const fromQueue = useUiStore((s) => s.trayQueue) as QueueWalk | null;
  const sprint = (boardPageLinks().useSprintCards ?? noSprintCards)();
  const card = refOf(task);
  // The queue walked, or the one the tray was opened from while another list is walked.
  const queueWalk = stored?.kind === "queue" ? (stored as QueueWalk) : fromQueue;
  const kind = chooseWalk(stored, card, sprint, stored?.kind === "queue" ? queueWalk : null);
  const column = board.columns.find((c) => c.id === task.column_id);
  const queue = kind === "queue" ? queueWalk : null;
  const refs = queue ? queueRefs(queue) : list.map((t) => refOf(t));
  const place =
    kind === "sprint"
      ? sprintWalkPlace(sprint, card)
      : walkPlace(refs, (r) => String(r.task_id) === String(task.id) && r.board_id === task.board_id);
  const name = kind === "sprint" ? trayTexts.sprint : queue ? queue.name : column?.name || trayTexts.column;
  const choices = walkChoices(card, sprint, queueWalk, column?.name ?? null);
  const walkOf = (k: WalkKind) => (k === "sprint" ? { kind: "sprint" } : k === "queue" && queueWalk ? queueWalk : { kind: "column" }) as unknown as TrayWalk;
  const step = (to: typeof place.previous) => {
    if (!to) return;
    const hit = list.find((t) => t.id === String(to.task_id));
    const title = hit?.title ?? (to as { task_title?: string }).task_title ?? "";
    const ref = { connection_id: to.connection_id, board_id: to.board_id, task_id: String(to.task_id) };
    useUiStore.getState().walkTray({ ...ref, title }, walkOf(kind));
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.key !== "ArrowUp" && e.key !== "ArrowDown") || e.altKey || e.metaKey || e.ctrlKey || isTyping(e.target) || modalOpen() || useUiStore.getState().confirm) return;
      e.preventDefault();
      step(e.key === "ArrowUp" ? place.previous : place.next);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
  // Shown while there is somewhere to go: another card, or another list to walk.
  if (place.total <= 1 && choices.length <= 1) return null;
  const hint = (k: WalkKind, n: string) => trayTexts.walkHint(k === "queue" ? trayTexts.queueWalkName(n) : n);
  return (
    <span className="flex items-center gap-0.5 text-[12px] text-fg-3" title={hint(kind, name)} style={queue?.colour ? { color: queue.colour } : undefined}>
      {choices.length > 1 ? (
        <MenuButton
          label={trayTexts.walkMenu}
          buttonLabel={trayTexts.walkMenu}
          title={hint(kind, name)}
          width={200}
          className="inline-flex h-6 items-center gap-1 rounded px-1.5 text-[12px] hover:bg-raised hover:text-fg"
          button={<><ListTree size={13} aria-hidden />{trayTexts.walkOf(name, place.index, place.total)}</>}
          entries={choices.map((c) => ({
            label: c.name,
            title: hint(c.kind, c.name),
            checked: c.kind === kind,
            onPick: () => useUiStore.getState().setTrayWalk(walkOf(c.kind)),
          }))}
        />
      ) : (
        <span>{trayTexts.walkOf(name, place.index, place.total)}</span>
      )}
      <button type="button" aria-label={trayTexts.walkPrevious} title={trayTexts.walkPrevious} disabled={!place.previous} className="rounded p-0.5 hover:bg-raised disabled:opacity-30" onClick={() => step(place.previous)}>
        <ChevronUp size={14} aria-hidden />
      </button>
      <button type="button" aria-label={trayTexts.walkNext} title={trayTexts.walkNext} disabled={!place.next} className="rounded p-0.5 hover:bg-raised disabled:opacity-30" onClick={() => step(place.next)}>
        <ChevronDown size={14} aria-hidden />
      </button>
    </span>
  );
}

function TrayLoaded({ board, task, onClose, fieldsLoading }: { board: Board; task: Task; onClose: () => void; fieldsLoading: boolean }) {
  const actions = useBoardActions(board);
  const zone = useZone();
  const now = useMinuteNow();
  const list = useBoardTasks(board).data ?? noTasks;
  const colours = useBoardLabels(board).data ?? {};
  const ui = useUiStore();
  const sort = ui.boardSort[boardKeyOf(board)] ?? defaultBoardSort;
  const columnList = useMemo(() => sortTasks(list.filter((t) => t.column_id === task.column_id && !isTempTask(t)), sort), [list, task.column_id, sort]);
  const tree = useTaskTree(board);
  const parentTitle = task.parent_id ? tree.titleOf.get(task.parent_id) : undefined;
  const done = board.columns.find((c) => c.id === task.column_id)?.kind === "done";
  const onBoard = ui.route === "board" && ui.boardKey === boardKeyOf(board);

  return (
    <TrayFrame
      title={board.name}
      board={board}
      task={task}
      walk={<WalkControl board={board} task={task} list={columnList} />}
      onClose={onClose}
      footer={<TaskActions board={board} task={task} actions={actions} onClose={onClose} zone={zone} now={now} />}
    >
      <div className="flex flex-col gap-4">
        {task.parent_id ? (
          <button
            type="button"
            disabled={parentTitle === undefined}
            className="self-start text-[12.5px] text-fg-3 hover:text-fg disabled:hover:text-fg-3"
            onClick={() => parentTitle !== undefined && ui.showTask({ ...refOf(task), task_id: task.parent_id!, title: parentTitle })}
          >
            {trayTexts.subtaskOf} {parentTitle ?? trayTexts.notOnBoard}
          </button>
        ) : null}
        <TitleEditor board={board} task={task} actions={actions} />
        <div className="flex flex-wrap items-center gap-2">
          <StatusPicker board={board} task={task} actions={actions} />
          {task.url ? (
            <Button size="sm" variant="ghost" icon={<ExternalLink size={13} />} onClick={() => void openInProvider(task.url!, null)}>
              {trayTexts.openIn(providerName(board.provider))}
            </Button>
          ) : null}
          {!onBoard ? (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                ui.setBoard(boardKeyOf(board));
                ui.go("board");
                ui.setFlashTask({ board_id: board.id, task_id: task.id });
                onClose();
              }}
            >
              {trayTexts.goToBoard}
            </Button>
          ) : null}
          {task.public_id ? (
            <Button
              size="sm"
              variant="ghost"
              title={trayTexts.copyIdTitle}
              icon={<Copy size={12} />}
              onClick={() => void navigator.clipboard?.writeText(task.public_id!).then(() => showToast("success", trayTexts.idCopied(task.public_id!)))}
            >
              {task.public_id}
            </Button>
          ) : null}
        </div>
        <dl className="grid grid-cols-[110px_1fr] items-start gap-x-3 gap-y-2.5 text-[13px]">
          <dt className="pt-1 text-fg-3">{trayTexts.start}</dt>
          <dd><DateField board={board} task={task} which="start" actions={actions} zone={zone} now={now} done={done} /></dd>
          <dt className="pt-1 text-fg-3">{trayTexts.due}</dt>
          <dd><DateField board={board} task={task} which="due" actions={actions} zone={zone} now={now} done={done} /></dd>
          <boardSlots.Slot name="trayFields" board={board} task={task} />
          <dt className="pt-1 text-fg-3">{trayTexts.labels}</dt>
          <dd><LabelEditor board={board} task={task} actions={actions} colours={colours} canColour={canEditStatuses(board)} /></dd>
          {board.provider === "native" ? (
            <>
              <dt className="pt-1 text-fg-3">{trayTexts.allotted}</dt>
              <dd><AllottedEditor task={task} actions={actions} /></dd>
            </>
          ) : null}
        </dl>
        <ConversationThread board={board} task={task} />
        <DescriptionEditor board={board} task={task} actions={actions} />
        <SubtaskList board={board} task={task} tree={tree} actions={actions} />
        <Attachments board={board} task={task} />
        <Comments board={board} task={task} />
        <ProviderFields board={board} task={task} actions={actions} loading={fieldsLoading} />
        <TaskTime board={board} task={task} tree={tree} zone={zone} now={now} />
      </div>
    </TrayFrame>
  );
}

function SubtaskList({ board, task, tree, actions }: { board: Board; task: Task; tree: TaskTree; actions: BoardActions }) {
  const subs = tree.childrenOf.get(task.id) ?? [];
  const [text, setText] = useState("");
  const askFor = useBoardSelectionStore((s) => s.addSubtaskFor);
  const active = useActiveSession().data as { task_id?: string | null } | null | undefined;
  const [row, setRow] = useState<HTMLInputElement | null>(null);
  useEffect(() => {
    if (askFor !== task.id || !row) return;
    useBoardSelectionStore.getState().askAddSubtask(null);
    const t = window.setTimeout(() => {
      row.scrollIntoView({ block: "center" });
      row.focus();
    }, 150);
    return () => window.clearTimeout(t);
  }, [askFor, task.id, row]);
  if (subs.length === 0 && !(board.subtasks && !task.parent_id)) return null;
  const doneCount = subs.filter((s) => tree.isDone(s.id)).length;
  const add = async () => {
    const title = text.trim();
    if (title === "") return;
    setText("");
    const parentDone = tree.isDone(task.id);
    try {
      await addTask(board, title, parentDone ? firstTodoColumn(board) : task.column_id, { parent_id: task.id });
    } catch (error) {
      setText(title);
      showToast("error", errorText(error));
    }
  };
  return (
    <section aria-label={trayTexts.subtasks} className="flex flex-col gap-1">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">
        {trayTexts.subtasks} {subs.length > 0 ? <span className="normal-case">{trayTexts.doneOf(doneCount, subs.length)}</span> : null}
      </h3>
      <ul className="flex flex-col">
        {subs.map((s) => {
          const column = board.columns.find((c) => c.id === s.column_id);
          const isDone = tree.isDone(s.id);
          return (
            <li key={s.id} className="flex items-center gap-2 py-1 text-[13px]">
              <button
                type="button"
                aria-label={isDone ? trayTexts.isDone(s.title) : trayTexts.completeSub(s.title)}
                disabled={isDone || isTempTask(s)}
                className={classNames("h-4 w-4 shrink-0 rounded-full border", isDone ? "border-flow bg-flow" : "border-line-strong hover:border-flow")}
                onClick={() => void actions.complete(s)}
              />
              <button type="button" className={classNames("min-w-0 flex-1 break-words text-left", isDone ? "text-fg-3 line-through" : "text-fg")} onClick={() => useUiStore.getState().showTask({ ...refOf(s), title: s.title })}>
                {s.title}
              </button>
              <span className="text-[11.5px] text-fg-3">{column?.name}</span>
              {!isDone && active?.task_id !== s.id ? (
                <button type="button" aria-label={trayTexts.startSub(s.title)} className="rounded p-0.5 text-fg-3 hover:text-focus" onClick={() => void actions.start(s)}>
                  <Play size={12} aria-hidden />
                </button>
              ) : null}
            </li>
          );
        })}
      </ul>
      {board.subtasks && !task.parent_id ? (
        <input
          ref={setRow}
          aria-label={trayTexts.addSubtask}
          placeholder={trayTexts.addSubtask}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) {
              e.preventDefault();
              void add();
            } else if (e.key === "Escape" && text !== "") {
              e.stopPropagation();
              setText("");
            }
          }}
          className="h-8 rounded-md border border-line bg-raised px-2 text-[13px] text-fg outline-none focus:border-focus"
        />
      ) : null}
    </section>
  );
}

type TimeSession = {
  id: number;
  kind?: string | null;
  interruptions?: unknown[];
  idle_seconds?: number;
  idle_decision?: "removed" | "kept" | null;
  billing?: { invoice_id?: string | null } | null;
  events?: Session["events"];
  work_minutes?: number;
  rhythm?: Session["rhythm"];
  started_at: number;
  ended_at: number | null;
  status: string;
  focus_seconds?: number;
  overtime_seconds?: number;
  user_name?: string;
  mode?: string;
  billable_minutes?: number | null;
  amount?: number | string | null;
  currency?: string | null;
};

/** The tiles over a task's sessions: money ones when the board bills or some entry is billed or unbilled. */
export function timeTiles(board: Pick<Board, "link" | "job" | "time_only">, sessions: readonly TimeSession[], total: number) {
  const money = (status: string) => sessions.filter((x) => x.status === status).reduce((sum, x) => sum + moneyValue(x.amount), 0);
  const currency = sessions.find((x) => x.currency)?.currency ?? null;
  const bills = (!!board.link || !!board.job) && !board.time_only;
  const tiles: { label: string; value: string; accent?: boolean }[] = [{ label: trayTexts.total, value: formatDuration(total) }];
  if (bills || sessions.some((x) => x.status === "billed" || x.status === "unbilled")) {
    const minutes = sessions.reduce((sum, x) => sum + (x.billable_minutes ?? 0), 0);
    const unbilled = money("unbilled");
    tiles.push(
      { label: trayTexts.billable, value: `${(minutes / 60).toFixed(1)} h` },
      { label: trayTexts.billed, value: formatMoney(money("billed"), currency) },
      { label: trayTexts.unbilled, value: formatMoney(unbilled, currency), accent: unbilled > 0 },
    );
  } else tiles.push({ label: trayTexts.sessions, value: String(sessions.length) });
  return tiles;
}

function TaskTime({ board, task, tree, zone, now }: { board: Board; task: Task; tree: TaskTree; zone: string; now: number }) {
  const subs = tree.childrenOf.get(task.id) ?? [];
  const time = useTaskTime(refOf(task), subs.map((s) => s.id));
  const data = time.data as { total_seconds: number; last_worked_at?: string | null; sessions?: TimeSession[] } | undefined;
  const title = subs.length === 0 ? trayTexts.timeTitle : board.parents_as_headings ? trayTexts.timeHeading(subs.length) : trayTexts.timeParent(subs.length);
  const sessions = data?.sessions ?? [];
  const names = new Set(sessions.map((s) => s.user_name)).size > 1;
  // While a session of this task runs, the total counts it up live.
  const active = (useActiveSession().data ?? null) as Session | null;
  const runs = sessions.some((s) => s.status === "running");

  return (
    <section aria-label={title} className="flex flex-col gap-1.5">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">
        {title}
        {data?.last_worked_at ? <span className="ml-2 normal-case">{trayTexts.last(formatDay(data.last_worked_at, false, zone, now))}</span> : null}
      </h3>
      {time.isError && !data ? (
        <p className="text-[12.5px] text-danger">{trayTexts.couldNotLoadTime(errorText(time.error))}</p>
      ) : !data ? (
        <div className="h-10 animate-pulse rounded bg-raised" />
      ) : sessions.length === 0 ? (
        <p className="text-[13px] text-fg-3">{trayTexts.noTime}</p>
      ) : (
        <>
          <TimeTiles board={board} sessions={sessions} total={data.total_seconds} live={runs ? active : null} />
          <ul className="flex flex-col text-[12.5px] text-fg-2">
            {sessions.map((s) => (
              <TimeRowView key={s.id} session={s} live={active && active.id === s.id ? active : null} names={names} zone={zone} now={now} />
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

/** The tiles; while a session of the task runs, the total counts it up every second. */
function TimeTiles({ board, sessions, total, live }: { board: Board; sessions: TimeSession[]; total: number; live: Session | null }) {
  const now = useNow();
  const running = sessions.some((s) => s.status === "running");
  const seconds = running ? Math.floor(taskTimeMs({ total_seconds: total, sessions: sessions as unknown as Session[] }, now, live) / 1000) : total;
  return (
    <div className="flex flex-wrap gap-2">
      {timeTiles(board, sessions, seconds).map((tile) => (
        <div key={tile.label} className="rounded-lg bg-raised px-3 py-2">
          <div className="text-[11px] text-fg-3">{tile.label}</div>
          <div className={classNames("text-[15px] font-medium", tile.accent ? "text-amber" : "text-fg")}>{tile.value}</div>
        </div>
      ))}
    </div>
  );
}

const rowIcons = { pomodoro: Timer, open: InfinityIcon, allotted: Hourglass, travel: Car } as const;

/** One session: date, who, mode, time, interruptions, idle, badge, money, and the running one's line. */
function TimeRowView({ session, live, names, zone, now }: { session: TimeSession; live: Session | null; names: boolean; zone: string; now: number }) {
  const running = session.status === "running";
  const tick = useNow();
  const at = running ? tick : now;
  const row = timeRow(live ? { ...session, ...live, status: session.status } : session, at, formatDuration, formatClock);
  const Icon = rowIcons[row.icon];
  return (
    <li className="flex flex-col py-0.5" data-session={session.id}>
      <div className="flex items-center gap-2">
        <span className="w-28 shrink-0">{formatDay(new Date(session.started_at).toISOString(), false, zone, now)}</span>
        {names ? <span className="truncate">{(session.user_name ?? "").split(" ")[0]}</span> : null}
        <Icon size={12} aria-label={row.icon === "travel" ? trayTexts.travel : modeLabels[row.icon]} className="shrink-0 text-fg-3" />
        <span className={classNames("flex-1", running && "tnum")}>{running ? formatClock(row.workMs) : formatDuration(row.workMs / 1000)}</span>
        {row.interruptions > 0 ? <span className="text-fg-3" title={trayTexts.interruptions(row.interruptions)}>{row.interruptions}×</span> : null}
        <span className="text-fg-3">{row.badge}</span>
        {row.money && session.amount != null ? <span className="tnum">{formatMoney(moneyValue(session.amount), session.currency ?? null)}</span> : null}
      </div>
      {row.idle ? <div className="pl-[7.5rem] text-[11.5px] text-fg-3">{row.idle}</div> : null}
      {row.line ? <div className="pl-[7.5rem] text-[11.5px] text-focus">{row.line}</div> : null}
    </li>
  );
}

/** Enter presses a footer's main button: not while typing, on a button or link, or under a dialog or menu. */
function useEnterPresses(press: () => void) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Enter" || e.metaKey || e.ctrlKey || e.altKey || e.shiftKey || e.defaultPrevented) return;
      const t = e.target as HTMLElement | null;
      if (t && (isTyping(t) || t.closest("button,a"))) return;
      if (modalOpen() || useUiStore.getState().confirm) return;
      e.preventDefault();
      press();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
}

const goToTimer = (onClose: () => void) => {
  useUiStore.getState().go("focus");
  onClose();
};

/** The running task's controls: Interruption or Resume, Stop and the timer with its clock; else one way to the timer. */
function RunningControls({ session, onClose }: { session: Session; onClose: () => void }) {
  const now = useRhythmTick(session);
  const view = runningTray(sessionStateAt(session, now), formatClock);
  const main = () => {
    if (!view.live) goToTimer(onClose);
    else void sendSessionEvent(view.main === "interruption" ? "pause" : "resume");
  };
  useEnterPresses(main);
  if (!view.live) {
    return (
      <Button variant="ghost" onClick={() => goToTimer(onClose)}>
        {trayTexts.runningGoToTimer}
      </Button>
    );
  }
  return (
    <>
      {view.main === "interruption" ? (
        <Button variant="primary" onClick={main}>
          {trayTexts.interruption}
        </Button>
      ) : (
        <Button variant="coral" onClick={main}>
          {trayTexts.resume}
        </Button>
      )}
      <Button variant="secondary" onClick={() => { void stopTimer(); onClose(); }} title={trayTexts.stopTitle}>
        {trayTexts.stop}
      </Button>
      <Button variant="ghost" className="tnum" title={view.clockTitle} onClick={() => goToTimer(onClose)}>
        {view.clock}
      </Button>
    </>
  );
}

function TaskActions({ board, task, actions, onClose, zone, now }: { board: Board; task: Task; actions: BoardActions; onClose: () => void; zone: string; now: number }) {
  const active = (useActiveSession().data ?? null) as Session | null;
  const ask = useUiStore((s) => s.ask);
  const runningHere = !!active && String(active.connection_id) === String(task.connection_id) && active.board_id === task.board_id && active.task_id === task.id;
  const sprint = (boardPageLinks().useSprintCards ?? noSprintCards)();
  const goToSprintCard = boardPageLinks().startSprintCard;
  const runningRef = active && active.task_id != null && active.board_id != null ? { connection_id: String(active.connection_id), board_id: active.board_id, task_id: active.task_id } : null;
  const sprintState = sprintCardState(refOf(task), sprint, runningRef);
  const sprintMain = goToSprintCard && (sprintState === "skipTo" || sprintState === "backTo" || sprintState === "backToCurrent") ? sprintState : null;
  const otherRunning = !!active && !runningHere && sprintState !== "skipTo" && sprintState !== "startPauses" ? active.task_title ?? "" : null;
  const done = board.columns.find((c) => c.id === task.column_id)?.kind === "done";
  const [starting, setStarting] = useState(false);

  const start = async () => {
    setStarting(true);
    const ok = sprintMain && goToSprintCard ? await goToSprintCard(refOf(task)) : await actions.start(task);
    setStarting(false);
    if (ok) onClose();
  };
  const complete = async () => {
    // A chained job's running step asks the job's own question: end the step and start the next, or finish the job.
    if (runningHere && chainsNext(board, active)) {
      await finishJobStep(board);
      return;
    }
    if (!(await Promise.resolve(boardLinks().askToSaveChanges(task, "complete")))) return;
    const doneColumn = firstDoneColumn(board);
    const columnName = board.columns.find((c) => c.id === doneColumn)?.name ?? "done";
    const running = runningHere ? cachedActiveSession() : null;
    const body = [
      trayTexts.completeBody(task.title, columnName, completionArchives(board)),
      running ? boardLinks().putBackNote(running) : null,
      isSharedMissiveInbox(board, task) ? trayTexts.missiveShared : null,
    ].filter(Boolean).join(" ");
    ask({ title: trayTexts.completeTitle, body, confirmLabel: trayTexts.complete, onConfirm: () => void actions.complete(task, { asked: true }) });
  };

  return (
    <footer className="flex flex-col gap-2 border-t border-line px-5 py-3">
      {otherRunning !== null ? <p className="text-[12px] text-fg-3">{trayTexts.otherRunning(otherRunning)}</p> : null}
      <div className="flex flex-wrap items-center gap-2">
        {runningHere ? (
          <RunningControls session={active} onClose={onClose} />
        ) : isTempTask(task) ? null : (
          <StartControls sprintMain={sprintMain} sprintState={sprintState} otherRunning={otherRunning} starting={starting} start={start} />
        )}
        {sprintState === "startPauses" && !runningHere ? <span className="text-[12px] text-amber">{trayTexts.pausesSprint}</span> : null}
        <boardSlots.Slot name="trayActions" board={board} task={task} />
        <span className="flex-1" />
        {!done && !isTempTask(task) ? (
          <Button variant="ghost" onClick={() => void complete()}>
            {trayTexts.complete}
          </Button>
        ) : null}
      </div>
      {task.updated_at ? <p className="text-[11.5px] text-fg-3">{trayTexts.updated(formatDay(task.updated_at, true, zone, now))}</p> : null}
    </footer>
  );
}

/** The start button of a task that is not running: back to or skip to the sprint card, else Start timer. */
function StartControls({ sprintMain, sprintState, otherRunning, starting, start }: {
  sprintMain: "skipTo" | "backTo" | "backToCurrent" | null;
  sprintState: ReturnType<typeof sprintCardState>;
  otherRunning: string | null;
  starting: boolean;
  start: () => Promise<void>;
}) {
  useEnterPresses(() => void start());
  if (sprintMain) {
    return (
      <Button
        variant="primary"
        loading={starting}
        icon={<Play size={14} />}
        title={sprintMain === "skipTo" ? trayTexts.skipToThisTitle : trayTexts.backToSprintHereTitle}
        onClick={() => void start()}
      >
        {sprintMain === "skipTo" ? trayTexts.skipToThis : trayTexts.backToSprintHere}
      </Button>
    );
  }
  return (
    <Button
      variant={otherRunning !== null || sprintState === "startPauses" ? "secondary" : "primary"}
      loading={starting}
      icon={<Play size={14} />}
      title={sprintState === "startPauses" ? trayTexts.startPausesTitle : otherRunning !== null ? trayTexts.alreadyRunning(otherRunning) : undefined}
      onClick={() => void start()}
    >
      {trayTexts.startTimer}
    </Button>
  );
}
