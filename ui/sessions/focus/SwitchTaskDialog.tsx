// "Switch task": pick another task to carry the run on with. Time so far stays with the current task.
import { useQueries, useQuery } from "@tanstack/react-query";
import { Play } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useBoardTasks, useBoards } from "../../core/cache/hooks.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { Dialog, SectionLabel, TextInput } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { boardKeyOf, isDoneColumn, isTempTask, sortTasks } from "../../core/model/boards/index.ts";
import { formatClock } from "../model/format.ts";
import { sessionWorkMs } from "../model/fold.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { switchSessionTask, type StartInput } from "../start.ts";
import { useNow } from "../ticking.ts";
import { focusLinks } from "./links.ts";
import { BOARD_TASKS_MAX, filterPicks, type TaskPick } from "./model/picks.ts";
import { useStartPicks } from "./picks.ts";
import { focusTexts as T } from "./texts.ts";

interface Row {
  key: string;
  title: string;
  hint: string;
  pick: () => Promise<unknown> | unknown;
}

const taskKey = (c: unknown, b: unknown, t: unknown) => `${c}:${b}:${t}`;

function taskInput(board: Pick<Board, "connection_id" | "id" | "name">, task: Pick<Task, "id" | "title">): StartInput {
  return { connection_id: board.connection_id, board_id: board.id, board_name: board.name, task_id: task.id, task_title: task.title };
}

export function PickRow({ row, onPick }: { row: Row; onPick: (row: Row) => void }) {
  return (
    <li>
      <button type="button" className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-raised" onClick={() => onPick(row)}>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-[13px] text-fg">{row.title}</span>
          <span className="block truncate text-[11.5px] text-fg-3">{row.hint}</span>
        </span>
        <Play size={14} className="shrink-0 text-fg-3" />
      </button>
    </li>
  );
}

function Section({ label, rows, onPick }: { label: string; rows: Row[]; onPick: (row: Row) => void }): ReactNode {
  if (rows.length === 0) return null;
  return (
    <section className="flex flex-col gap-1" aria-label={label}>
      <SectionLabel>{label}</SectionLabel>
      <ul className="flex flex-col">
        {rows.map((r) => (
          <PickRow key={r.key} row={r} onPick={onPick} />
        ))}
      </ul>
    </section>
  );
}

/** The dialog's sections, in order, each without tasks an earlier one lists or the running task. */
export function useSwitchRows(session: Session, board: Board | null, filter: string) {
  const now = useNow();
  const boards = useBoards().data ?? [];
  const run = useQuery({
    queryKey: ["sessions", "run", session.run_id],
    queryFn: () => getHub().runSessions(session.run_id as string | number),
    enabled: session.run_id !== null && session.run_id !== undefined,
  });
  const boardTasks = useBoardTasks(board).data ?? [];
  const sort = useUiStore((s) => (board ? s.boardSort[boardKeyOf(board)] : undefined));
  const picks = useStartPicks();
  const missiveBoards = boards.filter((b) => b.provider === "missive");
  const missive = useQueries({
    queries: missiveBoards.map((b) => ({
      queryKey: queryKeys.tasks(b.connection_id, b.id),
      queryFn: () => getHub().tasks(String(b.connection_id), b.id),
    })),
  });
  const events = focusLinks().useCalendarEvents();

  const seen = new Set<string>([taskKey(session.connection_id, session.board_id, session.task_id)]);
  const take = (rows: Row[]): Row[] => {
    const out = filterPicks(rows, filter).filter((r) => !seen.has(r.key));
    for (const r of out) seen.add(r.key);
    return out;
  };

  const inRun = take(
    (run.data ?? [])
      .filter((s) => s.status === "parked" && s.id !== session.id)
      .map((s) => ({
        key: taskKey(s.connection_id, s.board_id, s.task_id),
        title: s.task_title ?? "",
        hint: `${s.board_name ?? ""} · ${formatClock(sessionWorkMs(s, now))}`,
        pick: () =>
          switchSessionTask({
            connection_id: s.connection_id ?? "",
            board_id: s.board_id ?? "",
            board_name: s.board_name,
            task_id: s.task_id ?? "",
            task_title: s.task_title,
          }),
      })),
  );
  const onBoard = board
    ? take(
        sortTasks(
          boardTasks.filter((t) => !isTempTask(t) && !isDoneColumn(board, t.column_id)),
          sort,
        )
          .slice(0, BOARD_TASKS_MAX + 1)
          .map((t) => ({
            key: taskKey(t.connection_id, t.board_id, t.id),
            title: t.title,
            hint: board.columns.find((c) => c.id === t.column_id)?.name ?? "",
            pick: () => switchSessionTask(taskInput(board, t)),
          })),
      ).slice(0, BOARD_TASKS_MAX)
    : [];
  const sharedRows = take(picks.shared.map((p) => ({ key: p.key, title: p.title, hint: p.hint, pick: p.start })));
  const switchTo = (p: TaskPick): Row => ({
    key: p.key,
    title: p.title,
    hint: p.hint,
    pick: () => switchSessionTask({ connection_id: p.connection_id, board_id: p.board_id, board_name: p.board_name, task_id: p.task_id, task_title: p.title }),
  });
  const doingRows = take(picks.doing.map(switchTo));
  const recentRows = take(picks.recent.map(switchTo));
  const sharedLabel = picks.shared[0]?.section ?? null;
  const missiveRows = take(
    missiveBoards
      .flatMap((b, i) =>
        (missive[i]?.data ?? [])
          .filter((t) => String(t.id).startsWith("me:") && !isDoneColumn(b, t.column_id))
          .map((t) => ({ key: taskKey(t.connection_id, t.board_id, t.id), title: t.title, hint: b.name, pick: () => switchSessionTask(taskInput(b, t)) })),
      )
      .slice(0, BOARD_TASKS_MAX),
  );
  const calendarRows = take(
    events.map((e) => ({
      key: `event:${e.id}`,
      title: e.title || T.calendarEvent,
      hint: e.startLabel(Date.now()),
      pick: () =>
        e.task
          ? switchSessionTask({ connection_id: e.task.connection_id, board_id: e.task.board_id, task_id: e.task.task_id, task_title: e.task.title })
          : e.begin(null),
    })),
  );
  return { inRun, onBoard, sharedRows, sharedLabel, doingRows, recentRows, missiveRows, calendarRows };
}

