// The Board screen: one board of the current space as Kanban or list, with its header, status
// chips, picked bar and card menu.
import { useDndMonitor } from "@dnd-kit/core";
import { ExternalLink, RefreshCw, Search } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { openInProvider } from "../../core/bridge/index.ts";
import { useBoards, useBoardTasks, useMe, useSettings } from "../../core/cache/hooks.ts";
import { deviceTimeZone } from "../../core/cache/time.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Column, Task } from "../../core/hub/records.ts";
import { Button, EmptyState, Segmented } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useBoardsStore } from "../store.ts";
import { boardInSpace, switchSpace, useCurrentSpace } from "../../core/spaces/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { currentStartOptions } from "../../sessions/start/index.ts";
import { BoardTreeContext, useMinuteNow } from "./family.ts";
import { useParentAutoFinish, useTaskTree } from "../hooks.ts";
import { useBoardActions } from "../actions.ts";
import {
  boardKeyOf,
  boardSortLabels,
  boardViewOf,
  canEditStatuses,
  cardsPerColumn,
  columnColor,
  columnsInView,
  defaultBoardSort,
  firstDoneColumn,
  hiddenColumnsOf,
  isTempTask,
  orderNoteProvider,
  providerName,
  refOf,
  shownBoardOf,
  toggleHiddenColumn,
  type BoardSort,
} from "../model/index.ts";
import { boardSlots } from "../slots.tsx";
import { ColumnStatusMenu, StatusesDialog } from "../statuses/index.ts";
import { completeTasks, moveTasks, queueTasks } from "./bulk.ts";
import { FailedWritesBanner } from "./Card.tsx";
import { BoardMenu, BoardSwitcher, NewTaskButton, refreshBoard, SortMenu } from "./Header.tsx";
import { BoardDragArea, KanbanBoard } from "./Kanban.tsx";
import { boardPageLinks } from "./links.ts";
import { LoadingNote } from "./LoadingNote.tsx";
import { PointMenu, type MenuEntry } from "./Menu.tsx";
import { pickRange, useBoardSelectionStore } from "./selection.ts";
import { TaskList } from "./TaskList.tsx";
import { pageTexts } from "./texts.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { PickedBar } from "./PickedBar.tsx";

function useZone(): string {
  const settings = useSettings();
  return typeof settings.timezone === "string" && settings.timezone ? settings.timezone : deviceTimeZone();
}

export function BoardScreen() {
  const boardsQuery = useBoards();
  const space = useCurrentSpace();
  const boardKey = useUiStore((s) => s.boardKey);
  const setBoard = useUiStore((s) => s.setBoard);
  const all = boardsQuery.data;
  const inSpace = useMemo(() => (all ?? []).filter((b) => boardInSpace(b, space)), [all, space]);
  const board = shownBoardOf(inSpace, boardKey);

  useEffect(() => {
    if (!all) return;
    const named = all.find((b) => boardKeyOf(b) === boardKey);
    if (named && !boardInSpace(named, space)) {
      // A board of another space: go to that space.
      switchSpace(named.shared && !named.shared.mine ? named.shared.workspace_id : null);
      return;
    }
    if (board && boardKeyOf(board) !== boardKey) setBoard(boardKeyOf(board));
  }, [all, board, boardKey, setBoard, space]);

  if (boardsQuery.isPending) {
    return (
      <div className="flex h-full flex-col gap-3 p-5">
        <LoadingNote what={pageTexts.yourBoards} provider={null} onRetry={() => void boardsQuery.refetch()} />
        <div className="flex gap-3">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-72 w-[280px] animate-pulse rounded-xl bg-surface" />
          ))}
        </div>
      </div>
    );
  }
  if (boardsQuery.isError && !all) {
    return (
      <EmptyState
        title={pageTexts.couldNotLoadBoards}
        body={errorText(boardsQuery.error)}
        action={<Button onClick={() => void boardsQuery.refetch()}>{pageTexts.retry}</Button>}
      />
    );
  }
  if (!board) return <NoBoards anyBoards={(all ?? []).length > 0} />;
  return (
    <>
      <BoardView key={boardKeyOf(board)} board={board} boards={inSpace} />
      <StatusesDialog />
    </>
  );
}

