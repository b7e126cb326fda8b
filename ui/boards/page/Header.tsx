// The board page's header controls: the board switcher, the new-task panel, the sort menu and the
// board menu.
import { useQuery } from "@tanstack/react-query";
import { ArrowDownUp, ChevronDown, MoreHorizontal, Plus } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { TaskEntry, type TaskEntryHandle, type TaskEntryValue } from "../entry/index.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { hasStartMode } from "../../sessions/start/index.ts";
import { useConnections } from "../../core/cache/hooks.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { changeBoardCovers, hideBoard, removeBoard, setParentHeadings } from "../../core/spaces/boards.ts";
import type { Space } from "../../core/records.ts";
import { Button } from "../../core/kit/index.ts";
import type { BoardActions } from "../actions.ts";
import {
  boardKeyOf,
  boardSortChoices,
  boardSortLabels,
  canEditStatuses,
  comingUpPick,
  deleteBoardBody,
  firstTodoColumn,
  isTempTask,
  neighbourBoard,
  providerName,
  splitBoardName,
  type BoardSort,
} from "../model/index.ts";
import { ProviderIcon } from "../../core/kit/index.ts";
import { openStatuses } from "../statuses/index.ts";
import { boardPageLinks } from "./links.ts";
import { boardSlots } from "../slots.tsx";
import { MenuButton, type MenuEntry } from "./Menu.tsx";
import { pageTexts } from "./texts.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { zoneClock, zoneInstant } from "../../core/model/dates.ts";
import { addTask } from "../create.ts";
import { startTask } from "../start.ts";
import { queryClient } from "../../core/cache/queryClient.ts";

