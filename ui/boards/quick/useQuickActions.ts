// What the quick box does with a row: starts a found or typed task (asking first while a session
// runs), adds a typed task, travels to a board or runs a command; and the reason, notice or question
// it shows meanwhile.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState, type RefObject } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Session } from "../../core/hub/records.ts";
import type { StartInput } from "../../core/hub/sessionTypes.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { switchSessionTask } from "../../sessions/index.ts";
import {
  cardStartInput,
  pickedFor,
  runCanSwitch,
  startTexts as T,
  startTravelTo,
  stopOrStart,
  type CardTimer,
  type QuickRow,
  type StartOptions,
  type TaskRef,
} from "../../sessions/start/index.ts";
import { addTask } from "../create.ts";
import type { TaskEntryHandle, TaskEntryValue } from "../entry/TaskEntry.tsx";
import { boardKeyOf, capabilitiesOf } from "../model/index.ts";
import { blankRef, cardOf, refOfHit, type Hit } from "./hits.ts";

/** The running question asked for a start. */
export interface Pending {
  row: QuickRow<Hit>;
  canSwitch: boolean;
  /** What was in the box when the question was asked: the start is of that. */
  value: TaskEntryValue;
}

export interface QuickActionsProps {
  entry: RefObject<TaskEntryHandle | null>;
  value: TaskEntryValue | null;
  running: Session | null;
  choice: StartOptions;
  panel: boolean;
  onActed?: () => void;
  onClose?: () => void;
}

export function useQuickActions({ entry, value, running, choice, panel, onActed, onClose }: QuickActionsProps) {
  const qc = useQueryClient();
  const [pending, setPending] = useState<Pending | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  /** What the box holds at this moment: the entry's field, which a render on its way may not show yet. */
  const typedNow = (): TaskEntryValue | null => entry.current?.value() ?? value;

  const finish = useCallback(() => {
    entry.current?.clear();
    setPending(null);
    setError(null);
    onActed?.();
    if (panel) onClose?.();
    else (document.activeElement as HTMLElement | null)?.blur?.();
  }, [onActed, onClose, panel, entry]);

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
        const ref: TaskRef = {
          connection_id: hit.connection_id,
          board_id: hit.board_id,
          task_id: hit.id,
          board_name: hit.board_name ?? null,
          task_title: hit.title,
        };
        const { input, canSwitch } = resolveFor(ref, cardOf(hit), typed);
        if (await begin(input, canSwitch, endIt)) finish();
        return;
      }
      const made = await createTyped(typed);
      if (!made) return;
      const ref: TaskRef = {
        connection_id: made.board.connection_id,
        board_id: made.board.id,
        task_id: made.task.id,
        board_name: made.board.name,
        task_title: made.task.title,
      };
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

  return { pending, setPending, error, setError, notice, busy, typedNow, startRow, justAdd, travel, run };
}