function NoBoards({ anyBoards }: { anyBoards: boolean }) {
  const space = useCurrentSpace();
  const go = useUiStore((s) => s.go);
  const links = boardPageLinks();
  const buttons = (
    <div className="flex gap-2">
      {links.newBoard ? (
        <Button variant="primary" onClick={links.newBoard}>
          {pageTexts.newBoard}
        </Button>
      ) : null}
      <Button onClick={() => go("connections")}>{pageTexts.openConnections}</Button>
    </div>
  );
  if (space.kind === "team") {
    const name = space.workspace.name;
    return space.workspace.can_make_boards ? (
      <EmptyState title={pageTexts.noBoardsHere} body={pageTexts.spaceHint(name)} action={buttons} />
    ) : (
      <EmptyState title={pageTexts.noBoardsHere} body={pageTexts.spaceForbids(name)} />
    );
  }
  return <EmptyState title={anyBoards ? pageTexts.noBoardsHere : pageTexts.noBoards} body={pageTexts.personalHint} action={buttons} />;
}

function OrderNote({ board }: { board: Board }) {
  const key = `vantle.orderNote.${boardKeyOf(board)}`;
  const [dismissed, setDismissed] = useState(() => localStorage.getItem(key) === "1");
  if (dismissed) return null;
  return (
    <div className="mb-2 flex items-center gap-3 rounded-lg bg-raised px-3 py-2 text-[12.5px] text-fg-2">
      <span className="flex-1">{pageTexts.orderNote(orderNoteProvider(board.provider))}</span>
      <button
        type="button"
        className="text-focus"
        onClick={() => {
          localStorage.setItem(key, "1");
          setDismissed(true);
        }}
      >
        {pageTexts.dismiss}
      </button>
    </div>
  );
}