export function BoardSwitcher({ board, boards, space, zone, meId }: { board: Board; boards: Board[]; space: Space; zone: string; meId: number | null }) {
  const setBoard = useUiStore((s) => s.setBoard);
  const setFlash = useUiStore((s) => s.setFlashTask);
  const running = useActiveSession().data as
    { board_id?: string | null; connection_id?: unknown; task_title?: string | null; board_name?: string | null } | null | undefined;
  const [open, setOpen] = useState(false);
  const coming = useQuery({
    queryKey: ["tasks", "comingUp"],
    queryFn: () => {
      const now = Date.now();
      const today = zoneClock(now, zone).date;
      const from = new Date(zoneInstant(today, { h: 0, mi: 0 }, zone)).toISOString();
      const to = new Date(zoneInstant(today, { h: 0, mi: 0 }, zone) + 14 * 86_400_000).toISOString();
      return getHub().comingUp(from, to);
    },
    enabled: open,
    staleTime: 60_000,
  });
  const picks = comingUpPick(coming.data ?? [], meId, Date.now());
  const { path, leaf } = splitBoardName(board.name);
  const entries: MenuEntry[] = [];
  if (running?.board_id) {
    entries.push({ kind: "heading", label: pageTexts.workingOn });
    entries.push({
      label: `${running.board_name ?? ""} · ${running.task_title ?? ""}`,
      onPick: () => setBoard(`${String(running.connection_id)}:${running.board_id}`),
    });
  }
  if (picks.length > 0) {
    entries.push({ kind: "heading", label: pageTexts.comingUp });
    for (const t of picks) {
      entries.push({
        label: t.title,
        onPick: () => {
          setBoard(`${t.connection_id}:${t.board_id}`);
          setFlash({ board_id: t.board_id, task_id: t.id });
        },
      });
    }
  }
  const connections = useConnections().data ?? [];
  let lastGroup: string | null = null;
  let lastPath: string | null = null;
  if (space.kind === "team") entries.push({ kind: "heading", label: space.workspace.name });
  for (const b of boards) {
    if (space.kind !== "team" && String(b.connection_id) !== lastGroup) {
      // Grouped by connection: its provider, its name, a danger mark when it is failing.
      lastGroup = String(b.connection_id);
      lastPath = null;
      const connection = connections.find((c) => String(c.id) === lastGroup);
      entries.push({
        kind: "heading",
        label: (
          <span className="inline-flex items-center gap-1.5">
            <ProviderIcon provider={b.provider} size={12} />
            {connection?.name ?? providerName(b.provider)}
            {connection?.status === "error" ? (
              <span className="text-danger" title={connection.last_error ?? undefined}>
                !
              </span>
            ) : null}
          </span>
        ),
      });
    }
    const { path: rowPath } = splitBoardName(b.name);
    if (rowPath !== null && rowPath !== lastPath) entries.push({ kind: "heading", label: <span className="normal-case tracking-normal">{rowPath}</span> });
    lastPath = rowPath;
    const shared = b.shared
      ? space.kind === "team"
        ? b.shared.mine
          ? pageTexts.yours
          : pageTexts.ownersBoard(b.shared.owner_name)
        : b.shared.workspace_name
      : null;
    entries.push({
      label: (
        <span className="flex min-w-0 flex-col">
          <span className="flex min-w-0 items-baseline gap-2">
            <span className="truncate">{splitBoardName(b.name).leaf}</span>
            <boardSlots.Slot name="boardMark" board={b} />
          </span>
          {shared || b.time_only || b.link ? (
            <span className="text-[11px] text-fg-3">{[shared, b.time_only ? pageTexts.timeOnly : b.link?.client_name].filter(Boolean).join(" · ")}</span>
          ) : null}
        </span>
      ),
      checked: boardKeyOf(b) === boardKeyOf(board),
      onPick: () => setBoard(boardKeyOf(b)),
    });
  }
  const canMake = space.kind !== "team" || space.workspace.can_make_boards;
  const links = boardPageLinks();
  if (canMake && links.newBoard) entries.push({ kind: "separator" }, { label: pageTexts.newBoard, onPick: links.newBoard });
  if (canMake && links.newJobFromPreset) entries.push({ label: pageTexts.newJobFromPreset, onPick: links.newJobFromPreset });
  entries.push({ label: pageTexts.chooseBoards, onPick: () => useUiStore.getState().chooseBoards(board.connection_id) });
  return (
    <span onClick={() => setOpen(true)}>
      <MenuButton
        label={board.name}
        width={300}
        className="inline-flex h-9 max-w-[320px] items-center gap-2 rounded-md px-2 text-[15px] font-semibold text-fg hover:bg-raised"
        button={
          <>
            <ProviderIcon provider={board.provider} size={16} />
            <span className="min-w-0 truncate">
              {path ? <span className="font-normal text-fg-3">{path} / </span> : null}
              {leaf}
            </span>
            {board.shared ? (
              <span className="rounded bg-raised px-1.5 text-[11px] font-normal text-fg-2" title={pageTexts.sharedWith(board.shared.workspace_name)}>
                {board.shared.mine ? pageTexts.shared : pageTexts.ownersBoard(board.shared.owner_name)}
              </span>
            ) : null}
            {board.time_only ? <span className="rounded bg-raised px-1.5 text-[11px] font-normal text-fg-2">{pageTexts.timeOnly}</span> : null}
            <ChevronDown size={14} aria-hidden className="shrink-0 text-fg-3" />
          </>
        }
        entries={entries}
      />
    </span>
  );
}