function SwitchBody({ session, board, onDone }: { session: Session; board: Board | null; onDone: () => void }) {
  const [filter, setFilter] = useState("");
  const [busy, setBusy] = useState(false);
  const rows = useSwitchRows(session, board, filter);
  const all = [rows.inRun, rows.onBoard, rows.sharedRows, rows.doingRows, rows.recentRows, rows.missiveRows, rows.calendarRows];
  const empty = all.every((r) => r.length === 0);
  const onPick = async (row: Row) => {
    if (busy) return;
    setBusy(true);
    try {
      const ok = await row.pick();
      if (ok !== false) onDone();
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex flex-col gap-3" data-testid="switch-task">
      <TextInput aria-label={T.filterTasks} placeholder={T.filterTasks} value={filter} onChange={(e) => setFilter(e.target.value)} autoFocus />
      <div className="flex max-h-[50vh] flex-col gap-3 overflow-y-auto">
        <Section label={T.inThisRun} rows={rows.inRun} onPick={onPick} />
        <Section label={T.onThisBoard} rows={rows.onBoard} onPick={onPick} />
        <Section label={rows.sharedLabel ?? ""} rows={rows.sharedRows} onPick={onPick} />
        <Section label={T.doing} rows={rows.doingRows} onPick={onPick} />
        <Section label={T.recent} rows={rows.recentRows} onPick={onPick} />
        <Section label={T.missiveAssigned} rows={rows.missiveRows} onPick={onPick} />
        <Section label={T.todaysCalendar} rows={rows.calendarRows} onPick={onPick} />
        {empty && <p className="py-4 text-center text-[12.5px] text-fg-3">{filter.trim() ? T.noMatching : T.noOtherInProgress}</p>}
      </div>
    </div>
  );
}

/** The dialog over the running session; `inline` draws its body in place (the held view). */
export function SwitchTaskDialog({
  session,
  board,
  open,
  onClose,
  inline = false,
}: {
  session: Session;
  board: Board | null;
  open: boolean;
  onClose: () => void;
  inline?: boolean;
}) {
  if (inline) return <SwitchBody session={session} board={board} onDone={onClose} />;
  return (
    <Dialog open={open} onClose={onClose} title={T.switchTask} description={T.switchTaskBody(session.task_title)} width={480}>
      {open && <SwitchBody session={session} board={board} onDone={onClose} />}
    </Dialog>
  );
}