function BoardView({ board, boards }: { board: Board; boards: Board[] }) {
  const key = boardKeyOf(board);
  const ui = useUiStore();
  const zone = useZone();
  const now = useMinuteNow();
  const me = useMe().data;
  const userId = useAuthStore((s) => (s.user as { id?: number } | null)?.id ?? null);
  const tasksQuery = useBoardTasks(board);
  const tasks = useMemo(() => tasksQuery.data ?? [], [tasksQuery.data]);
  const tree = useTaskTree(board);
  // Headings whose subtasks are all done finish, however the last one got done: here, in another
  // window, on another device or through the hub.
  useParentAutoFinish(board, tasksQuery.data);
  const actions = useBoardActions(board);
  const active = useActiveSession().data as { connection_id?: unknown; board_id?: string | null; task_id?: string | null } | null | undefined;
  const runningId = active && String(active.connection_id) === String(board.connection_id) && active.board_id === board.id ? (active.task_id ?? null) : null;
  const selection = useBoardSelectionStore();
  const picked = selection.board === key ? selection.ids : [];
  const [refreshing, setRefreshing] = useState(false);
  const area = useRef<HTMLDivElement>(null);
  const [reordered, setReordered] = useState(false);
  const space = useCurrentSpace();

  const search = useBoardsStore((s) => s.boardSearch[key] ?? "");
  const sort: BoardSort = ui.boardSort[key] ?? defaultBoardSort;
  const hidden = hiddenColumnsOf(board, ui.columnFilter);
  const view = boardViewOf(board, ui.boardViews, ui.boardView);
  const hideSubtasks = !!ui.hideSubtasks[key];
  // The hidden columns are a new list each render: the memo follows their names.
  const hiddenNames = hidden.join("\n");
  const columns = useMemo(
    () => columnsInView(board, tasks, { search, hideSubtasks, sort, hidden }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [board, tasks, search, hideSubtasks, sort, hiddenNames],
  );
  const counts = useMemo(() => cardsPerColumn(tasks), [tasks]);

  // Picks go when the board changes, and with Escape or a click outside cards and menus.
  useEffect(() => () => useBoardSelectionStore.getState().clear(), []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || useBoardSelectionStore.getState().ids.length === 0) return;
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable)) return;
      if (document.querySelector('[role="dialog"],[role="alertdialog"],[role="menu"],[role="listbox"]')) return;
      useBoardSelectionStore.getState().clear();
    };
    const onDown = (e: PointerEvent) => {
      const t = e.target as HTMLElement | null;
      if (!t || useBoardSelectionStore.getState().ids.length === 0) return;
      if (t.closest('[data-card],[data-row],[role="menu"],[role="dialog"],[role="alertdialog"],button,input,select,textarea,a,[data-picked-bar]')) return;
      useBoardSelectionStore.getState().clear();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, []);

  const onOpen = useCallback(
    (task: Task, e: React.MouseEvent, order: string[]) => {
      if (isTempTask(task)) return;
      if (e.metaKey || e.ctrlKey) {
        useBoardSelectionStore.getState().toggle(key, task.id);
        return;
      }
      if (e.shiftKey) {
        pickRange(key, task.id, order);
        return;
      }
      useBoardSelectionStore.getState().clear();
      useUiStore.getState().showTask({ ...refOf(task), title: task.title });
    },
    [key],
  );
  const onMenu = useCallback(
    (task: Task, e: React.MouseEvent) => {
      const s = useBoardSelectionStore.getState();
      if (!(s.board === key && s.ids.includes(task.id))) s.set(key, [], task.id);
      s.openMenu({ x: e.clientX, y: e.clientY, taskId: task.id });
    },
    [key],
  );
  const onComplete = useCallback((task: Task) => void actions.complete(task), [actions]);
  const onStart = useCallback((task: Task) => void actions.start(task), [actions]);
  const setSort = (next: BoardSort) => ui.setBoardSort(key, next);
  const inFlight = useMemo(() => new Set<string>(), []);

  const shownCount = columns.reduce((n, c) => n + c.cards.length, 0);
  // Kept while the board and its counts stay, so the columns are not all drawn again for nothing.
  const editable = canEditStatuses(board);
  const columnMenu = useMemo(
    () => (editable ? (column: Column) => <ColumnStatusMenu board={board} column={column} cards={counts.get(column.id) ?? 0} /> : undefined),
    [editable, board, counts],
  );

  return (
    <BoardTreeContext.Provider value={tree}>
      <BoardDragArea>
        <div ref={area} className="flex h-full min-h-0 flex-col gap-2 p-4">
          <header className="flex flex-wrap items-center gap-2">
            <BoardSwitcher board={board} boards={boards} space={space} zone={zone} meId={me?.id ?? userId} />
            <label className="relative flex items-center">
              <Search size={14} aria-hidden className="absolute left-2 text-fg-3" />
              <input
                type="search"
                aria-label={pageTexts.search}
                placeholder={pageTexts.search}
                value={search}
                onChange={(e) => useBoardsStore.getState().setBoardSearch(key, e.target.value)}
                className="h-8 w-48 rounded-md border border-line bg-raised pl-7 pr-2 text-[13px] text-fg outline-none focus:border-focus"
              />
            </label>
            <NewTaskButton board={board} boards={boards} actions={actions} zone={zone} />
            {boardPageLinks().newJob && !(space.kind === "team" && !space.workspace.can_make_boards) ? (
              <Button size="sm" onClick={() => boardPageLinks().newJob!()}>
                {pageTexts.newJob}
              </Button>
            ) : null}
            <span className="flex-1" />
            <Button
              size="sm"
              variant="ghost"
              aria-label={pageTexts.refresh}
              title={pageTexts.refresh}
              icon={<RefreshCw size={14} className={refreshing ? "animate-spin" : undefined} />}
              onClick={async () => {
                setRefreshing(true);
                await refreshBoard(board);
                setRefreshing(false);
              }}
            />
            {board.url ? (
              <Button size="sm" variant="ghost" icon={<ExternalLink size={14} />} onClick={() => void openInProvider(board.url!, null)}>
                {pageTexts.openInProvider}
              </Button>
            ) : null}
            <SortMenu sort={sort} tasks={tasks} onChange={setSort} />
            <BoardMenu board={board} boards={boards} tasks={tasks} space={space} />
            <Segmented
              layoutId="board-view"
              size="sm"
              value={view}
              options={[
                { value: "kanban", label: pageTexts.kanban },
                { value: "list", label: pageTexts.list },
              ]}
              onChange={(v) => ui.setBoardViewFor(key, v)}
            />
          </header>
          <div className="flex flex-wrap gap-1.5" role="group" aria-label="Statuses">
            {board.columns.map((c) => {
              const on = !hidden.includes(c.id);
              return (
                <button
                  key={c.id}
                  type="button"
                  aria-pressed={on}
                  className="inline-flex items-center gap-1.5 rounded-full border border-line px-2.5 py-0.5 text-[12px] text-fg-2 aria-pressed:border-line-strong aria-pressed:text-fg aria-[pressed=false]:opacity-50"
                  onClick={() => ui.setColumnFilter(key, toggleHiddenColumn(board.columns, hidden, c.id))}
                >
                  <span className="h-2 w-2 rounded-full" style={{ background: columnColor(c) }} />
                  {c.name}
                  <span className="text-fg-3">{counts.get(c.id) ?? 0}</span>
                </button>
              );
            })}
          </div>
          <boardSlots.Slot name="boardHeader" board={board} />
          <FailedWritesBanner board={board} tasks={tasks} />
          {tasksQuery.isPending ? <LoadingNote what={board.name} provider={board.provider} onRetry={() => void tasksQuery.refetch()} /> : null}
          {reordered && board.order === "vantle" && board.provider !== "native" ? <OrderNote board={board} /> : null}
          {tasksQuery.isError && !tasksQuery.data ? (
            <EmptyState
              title={pageTexts.couldNotLoadTasks}
              body={errorText(tasksQuery.error)}
              action={<Button onClick={() => void tasksQuery.refetch()}>{pageTexts.retry}</Button>}
            />
          ) : view === "kanban" ? (
            <div className="min-h-0 flex-1">
              <KanbanBoard
                board={board}
                columns={columns}
                all={tasks}
                loading={tasksQuery.isPending}
                sort={sort}
                actions={actions}
                picked={picked}
                runningId={runningId}
                inFlight={inFlight}
                now={now}
                zone={zone}
                onOpen={onOpen}
                onMenu={onMenu}
                onComplete={onComplete}
                onStart={onStart}
                onSwitchToManual={() => setSort(defaultBoardSort)}
                onReordered={() => setReordered(true)}
                columnMenu={columnMenu}
              />
            </div>
          ) : (
            <div className="min-h-0 flex-1 overflow-hidden">
              {shownCount === 0 && search.trim() !== "" ? (
                <p className="px-2 py-10 text-center text-[13px] text-fg-3">{pageTexts.noMatch}</p>
              ) : (
                <TaskList
                  board={board}
                  columns={columns}
                  picked={picked}
                  runningId={runningId}
                  openId={ui.openTask && ui.openTask.board_id === board.id ? ui.openTask.task_id : null}
                  now={now}
                  zone={zone}
                  onOpen={onOpen}
                  onMenu={onMenu}
                  onComplete={onComplete}
                  onStart={onStart}
                />
              )}
            </div>
          )}
          <FocusPill within={area} tasks={tasks} shown={picked.length === 0 && !ui.openTask} />
          {picked.length > 0 ? <PickedBar board={board} tasks={tasks} picked={picked} actions={actions} /> : null}
          {selection.menu && selection.board === key ? (
            <CardMenu
              board={board}
              tasks={tasks}
              taskId={selection.menu.taskId}
              x={selection.menu.x}
              y={selection.menu.y}
              picked={picked}
              actions={actions}
              sort={sort}
              view={view}
              onClose={() => useBoardSelectionStore.getState().openMenu(null)}
            />
          ) : null}
          <boardSlots.Slot name="pageDialogs" board={board} />
        </div>
      </BoardDragArea>
    </BoardTreeContext.Provider>
  );
}