/** The "New task" button and its panel. */
export function NewTaskButton({ board, boards, actions, zone }: { board: Board; boards: Board[]; actions: BoardActions; zone: string }) {
  const [open, setOpen] = useState(false);
  const [opened, setOpened] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [column, setColumn] = useState<string | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const entry = useRef<TaskEntryHandle>(null);
  const target = board.creatable ? board : (boards.find((b) => b.connection_id === board.connection_id && b.creatable) ?? null);
  // Board names count only on a board that cannot take tasks: then the task may go to any that can.
  const choices = useMemo(
    () => (board.creatable ? (target ? [target] : []) : boards.filter((b) => b.creatable && b.connection_id === board.connection_id)),
    [board, boards, target],
  );

  useEffect(() => {
    if (!open) return;
    entry.current?.focus();
    const onDown = (e: PointerEvent) => {
      const t = e.target as Node;
      if (panel.current?.contains(t) || button.current?.contains(t) || (t as HTMLElement).closest?.('[role="listbox"]')) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open]);

  if (!target) {
    return (
      <Button size="sm" disabled title={pageTexts.holdsConversations(board.name)} icon={<Plus size={14} />}>
        {pageTexts.newTask}
      </Button>
    );
  }

  const submit = async (value: TaskEntryValue, start: boolean) => {
    const into = value.board ?? target;
    const col = value.parsed.column_id ?? (into === target ? column : null) ?? firstTodoColumn(into);
    const title = value.parsed.title.trim() || value.text.trim();
    setError(null);
    entry.current?.clear();
    const fields: Record<string, unknown> = { ...value.fields };
    if (value.assignees.length > 0) fields.assignees = value.assignees.map((id) => ({ id }));
    try {
      const made = await addTask(into, title, col, fields);
      if (into !== board) showToast("success", pageTexts.addedTo(made.title, into.name));
      if (start) {
        setOpen(false);
        if (!isTempTask(made)) {
          await startTask(into, made, { typed: value.parsed, picked: hasStartMode() });
        }
      }
    } catch (e) {
      entry.current?.setText(value.text);
      if (start) {
        setOpen(false);
        showToast("error", errorText(e));
      } else setError(errorText(e));
    }
  };
  void actions;

  return (
    <div className="relative">
      <Button
        ref={button}
        size="sm"
        variant="primary"
        icon={<Plus size={14} />}
        onClick={() => {
          setOpened(true);
          setOpen((o) => !o);
        }}
        aria-expanded={open}
      >
        {pageTexts.newTask}
      </Button>
      {opened ? (
        <div
          ref={panel}
          hidden={!open}
          className="absolute left-0 top-10 z-40 w-[360px] rounded-xl border border-line bg-surface p-3 shadow-xl"
          role="dialog"
          aria-label={pageTexts.newTask}
        >
          <TaskEntry
            ref={entry}
            boards={choices}
            defaultBoard={target}
            columns={target.columns}
            timezone={zone}
            placeholder={pageTexts.newTaskPlaceholder}
            onSubmit={(value, how) => void submit(value, how.mod)}
            onClose={() => setOpen(false)}
          />
          {error ? (
            <p role="alert" className="mt-1.5 text-[12px] text-danger">
              {error}
            </p>
          ) : null}
          {target !== board ? <p className="mt-1.5 text-[12px] text-fg-3">{pageTexts.goesTo(board.name, target.name)}</p> : null}
          <div className="mt-2 flex flex-wrap gap-1">
            {target.columns.map((c) => (
              <button
                key={c.id}
                type="button"
                aria-pressed={(column ?? firstTodoColumn(target)) === c.id}
                className="rounded-full border border-line px-2 py-0.5 text-[12px] text-fg-2 aria-pressed:border-focus aria-pressed:text-fg"
                onClick={() => setColumn(c.id)}
              >
                {c.name}
              </button>
            ))}
          </div>
          <div className="mt-3 flex items-center justify-end gap-2">
            <boardSlots.Slot name="newTaskActions" board={target} columnId={column ?? firstTodoColumn(target)} onDone={() => setOpen(false)} />
            <Button size="sm" variant="primary" onClick={() => entry.current?.submit()}>
              {pageTexts.addTask}
            </Button>
          </div>
          {/* The key hints keep to one line: one that does not fit there drops out whole, never wraps. */}
          <div data-testid="new-task-hints" className="mt-2 flex h-4 flex-wrap gap-x-3 overflow-hidden text-[11.5px] leading-4 whitespace-nowrap text-fg-3">
            <span>{pageTexts.addHint}</span>
            <span>
              {pageTexts.addStartKey}
              {pageTexts.addStartHint}
            </span>
            <span>{pageTexts.escClose}</span>
          </div>
        </div>
      ) : null}
    </div>
  );
}

export function SortMenu({ sort, tasks, onChange }: { sort: BoardSort; tasks: readonly Task[]; onChange: (sort: BoardSort) => void }) {
  const label = sort.by === "manual" ? pageTexts.sort : `${boardSortLabels[sort.by]}${sort.reverse ? pageTexts.reversed : ""}`;
  const entries: MenuEntry[] = boardSortChoices(tasks).map((c) => ({
    label: c.label,
    checked: sort.by === c.by,
    onPick: () => onChange({ by: c.by, reverse: c.by === sort.by ? sort.reverse : false }),
  }));
  if (sort.by !== "manual")
    entries.push({ kind: "separator" }, { label: pageTexts.reverse, checked: sort.reverse, onPick: () => onChange({ ...sort, reverse: !sort.reverse }) });
  return (
    <MenuButton
      label={pageTexts.sort}
      button={
        <>
          <ArrowDownUp size={14} aria-hidden />
          {label}
        </>
      }
      entries={entries}
    />
  );
}

export function BoardMenu({ board, boards, tasks, space }: { board: Board; boards: Board[]; tasks: readonly Task[]; space: Space }) {
  const key = boardKeyOf(board);
  const ui = useUiStore();
  const links = boardPageLinks();
  const hasSubtasks = tasks.some((t) => t.parent_id);
  const entries: MenuEntry[] = [
    { label: pageTexts.stayOnBoard, checked: !!ui.stayOnBoard[key], onPick: () => ui.setStayOnBoard(key, !ui.stayOnBoard[key]) },
    { label: pageTexts.queueColours, title: pageTexts.queueColoursTitle, checked: ui.queueColours, onPick: () => ui.setQueueColours(!ui.queueColours) },
  ];
  if (hasSubtasks) {
    entries.push(
      { label: pageTexts.showSubtasks, checked: !ui.hideSubtasks[key], onPick: () => ui.setHideSubtasks(key, !ui.hideSubtasks[key]) },
      {
        label: pageTexts.parentsHeadings,
        title: pageTexts.parentsHeadingsTitle,
        checked: board.parents_as_headings,
        onPick: () => void setParentHeadings(board, !board.parents_as_headings),
      },
    );
  }
  entries.push({ label: canEditStatuses(board) ? pageTexts.statusesAndStart : pageTexts.whenTimerStarts, onPick: () => openStatuses(board) });
  if (board.files) entries.push({ label: pageTexts.covers, checked: board.covers, onPick: () => void changeBoardCovers(board, !board.covers) });
  if (board.job) entries.push({ label: pageTexts.jobSummary, onPick: () => ui.showJob({ connection_id: board.connection_id, board_id: board.id }) });
  const ownable = !board.shared || board.shared.mine || board.shared.space_owned;
  if (board.provider === "native" && !board.job && ownable && links.makeJob) entries.push({ label: pageTexts.makeJob, onPick: () => links.makeJob!(board) });
  if (board.provider === "native" && links.saveAsPreset) entries.push({ label: pageTexts.saveAsPreset, onPick: () => links.saveAsPreset!(board) });
  entries.push({ kind: "separator" });
  entries.push({
    label: pageTexts.hideBoard,
    onPick: async () => {
      const next = neighbourBoard(boards, board);
      ui.setBoard(next ? boardKeyOf(next) : null);
      if (!(await hideBoard(board, true))) {
        ui.setBoard(key);
        return;
      }
      showToast("success", pageTexts.hidden(board.name), {
        label: pageTexts.undo,
        run: async () => {
          if (await hideBoard(board, false)) useUiStore.getState().setBoard(key);
        },
      });
    },
  });
  if (board.provider === "native") {
    entries.push({
      label: pageTexts.deleteBoard,
      danger: true,
      onPick: () =>
        ui.ask({
          title: pageTexts.deleteTitle(board.name),
          body: deleteBoardBody(tasks.filter((t) => !isTempTask(t)).length, !!board.shared && space.kind === "team"),
          confirmLabel: pageTexts.deleteConfirm,
          danger: true,
          onConfirm: async () => {
            const next = neighbourBoard(boards, board);
            if (await removeBoard(board)) {
              useUiStore.getState().setBoard(next ? boardKeyOf(next) : null);
              showToast("success", pageTexts.deleted(board.name));
            }
          },
        }),
    });
  }
  return (
    <MenuButton
      label={pageTexts.boardMenu}
      buttonLabel={pageTexts.boardMenu}
      title={pageTexts.boardMenu}
      width={280}
      button={<MoreHorizontal size={16} aria-hidden />}
      entries={entries}
    />
  );
}

/** Reads the board and its cards again, asking the hub to refresh them from the provider. */
export async function refreshBoard(board: Board): Promise<void> {
  try {
    const [boards, tasks] = await Promise.all([getHub().boards({ refresh: true }), getHub().tasks(String(board.connection_id), board.id, { refresh: true })]);
    queryClient.setQueryData(queryKeys.boards, boards);
    queryClient.setQueryData(queryKeys.tasks(board.connection_id, board.id), tasks);
  } catch (error) {
    showToast("error", errorText(error));
  }
}
