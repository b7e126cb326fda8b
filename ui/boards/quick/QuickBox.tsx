// The quick box ("What are you working on?"): finds, starts and adds tasks with the chosen timer and
// understands command words. At the top of the Focus screen, and alone in the quick entry panel. It
// stands with the boards because it adds tasks through their entry field; it starts through the timer.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowRight, Play } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { takeEarlyEntry } from "../../core/app/panelStart.ts";
import { useBoards, useSettings, useTimeZone } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, TaskHit } from "../../core/hub/records.ts";
import type { StartInput } from "../../core/hub/sessionTypes.ts";
import { Button, classNames, useSettled } from "../../core/kit/index.ts";
import { boardInSpace, spaceCommands } from "../../core/spaces/model.ts";
import { switchSpace, useCurrentSpace, useWorkspaces } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import {
  sendSessionEvent, startStandaloneBreak, stopTimer, switchSessionTask, useActiveSession, useNow,
} from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import {
  cardKeyOfRef, cardStartInput, firstSelection, footerHints, hasOwnTimer, moveSelection, nextSpace, offerQuickBoxFocus,
  pickedFor, quickCommandRows, quickKeyAction, quickRows, restWords, runCanSwitch, runningQuestion, shownHits,
  startTexts as T, startTravelTo, stopOrStart, tabAllowed, taskTimerPrefs, timerWords, travelWords, useCardChoice,
  useStartOptions, type CardTimer, type CommandRow, type QuickCommandContext, type QuickRow, type TaskRef,
} from "../../sessions/start/index.ts";
import { addTask } from "../create.ts";
import { TaskEntry, type TaskEntryHandle, type TaskEntryValue } from "../entry/TaskEntry.tsx";
import { boardKeyOf, capabilitiesOf } from "../model/index.ts";
import { pickQuickBoard } from "../quickBoard.ts";

type Hit = TaskHit & { board_name?: string; mode?: CardTimer["mode"]; allotted_minutes?: number | null };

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

interface Pending {
  row: QuickRow<Hit>;
  canSwitch: boolean;
  /** What was in the box when the question was asked: the start is of that. */
  value: TaskEntryValue;
}

/** A task's own timer: what was kept for the card, else what the search hit carries. */
function cardOf(hit: Hit): CardTimer {
  const cached = taskTimerPrefs({ connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id });
  return { mode: cached.mode ?? hit.mode ?? null, allotted_minutes: cached.allotted_minutes ?? hit.allotted_minutes ?? null };
}