/**
 * While a card holds the keyboard focus and none is being dragged: how to open it. The focused card is
 * followed here, not by the board, so a card taking the focus (a click on it too) redraws only this pill.
 * The pill comes and goes inside a fixed box that stays in place: adding a box to the board's own
 * layout would lay out every card again (a mouse press on a card focuses it).
 */
function FocusPill({ within, tasks, shown }: { within: React.RefObject<HTMLElement | null>; tasks: readonly Task[]; shown: boolean }) {
  const [focused, setFocused] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  useDndMonitor(useMemo(() => ({ onDragStart: () => setDragging(true), onDragEnd: () => setDragging(false), onDragCancel: () => setDragging(false) }), []));
  useEffect(() => {
    const area = within.current;
    if (!area) return;
    const onIn = (e: FocusEvent) => setFocused((e.target as HTMLElement).getAttribute?.("data-card") ?? null);
    const onOut = () => setFocused(null);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setFocused(null);
    };
    area.addEventListener("focusin", onIn);
    area.addEventListener("focusout", onOut);
    area.addEventListener("keydown", onKey);
    return () => {
      area.removeEventListener("focusin", onIn);
      area.removeEventListener("focusout", onOut);
      area.removeEventListener("keydown", onKey);
    };
  }, [within]);
  const task = focused === null || !shown || dragging ? null : tasks.find((t) => t.id === focused);
  return (
    <div className="pointer-events-none fixed bottom-5 left-1/2 z-30 -translate-x-1/2" data-focus-pill="">
      {task ? (
        <div
          role="status"
          className="pointer-events-auto flex max-w-[80vw] items-center gap-2 rounded-full border border-line bg-surface px-4 py-1.5 text-[12.5px] text-fg-2 shadow-xl"
        >
          <span className="truncate">{pageTexts.focusPill(task.title)}</span>
          <button
            type="button"
            className="text-focus"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => useUiStore.getState().showTask({ ...refOf(task), title: task.title })}
          >
            {pageTexts.open}
          </button>
        </div>
      ) : null}
    </div>
  );
}

