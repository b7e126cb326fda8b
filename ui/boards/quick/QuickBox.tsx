// The quick box ("What are you working on?"): finds, starts and adds tasks with the chosen timer and
// understands command words. At the top of the Focus screen, and alone in the quick entry panel. It
// stands with the boards because it adds tasks through their entry field; it starts through the timer.
// Its rows come from ./rows.ts, what it does with one from ./useQuickActions.ts, its list from ./QuickList.tsx.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useBoards, useSettings, useTimeZone } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub } from "../../core/hub/index.ts";
import { classNames, useSettled } from "../../core/kit/index.ts";
import { boardInSpace } from "../../core/spaces/model.ts";
import { switchSpace, useCurrentSpace, useWorkspaces } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useActiveSession, useNow } from "../../sessions/index.ts";
import {
  cardKeyOfRef,
  firstSelection,
  footerHints,
  hasOwnTimer,
  moveSelection,
  nextSpace,
  offerQuickBoxFocus,
  quickKeyAction,
  runningQuestion,
  startTexts as T,
  tabAllowed,
  useCardChoice,
  useStartOptions,
  type QuickRow,
} from "../../sessions/start/index.ts";
import { TaskEntry, type TaskEntryHandle, type TaskEntryValue } from "../entry/TaskEntry.tsx";
import { boardKeyOf } from "../model/index.ts";
import { pickQuickBoard } from "../quickBoard.ts";
import { cardOf, type Hit } from "./hits.ts";
import { QuickList } from "./QuickList.tsx";
import { quickRowsFor } from "./rows.ts";
import { useEarlyEntry } from "./useEarlyEntry.ts";
import { useQuickActions } from "./useQuickActions.ts";

export interface QuickBoxProps {
  /** Something else fills the Focus screen: the box stays plain while idle. */
  quiet?: boolean;
  /** Alone in the quick entry panel: larger, focused at once, its list always open. */
  panel?: boolean;
  /** A start or add went through (the panel tells the main window). */
  onActed?: () => void;
  onClose?: () => void;
  /** A shortcut hint shown in the field. */
  shortcutHint?: string;
}