export function QuickBox({ quiet = false, panel = false, onActed, onClose, shortcutHint }: QuickBoxProps) {
  const entry = useRef<TaskEntryHandle>(null);
  const qc = useQueryClient();
  const [value, setValue] = useState<TaskEntryValue | null>(null);
  const [focused, setFocused] = useState(false);
  const [selected, setSelected] = useState(-1);
  const [pending, setPending] = useState<Pending | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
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
  const [enterFor, setEnterFor] = useState<string | null>(null);
  useEffect(() => {
    if (enterFor === null || text !== enterFor) return;
    setEnterFor(null);
    // As a key of its own, after this render has been drawn.
    requestAnimationFrame(() => {
      const input = document.activeElement;
      if (input instanceof HTMLInputElement)
        input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    });
  }, [enterFor, text]);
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
  // In the panel, the keys typed before its script arrived (core/app/panelStart.ts) come over: the
  // text before the first paint (the stand-in and the box never show together), then an Enter pressed
  // meanwhile, once the box reads that text as its own.
  useLayoutEffect(() => {
    if (!panel) return;
    const early = takeEarlyEntry();
    if (!early) return;
    const field = entry.current;
    if (early.text !== "") field?.setText(early.text);
    field?.focus();
    if (early.enter && early.text !== "") setEnterFor(early.text);
  }, [panel]);
  useEffect(() => () => setCard(null), [setCard]);

  const state = running ? sessionStateAt(running, now) : null;
  const known = (hit: Hit): "here" | "elsewhere" | "unknown" => {
    const board = (allBoards ?? []).find((b) => String(b.connection_id) === String(hit.connection_id) && b.id === hit.board_id);
    if (!board) return "unknown";
    return boardInSpace(board, space) ? "here" : "elsewhere";
  };

  /** The rows for what is typed: the list drawn, and what a click or Enter acts on. */
  const rowsFor = (typed: TaskEntryValue | null): QuickRow<Hit>[] => {
    const text = typed?.text ?? "";
    const title = typed?.parsed.title ?? "";
    const context: QuickCommandContext = { text, running, inPanel: panel };
    const commands: CommandRow[] = [];
    if (text.trim() !== "") {
      const travelBoards = (allBoards ?? []).map((b) => ({
        key: boardKeyOf(b), name: b.name, hasJob: !!b.job, jobDone: !!b.job?.completed_at, inSpace: boardInSpace(b, space), board: b,
      }));
      for (const t of travelWords(text, travelBoards) ?? []) {
        commands.push({ kind: "command", id: `travel:${t.key}`, label: T.travelTo(t.name), run: () => travel(t.board) });
      }
      const fromSlot = (slot: Parameters<typeof quickCommandRows>[0]) =>
        quickCommandRows(slot, context).map((r): CommandRow => ({ kind: "command", id: `${slot}:${r.id}`, label: r.label, run: r.run }));
      commands.push(...fromSlot("busyBar"), ...fromSlot("sprint"), ...fromSlot("queueRun"), ...fromSlot("sharedStretch"));
      for (const row of timerWords(text, state)) {
        commands.push({
          kind: "command",
          id: `timer:${row.command}`,
          label: row.label,
          run: () => (row.event ? sendSessionEvent(row.event) : stopTimer()),
        });
      }
      if (!running) {
        const rest = restWords(text, settings.short_break_minutes, now, zone);
        if (rest) commands.push({ kind: "command", id: "rest", label: rest.label, run: () => startStandaloneBreak(rest.body) });
      }
      commands.push(...fromSlot("queue"), ...fromSlot("sharedQueue"));
      for (const s of spaceCommands(text, workspaces, space)) {
        const id = s.command === "space:personal" ? null : Number(s.command.slice("space:".length));
        commands.push({ kind: "command", id: s.command, label: s.label, run: () => switchSpace(id) });
      }
    }
    return quickRows<Hit>({
      commands,
      title,
      boardName: typed?.board?.name ?? defaultBoard?.name ?? null,
      boardTyped: !!typed?.typedBoard,
      travel: choice.kind === "travel",
      hits: shownHits(hits.data ?? [], running, known),
    });
  };
  const rows = rowsFor(value);
  /** What the box holds at this moment: the entry's field, which a render on its way may not show yet. */
  const typedNow = (): TaskEntryValue | null => entry.current?.value() ?? value;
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

  const finish = useCallback(() => {
    entry.current?.clear();
    setPending(null);
    setError(null);
    onActed?.();
    if (panel) onClose?.();
    else (document.activeElement as HTMLElement | null)?.blur?.();
  }, [onActed, onClose, panel]);

  function resolveFor(ref: TaskRef, card: CardTimer | null, typed: TaskEntryValue | null) {
    return cardStartInput(ref, card, { choice, picked: pickedFor(ref, card), typed: typed?.parsed });
  }

  async function begin(input: StartInput, canSwitch: boolean, endIt: boolean): Promise<boolean> {
    if (running && runCanSwitch(running, canSwitch) && !endIt) {
      const { mode: _m, work_minutes: _w, ...rest } = input;
      return switchSessionTask(rest);
    }
    return stopOrStart(input, running, !panel);
  }

  /** Creates the typed task on its board; null with the reason shown under the box. */
  async function createTyped(typed: TaskEntryValue | null): Promise<{ board: Board; task: { id: string; title: string } } | null> {
    const board = typed?.board ?? null;
    if (!board || !board.creatable) {
      setError(T.noBoard);
      return null;
    }
    if (capabilitiesOf(board).conversation) {
      setError(T.conversationBoard(board.name));
      return null;
    }
    try {
      const fields = typed!.fields as Record<string, unknown>;
      const created = await addTask(board, typed!.parsed.title, typed!.columnId, fields);
      useUiStore.getState().setQuickBoard(boardKeyOf(board));
      // A search answered before the task existed would hide it for a while.
      void qc.invalidateQueries({ queryKey: ["taskSearch"] });
      return { board, task: created };
    } catch (e) {
      setError(errorText(e));
      return null;
    }
  }

  async function startRow(row: QuickRow<Hit>, endIt: boolean, typed: TaskEntryValue | null) {
    setBusy(true);
    setError(null);
    try {
      if (row.kind === "task") {
        const hit = row.hit;
        const ref: TaskRef = { connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id, board_name: hit.board_name ?? null, task_title: hit.title };
        const { input, canSwitch } = resolveFor(ref, cardOf(hit), typed);
        if (await begin(input, canSwitch, endIt)) finish();
        return;
      }
      const made = await createTyped(typed);
      if (!made) return;
      const ref: TaskRef = { connection_id: made.board.connection_id, board_id: made.board.id, task_id: made.task.id, board_name: made.board.name, task_title: made.task.title };
      const { input, canSwitch } = resolveFor(ref, null, typed);
      if (await begin(input, canSwitch, endIt)) finish();
    } finally {
      setBusy(false);
    }
  }

  async function justAdd(typed: TaskEntryValue | null) {
    if ((typed?.parsed.title ?? "").trim() === "") return;
    setBusy(true);
    setError(null);
    try {
      const made = await createTyped(typed);
      if (!made) return;
      const message = T.added(made.task.title, made.board.name);
      entry.current?.clear();
      onActed?.();
      if (panel) setNotice(message);
      else {
        const key = boardKeyOf(made.board);
        showToast("success", message, {
          label: T.openBoard,
          run: () => {
            useUiStore.getState().setBoard(key);
            useUiStore.getState().go("board");
          },
        });
      }
    } finally {
      setBusy(false);
    }
  }

  /** True when travel started; a reason to show keeps the box as it is. */
  async function travel(board: Board): Promise<boolean> {
    const failed = await startTravelTo(board, running, !panel);
    if (failed !== null && failed !== "") setError(failed);
    return failed === null;
  }

  /** Acts on a row for what the box holds now: a new task takes the whole title typed. */
  function run(row: QuickRow<Hit>, typed: TaskEntryValue | null = typedNow()) {
    setNotice(null);
    if (row.kind === "command") {
      void Promise.resolve(row.run()).then((ok) => ok !== false && finish());
      return;
    }
    if (row.kind === "add") return void justAdd(typed);
    if (running) {
      const canSwitch = row.kind === "task" ? resolveFor(refOfHit(row.hit), cardOf(row.hit), typed).canSwitch : resolveFor(blankRef, null, typed).canSwitch;
      if (typed) setPending({ row, canSwitch: runCanSwitch(running, canSwitch), value: typed });
      return;
    }
    void startRow(row, false, typed);
  }

  const keyDown = (e: KeyboardEvent<HTMLInputElement>, info: { suggesting: boolean; value: TaskEntryValue }): boolean => {
    if (info.suggesting) return false;
    const mod = e.metaKey || e.ctrlKey;
    if (e.key === "Tab" && !mod && !e.altKey) {
      e.preventDefault();
      const t = Date.now();
      if (!tabAllowed(e.repeat, t, lastTab.current)) return true;
      lastTab.current = t;
      switchSpace(nextSpace(space.kind === "team" ? space.workspace.id : null, workspaces.map((w) => w.id), e.shiftKey ? -1 : 1));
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
  const firstTask = rows.findIndex((r) => r.kind === "task");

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
        <div
          className={classNames(
            "flex flex-col gap-1",
            // On the Focus screen the list floats over what is below it: opening and closing it never
            // moves the screen, so a click aimed there while it closes lands where it was aimed.
            !panel && "absolute inset-x-0 top-full z-30 mt-1 max-h-[min(440px,60vh)] overflow-y-auto rounded-[14px] bg-surface p-2 shadow-2xl hairline border-line",
          )}
          data-quick-list=""
          data-floating={panel ? undefined : ""}
          onMouseDown={(e) => e.target !== e.currentTarget && e.preventDefault()}
        >
          {rows.length > 0 && (
            <ul role="listbox" aria-label={T.placeholder} aria-busy={settling || undefined} className="flex flex-col">
              {rows.map((row, i) => {
                const chosen = i === selected;
                const startable = row.kind === "task" || row.kind === "new";
                return (
                  <li key={row.id} role="option" aria-selected={chosen}>
                    {i === firstTask && <p className="px-2 pb-0.5 pt-1.5 text-[11px] font-medium uppercase tracking-wide text-fg-3">{heading}</p>}
                    <button
                      type="button"
                      onMouseDown={(e) => e.preventDefault()}
                      onMouseEnter={() => setSelected(i)}
                      onClick={() => run(row)}
                      className={classNames(
                        "flex w-full items-center gap-2 rounded-[9px] px-2 py-1.5 text-left text-[13px]",
                        chosen ? "bg-track text-fg" : "text-fg-2 hover:text-fg",
                      )}
                    >
                      {row.kind === "command" && <ArrowRight size={13} aria-hidden className="shrink-0 text-fg-3" />}
                      <span className="min-w-0 flex-1">
                        <span className="block truncate">{row.kind === "task" ? row.hit.title : row.label}</span>
                        {row.kind === "task" && row.hit.board_name && <span className="block truncate text-[11px] text-fg-3">{row.hit.board_name}</span>}
                        {row.kind !== "task" && row.kind !== "command" && row.hint && <span className="block truncate text-[11px] text-fg-3">{row.hint}</span>}
                      </span>
                      {chosen && startable && !pending && (
                        <span className="inline-flex items-center gap-1 text-[11px] text-fg-3">
                          <Play size={11} aria-hidden />
                          {T.startHint}
                        </span>
                      )}
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {question && (
            <div role="alertdialog" aria-label={question.text} className="flex flex-col gap-2 rounded-[10px] bg-raised p-2.5">
              <p className="text-[12.5px] text-fg-2">{question.text}</p>
              <div className="flex flex-wrap gap-1.5">
                <Button size="sm" variant="primary" loading={busy} onClick={() => void startRow(pending!.row, false, pending!.value)}>
                  {question.primary}
                </Button>
                {question.endInstead && (
                  <Button size="sm" variant="secondary" onClick={() => void startRow(pending!.row, true, pending!.value)}>
                    {question.endInstead}
                  </Button>
                )}
                <Button size="sm" variant="ghost" onClick={() => setPending(null)}>
                  {question.cancel}
                </Button>
              </div>
            </div>
          )}
          <p className="flex flex-wrap gap-x-3 px-2 text-[11px] text-fg-3" data-quick-footer="">
            {hints.map((h) => (
              <span key={h}>{h}</span>
            ))}
          </p>
        </div>
      )}
    </div>
  );
  // The same element either way, so the box keeps its field (and what is typed) as the screen turns quiet.
  return (
    <div className={floats ? "relative h-9 shrink-0" : "contents"} data-quick-room={floats ? "" : undefined}>
      {card}
    </div>
  );
}

const refOfHit = (hit: Hit): TaskRef => ({ connection_id: hit.connection_id, board_id: hit.board_id, task_id: hit.id });
const blankRef: TaskRef = { connection_id: "", board_id: "", task_id: "" };