function CardMenu({
  board,
  tasks,
  taskId,
  x,
  y,
  picked,
  actions,
  sort,
  view,
  onClose,
}: {
  board: Board;
  tasks: Task[];
  taskId: string;
  x: number;
  y: number;
  picked: string[];
  actions: ReturnType<typeof useBoardActions>;
  sort: BoardSort;
  view: "kanban" | "list";
  onClose: () => void;
}) {
  const task = tasks.find((t) => t.id === taskId);
  if (!task) return null;
  const links = boardPageLinks();
  const many = picked.length > 1 && picked.includes(taskId);
  const chosen = many ? tasks.filter((t) => picked.includes(t.id)) : [task];
  const moveEntries: MenuEntry[] = board.columns.map((c) => ({
    label: c.name,
    hint: chosen.every((t) => t.column_id === c.id) ? pageTexts.here : undefined,
    onPick: () => void moveTasks(actions, chosen, c.id, tasks),
  }));
  const entries: MenuEntry[] = [];
  if (many) {
    entries.push({ kind: "heading", label: pageTexts.nCards(chosen.length) });
    entries.push({ kind: "heading", label: pageTexts.moveTo }, ...moveEntries);
    entries.push({ label: pageTexts.complete, onPick: () => void completeTasks(actions, chosen, board) });
    if (links.addToQueue) entries.push({ label: pageTexts.addToQueue, onPick: () => void queueTasks(board, chosen) });
    if (links.startSprint)
      entries.push({
        label: pageTexts.startSprint,
        onPick: () => {
          void links.startSprint!(board, chosen);
          useBoardSelectionStore.getState().clear();
        },
      });
    entries.push({ kind: "separator" }, { label: pageTexts.letThemGo, hint: "Esc", onPick: () => useBoardSelectionStore.getState().clear() });
  } else {
    const column = tasks.filter((t) => t.column_id === task.column_id);
    const firstInColumn = column[0]?.id === task.id;
    entries.push(
      { label: pageTexts.open, hint: "↵", onPick: () => useUiStore.getState().showTask({ ...refOf(task), title: task.title }) },
      { label: pageTexts.startTimer, onPick: () => void actions.start(task) },
      { label: pageTexts.startTravel, onPick: () => void actions.start(task, { choice: { ...currentStartOptions(), kind: "travel" } }) },
    );
    if (links.addToQueue) entries.push({ label: pageTexts.addToQueue, onPick: () => void queueTasks(board, [task]) });
    if (board.subtasks && !task.parent_id) {
      entries.push({
        label: pageTexts.addSubtask,
        onPick: () => {
          useBoardSelectionStore.getState().askAddSubtask(task.id);
          useUiStore.getState().showTask({ ...refOf(task), title: task.title });
        },
      });
    }
    entries.push({ kind: "separator" }, { kind: "heading", label: pageTexts.moveTo }, ...moveEntries);
    if (!firstInColumn && !task.parent_id && (view === "kanban" || sort.by === "manual")) {
      entries.push({
        label: pageTexts.moveToTop,
        onPick: () => {
          if (sort.by !== "manual")
            showToast("info", pageTexts.sortedNoReorder(boardSortLabels[sort.by]), {
              label: pageTexts.switchToManual,
              run: () => useUiStore.getState().setBoardSort(boardKeyOf(board), defaultBoardSort),
            });
          else void actions.place(task, task.column_id, null);
        },
      });
    }
    if (task.column_id !== firstDoneColumn(board)) entries.push({ label: pageTexts.complete, onPick: () => void actions.complete(task) });
    entries.push({ kind: "separator" });
    if (task.url) {
      entries.push(
        { label: pageTexts.openIn(providerName(board.provider)), onPick: () => void openInProvider(task.url!, null) },
        { label: pageTexts.copyLink, onPick: () => void navigator.clipboard?.writeText(task.url!).then(() => showToast("success", pageTexts.linkCopied)) },
      );
    }
    if (task.public_id) {
      const id = task.public_id;
      entries.push({
        label: pageTexts.copyId(id),
        onPick: () => void navigator.clipboard?.writeText(id).then(() => showToast("success", pageTexts.idCopied(id))),
      });
    }
    entries.push({ label: pageTexts.pickOut, hint: pageTexts.pickOutKey, onPick: () => useBoardSelectionStore.getState().toggle(boardKeyOf(board), task.id) });
  }
  return <PointMenu x={x} y={y} entries={entries} onClose={onClose} label={many ? pageTexts.nCards(chosen.length) : task.title} />;
}
