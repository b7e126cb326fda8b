// The task tray: a 440-pixel drawer from the right where one task is read and edited in full,
// walked through its column or queue, started and completed.
import { AnimatePresence, motion } from "framer-motion";
import { ChevronDown, ChevronUp, Copy, ExternalLink, ListTree, Play, X } from "lucide-react";
import { Component, useEffect, useMemo, useState, type ReactNode } from "react";
import { openInProvider } from "../../core/bridge/index.ts";
import { useAllBoards, useBoardLabels, useBoards, useBoardTasks, useSettings, useTask } from "../../core/cache/hooks.ts";
import { deviceTimeZone, formatDay } from "../../core/cache/time.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Task, Session } from "../../core/hub/records.ts";
import { Button, classNames } from "../../core/kit/index.ts";
import { useUiStore, type OpenTask, type TrayWalk } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { cachedActiveSession, useActiveSession } from "../../sessions/index.ts";
import { useMinuteNow } from "../page/family.ts";
import { useBoardActions, type BoardActions } from "../actions.ts";
import { boardLinks } from "../links.ts";
import {
  boardKeyOf,
  canEditStatuses,
  chooseWalk,
  completionArchives,
  defaultBoardSort,
  firstDoneColumn,
  firstTodoColumn,
  isSharedMissiveInbox,
  isTempTask,
  providerName,
  queueRefs,
  refOf,
  sortTasks,
  sprintCardState,
  sprintWalkPlace,
  walkChoices,
  walkPlace,
  type TaskTree,
  type WalkKind,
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
import { isTyping, modalOpen } from "./keys.ts";
import { TaskTime } from "./TaskTime.tsx";
import { RunningControls, StartControls } from "./TimerControls.tsx";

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
          <motion.div
            className="absolute inset-0 bg-black/30"
            data-tray-backdrop=""
            initial={{ opacity: 0 }}
            animate={{ opacity: 1 }}
            exit={{ opacity: 0 }}
            onClick={close}
          />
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
        <Button className="mt-3" onClick={() => void query.refetch()}>
          {trayTexts.retry}
        </Button>
      </TrayFrame>
    );
  }
  if (!board || !query.data) {
    return (
      <TrayFrame title={board?.name ?? null} onClose={onClose}>
        <h2 className="text-[18px] font-semibold text-fg">{open.title}</h2>
        <div className="mt-4 flex flex-col gap-2">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-5 animate-pulse rounded bg-raised" />
          ))}
        </div>
      </TrayFrame>
    );
  }
  return <TrayLoaded board={board} task={query.data} onClose={onClose} fieldsLoading={query.isPlaceholderData} />;
}