export function QuickBox({ quiet = false, panel = false, onActed, onClose, shortcutHint }: QuickBoxProps) {
  const entry = useRef<TaskEntryHandle>(null);
  const [value, setValue] = useState<TaskEntryValue | null>(null);
  const [focused, setFocused] = useState(false);
  const [selected, setSelected] = useState(-1);
  const lastTab = useRef<number | null>(null);
  const zone = useTimeZone();
  const settings = useSettings();
  const space = useCurrentSpace();
  const workspaces = useWorkspaces().data ?? [];
  const allBoards = useBoards().data;
  const running = useActiveSession().data ?? null;
  const [{ choice }] = useStartOptions();
  const quickBoard = useUiStore((s) => s.quickBoard);
  const setCard = useCardChoice((s) => s.setCard);

  const spaceKey = space.kind === "team" ? space.workspace.id : "personal";
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const boards = useMemo(() => (allBoards ?? []).filter((b) => boardInSpace(b, space) && !b.hidden), [allBoards, spaceKey]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const defaultBoard = useMemo(() => pickQuickBoard(boards), [boards, quickBoard]);
  const text = value?.text ?? "";
  useEarlyEntry(entry, panel, text);
  // The time matters only to what typed text offers (a timer's words, a rest until a time).
  const now = useNow(text.trim() !== "");
  const title = value?.parsed.title ?? "";
  const open = panel || focused;
  const [search] = useSettled(title.trim(), 150);
  const hits = useQuery({
    queryKey: queryKeys.taskSearch(search),
    queryFn: () => getHub().searchTasks(search, 6) as Promise<Hit[]>,
    enabled: open,
    staleTime: 10_000,
    retry: false,
    placeholderData: keepPreviousData,
  });

  useEffect(() => offerQuickBoxFocus(() => entry.current?.focus()), []);
  useEffect(() => () => setCard(null), [setCard]);

  const { pending, setPending, error, setError, notice, busy, startRow, justAdd, travel, run } = useQuickActions({
    entry,
    value,
    running,
    choice,
    panel,
    onActed,
    onClose,
  });
  const rowsFor = (typed: TaskEntryValue | null): QuickRow<Hit>[] =>
    quickRowsFor(typed, {
      running,
      now,
      allBoards: allBoards ?? [],
      space,
      workspaces,
      panel,
      settings,
      zone,
      defaultBoard,
      choice,
      hits: hits.data ?? [],
      travel,
    });
  const rows = rowsFor(value);
  // New rows choose their first row again, and a question belongs to what was typed when it was asked
  // (a late search answer leaves it be). Both in the render that draws the change: from an effect,
  // each keystroke would leave another render for later, and keys coming faster than the page draws
  // would stack those up until React takes them for an endless update loop.
  const rowKey = rows.map((r) => r.id).join("|");
  const [selectedFor, setSelectedFor] = useState<string | null>(null);
  if (selectedFor !== rowKey) {
    setSelectedFor(rowKey);
    setSelected(firstSelection(rows));
  }
  if (pending && pending.value.text !== text) setPending(null);

  const selectedRow = selected >= 0 ? rows[selected] : undefined;
  useEffect(() => {
    const hit = open && selectedRow?.kind === "task" ? selectedRow.hit : null;
    if (!hit) return setCard(null);
    const ref = { connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id };
    const prefs = cardOf(hit);
    setCard(hasOwnTimer(prefs) ? { key: cardKeyOfRef(ref), mode: prefs.mode ?? null, allotted_minutes: prefs.allotted_minutes ?? null } : null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selectedRow?.id, open]);

  const keyDown = (e: KeyboardEvent<HTMLInputElement>, info: { suggesting: boolean; value: TaskEntryValue }): boolean => {
    if (info.suggesting) return false;
    const mod = e.metaKey || e.ctrlKey;
    if (e.key === "Tab" && !mod && !e.altKey) {
      e.preventDefault();
      const t = Date.now();
      if (!tabAllowed(e.repeat, t, lastTab.current)) return true;
      lastTab.current = t;
      switchSpace(
        nextSpace(
          space.kind === "team" ? space.workspace.id : null,
          workspaces.map((w) => w.id),
          e.shiftKey ? -1 : 1,
        ),
      );
      return true;
    }
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      setSelected((s) => moveSelection(s, rows.length, e.key === "ArrowDown" ? 1 : -1));
      return true;
    }
    if (e.key === "Enter" && e.nativeEvent.isComposing) return false;
    // A key for what the field holds now: when the list drawn is of an older text (the keystrokes'
    // render still on its way), the row is the one the new text starts on.
    const typed = info.value;
    if (e.key === "Enter" && e.shiftKey && !e.altKey) {
      // ⇧Enter adds the typed task without a timer.
      e.preventDefault();
      if (busy || pending) return true;
      if (typed.parsed.title.trim() === "") entry.current?.submit({ shift: true, alt: false, mod: false });
      else void justAdd(typed);
      return true;
    }
    const action = quickKeyAction(e);
    if (action === "add" || action === "start") {
      // Enter runs the selected row; with Cmd or Ctrl it answers the running question with "End it and start this".
      e.preventDefault();
      if (busy) return true;
      if (pending) {
        void startRow(pending.row, action === "start" && pending.canSwitch, pending.value);
        return true;
      }
      if (typed.text.trim() === "") return true;
      const behind = typed.text !== text;
      const list = behind ? rowsFor(typed) : rows;
      const row = behind ? list[firstSelection(list)] : selectedRow;
      if (row) run(row, typed);
      return true;
    }
    if (action === "close") {
      e.preventDefault();
      if (pending) setPending(null);
      else if (panel) onClose?.();
      else {
        entry.current?.clear();
        (e.target as HTMLInputElement).blur();
      }
      return true;
    }
    return false;
  };

  const plain = quiet && !focused && text === "";
  // Quiet, the box keeps the room of its plain field and what it grows in use (its card, the chips,
  // a reason under it) floats over the screen: focusing or leaving it never moves what is below, so a
  // click that takes the focus away lands where it was aimed.
  const floats = quiet && !panel;
  const question = pending && running ? runningQuestion(running.task_title ?? "", pending.canSwitch) : null;
  const searching = hits.isFetching && title.trim() !== "";
  // The tasks shown may still be those of an earlier text while the search for this one is on its way.
  const settling = search !== title.trim() || hits.isPlaceholderData || hits.isFetching;
  const hints = footerHints({ rows: rows.length, searching, panel, travel: choice.kind === "travel" });
  const heading = title.trim() !== "" ? T.tasks : T.recent;

  const card = (
    <div
      className={classNames(
        "flex flex-col gap-2 rounded-[14px] transition-colors",
        plain ? "bg-transparent" : "bg-surface p-2 hairline border-line",
        panel && "p-3",
        // Grown, the card reaches out around the field, which stays where it was.
        floats ? (plain ? "absolute inset-x-0 top-0 z-30" : "absolute -inset-x-2 -top-2 z-30 shadow-2xl") : "relative",
      )}
      data-quick-card=""
    >
      <TaskEntry
        ref={entry}
        boards={boards}
        defaultBoard={defaultBoard}
        onDefaultBoardChange={(b) => useUiStore.getState().setQuickBoard(boardKeyOf(b))}
        timezone={zone}
        forTimer
        hideChips={plain}
        placeholder={T.placeholder}
        autoFocus={panel}
        hint={shortcutHint}
        inputClassName={panel ? "h-11 text-[15px]" : undefined}
        onChange={(v) => {
          setValue(v);
          setError(null);
        }}
        onKeyDown={keyDown}
        onFocusChange={setFocused}
        onSubmit={() => undefined}
        onClose={onClose}
      />
      {error && (
        <p role="alert" className="px-1 text-[12px] text-danger">
          {error}
        </p>
      )}
      {notice && <p className="px-1 text-[12px] text-flow">{notice}</p>}
      {(open || pending) && (
        <QuickList
          rows={rows}
          selected={selected}
          heading={heading}
          settling={settling}
          panel={panel}
          asking={!!pending}
          question={question}
          busy={busy}
          hints={hints}
          onHover={setSelected}
          onRun={(row) => run(row)}
          onAnswer={(endIt) => void startRow(pending!.row, endIt, pending!.value)}
          onCancel={() => setPending(null)}
        />
      )}
    </div>
  );
  // The panel's box is its card itself: the panel sizes it to the window and squares it where the
  // window cannot be see-through.
  if (panel) return card;
  // The same element either way, so the box keeps its field (and what is typed) as the screen turns quiet.
  return (
    <div className={floats ? "relative h-9 shrink-0" : "contents"} data-quick-room={floats ? "" : undefined}>
      {card}
    </div>
  );
}