function TrayFrame({
  title,
  board,
  task,
  walk,
  onClose,
  children,
  footer,
}: {
  title: string | null;
  board?: Board;
  task?: Task;
  walk?: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
}) {
  return (
    <>
      <header className="flex items-center gap-2 border-b border-line px-4 py-2.5">
        {board ? <ProviderIcon provider={board.provider} size={14} /> : null}
        <span className="min-w-0 flex-1 truncate text-[12.5px] text-fg-2">{title ?? "…"}</span>
        {task ? <SyncChip task={task} /> : null}
        {walk}
        <button
          type="button"
          aria-label={trayTexts.close}
          title={trayTexts.close}
          className="rounded p-1 text-fg-3 hover:bg-raised hover:text-fg"
          onClick={onClose}
        >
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
  const stored = useUiStore((s) => s.trayWalk);
  const fromQueue = useUiStore((s) => s.trayQueue);
  const sprint = (boardPageLinks().useSprintCards ?? noSprintCards)();
  const card = refOf(task);
  // The queue walked, or the one the tray was opened from while another list is walked.
  const queueWalk = stored?.kind === "queue" ? stored : fromQueue;
  const kind = chooseWalk(stored, card, sprint, stored?.kind === "queue" ? queueWalk : null);
  const column = board.columns.find((c) => c.id === task.column_id);
  const queue = kind === "queue" ? queueWalk : null;
  const refs = queue ? queueRefs(queue) : list.map((t) => refOf(t));
  const place =
    kind === "sprint" ? sprintWalkPlace(sprint, card) : walkPlace(refs, (r) => String(r.task_id) === String(task.id) && r.board_id === task.board_id);
  const name = kind === "sprint" ? trayTexts.sprint : queue ? queue.name : column?.name || trayTexts.column;
  const choices = walkChoices(card, sprint, queueWalk, column?.name ?? null);
  const walkOf = (k: WalkKind): TrayWalk => (k === "sprint" ? { kind: "sprint" } : k === "queue" && queueWalk ? queueWalk : { kind: "column" });
  const step = (to: typeof place.previous) => {
    if (!to) return;
    const hit = list.find((t) => t.id === String(to.task_id));
    const title = hit?.title ?? (to as { task_title?: string }).task_title ?? "";
    const ref = { connection_id: to.connection_id, board_id: to.board_id, task_id: String(to.task_id) };
    useUiStore.getState().walkTray({ ...ref, title }, walkOf(kind));
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (
        (e.key !== "ArrowUp" && e.key !== "ArrowDown") ||
        e.altKey ||
        e.metaKey ||
        e.ctrlKey ||
        isTyping(e.target) ||
        modalOpen() ||
        useUiStore.getState().confirm
      )
        return;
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
          button={
            <>
              <ListTree size={13} aria-hidden />
              {trayTexts.walkOf(name, place.index, place.total)}
            </>
          }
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
      <button
        type="button"
        aria-label={trayTexts.walkPrevious}
        title={trayTexts.walkPrevious}
        disabled={!place.previous}
        className="rounded p-0.5 hover:bg-raised disabled:opacity-30"
        onClick={() => step(place.previous)}
      >
        <ChevronUp size={14} aria-hidden />
      </button>
      <button
        type="button"
        aria-label={trayTexts.walkNext}
        title={trayTexts.walkNext}
        disabled={!place.next}
        className="rounded p-0.5 hover:bg-raised disabled:opacity-30"
        onClick={() => step(place.next)}
      >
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
  const columnList = useMemo(
    () =>
      sortTasks(
        list.filter((t) => t.column_id === task.column_id && !isTempTask(t)),
        sort,
      ),
    [list, task.column_id, sort],
  );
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
          <dd>
            <DateField board={board} task={task} which="start" actions={actions} zone={zone} now={now} done={done} />
          </dd>
          <dt className="pt-1 text-fg-3">{trayTexts.due}</dt>
          <dd>
            <DateField board={board} task={task} which="due" actions={actions} zone={zone} now={now} done={done} />
          </dd>
          <boardSlots.Slot name="trayFields" board={board} task={task} />
          <dt className="pt-1 text-fg-3">{trayTexts.labels}</dt>
          <dd>
            <LabelEditor board={board} task={task} actions={actions} colours={colours} canColour={canEditStatuses(board)} />
          </dd>
          {board.provider === "native" ? (
            <>
              <dt className="pt-1 text-fg-3">{trayTexts.allotted}</dt>
              <dd>
                <AllottedEditor task={task} actions={actions} />
              </dd>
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
              <button
                type="button"
                className={classNames("min-w-0 flex-1 break-words text-left", isDone ? "text-fg-3 line-through" : "text-fg")}
                onClick={() => useUiStore.getState().showTask({ ...refOf(s), title: s.title })}
              >
                {s.title}
              </button>
              <span className="text-[11.5px] text-fg-3">{column?.name}</span>
              {!isDone && active?.task_id !== s.id ? (
                <button
                  type="button"
                  aria-label={trayTexts.startSub(s.title)}
                  className="rounded p-0.5 text-fg-3 hover:text-focus"
                  onClick={() => void actions.start(s)}
                >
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

function TaskActions({
  board,
  task,
  actions,
  onClose,
  zone,
  now,
}: {
  board: Board;
  task: Task;
  actions: BoardActions;
  onClose: () => void;
  zone: string;
  now: number;
}) {
  const active = (useActiveSession().data ?? null) as Session | null;
  const ask = useUiStore((s) => s.ask);
  const runningHere =
    !!active && String(active.connection_id) === String(task.connection_id) && active.board_id === task.board_id && active.task_id === task.id;
  const sprint = (boardPageLinks().useSprintCards ?? noSprintCards)();
  const goToSprintCard = boardPageLinks().startSprintCard;
  const runningRef =
    active && active.task_id != null && active.board_id != null
      ? { connection_id: String(active.connection_id), board_id: active.board_id, task_id: active.task_id }
      : null;
  const sprintState = sprintCardState(refOf(task), sprint, runningRef);
  const sprintMain = goToSprintCard && (sprintState === "skipTo" || sprintState === "backTo" || sprintState === "backToCurrent") ? sprintState : null;
  const otherRunning = !!active && !runningHere && sprintState !== "skipTo" && sprintState !== "startPauses" ? (active.task_title ?? "") : null;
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
    ]
      .filter(Boolean)
      .join(" ");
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
