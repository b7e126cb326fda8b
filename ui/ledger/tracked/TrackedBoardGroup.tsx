// One board's entries of one day: the entries its job pays for apart, the others by card.
import { useQueryClient } from "@tanstack/react-query";
import { ChevronDown, ChevronRight, Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { useWritesInFlight } from "../../core/cache/writeKeys.ts";
import type { Board, Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button, Spinner, classNames } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { boardOfSession, canConvertOnBoard, coveredExplanation, coveredLabel, idleNote } from "../model/billing.ts";
import { ledgerTexts as L, trackedTexts as T } from "../texts.ts";
import { clockTime } from "../screen/dates.ts";
import { askConvert, trackedBusy, useTrackedWork } from "./bulk.ts";
import type { BoardDay, TrackedActions } from "./types.ts";

const CARDS_SHOWN = 6;
const sum = (sessions: readonly Session[]) => sessions.reduce((n, s) => n + workedSeconds(s), 0);

interface Card {
  taskId: string;
  title: string;
  sessions: Session[];
}

/** Entries by card, in order of first appearance. */
export function cardsOf(sessions: readonly Session[]): Card[] {
  const cards = new Map<string, Card>();
  for (const s of sessions) {
    const key = s.task_id ?? `session:${s.id}`;
    let c = cards.get(key);
    if (!c) {
      c = { taskId: key, title: s.task_title ?? "", sessions: [] };
      cards.set(key, c);
    }
    c.sessions.push(s);
  }
  return [...cards.values()];
}

function Progress({ x, total, prefix = false }: { x: number; total: number; prefix?: boolean }) {
  return (
    <span className="flex items-center gap-1.5 text-[12px] text-fg-2">
      <Spinner size={11} /> {prefix ? T.convertingProgress(x, total) : T.progress(x, total)}
    </span>
  );
}

export function TrackedBoardGroup({
  group,
  zone,
  boards,
  actions,
}: {
  group: BoardDay;
  zone: string;
  boards: readonly Board[] | undefined;
  actions: TrackedActions;
}) {
  const qc = useQueryClient();
  const work = useTrackedWork();
  const busy = trackedBusy(work);
  const [all, setAll] = useState(false);
  const [coveredOpen, setCoveredOpen] = useState(false);
  const first = group.sessions[0]!;
  const board = boards ? boardOfSession(first, boards) : undefined;
  const boardConverts = canConvertOnBoard(board);
  const covered = group.sessions.filter((s) => !!s.covered);
  const rest = group.sessions.filter((s) => !s.covered);
  const convertible = boardConverts ? rest : [];
  const cards = cardsOf(rest);
  const shown = all ? cards : cards.slice(0, CARDS_SHOWN);
  const travel = sum(group.sessions.filter((s) => s.kind === "travel"));
  const running = work.progress?.key === group.key ? work.progress : null;
  const labels = new Set(covered.map((s) => coveredLabel(s)));
  const coveredTitle = labels.size === 1 ? ([...labels][0] ?? T.paidByJob) : T.paidByJob;

  return (
    <div className="rounded-xl hairline border-line" data-testid={`board-${group.key}`}>
      <div className="flex flex-wrap items-center gap-2 px-3 py-2">
        <span className="flex-1 truncate text-[13px] font-medium text-fg">{group.title}</span>
        {running ? (
          <Progress x={Math.min(running.done + 1, running.total)} total={running.total} prefix />
        ) : (
          convertible.length > 0 && (
            <Button
              size="sm"
              variant="ghost"
              title={T.convertAllTooltip}
              disabled={busy}
              onClick={() => askConvert(qc, group.key, T.onName(group.title), convertible)}
            >
              {T.convertAll}
            </Button>
          )
        )}
        <span className="tnum text-[12.5px] text-fg">{formatDuration(group.worked)}</span>
        {travel >= 60 && <span className="text-[11.5px] text-fg-3">{T.travelIncl(formatDuration(travel))}</span>}
        {cards.length > CARDS_SHOWN ? (
          <button type="button" className="text-[11.5px] text-focus hover:underline" onClick={() => setAll(!all)}>
            {all ? T.showFewer(group.sessions.length) : T.showAll(group.sessions.length)}
          </button>
        ) : (
          <span className="text-[11.5px] text-fg-3">{T.entries(group.sessions.length)}</span>
        )}
      </div>
      <ul className="divide-y divide-line border-t border-line">
        {covered.length > 0 && (
          <li>
            <div className="flex items-center gap-2 px-3 py-2" title={T.coveredTooltip}>
              <button type="button" onClick={() => setCoveredOpen(!coveredOpen)} className="flex min-w-0 flex-1 items-center gap-1.5 text-left">
                {coveredOpen ? <ChevronDown size={13} className="text-fg-3" /> : <ChevronRight size={13} className="text-fg-3" />}
                <span className="truncate text-[12.5px] text-fg">{coveredTitle}</span>
                <span className="text-[11.5px] text-fg-3">{T.coveredFigures(covered.length)}</span>
              </button>
              <Button
                size="sm"
                variant="ghost"
                title={T.jobSummaryTooltip}
                onClick={() =>
                  first.connection_id !== null &&
                  first.board_id !== null &&
                  useUiStore.getState().showJob({ connection_id: first.connection_id, board_id: first.board_id, board_name: first.board_name ?? undefined })
                }
              >
                {T.jobSummary}
              </Button>
              <span className="tnum text-[12.5px] text-fg">{formatDuration(sum(covered))}</span>
            </div>
            {coveredOpen && (
              <ul className="pb-1 pl-6">
                {covered.map((s) => (
                  <EntryRow key={s.id} session={s} zone={zone} boardConverts={boardConverts} actions={actions} indented />
                ))}
              </ul>
            )}
          </li>
        )}
        {shown.map((card) =>
          card.sessions.length === 1 ? (
            <EntryRow key={card.taskId} session={card.sessions[0]!} zone={zone} boardConverts={boardConverts} actions={actions} />
          ) : (
            <CardRow key={card.taskId} card={card} groupKey={group.key} zone={zone} boardConverts={boardConverts} actions={actions} />
          ),
        )}
      </ul>
    </div>
  );
}

function CardRow({
  card,
  groupKey,
  zone,
  boardConverts,
  actions,
}: {
  card: Card;
  groupKey: string;
  zone: string;
  boardConverts: boolean;
  actions: TrackedActions;
}) {
  const qc = useQueryClient();
  const work = useTrackedWork();
  const [open, setOpen] = useState(false);
  const key = `${groupKey}:task:${card.taskId}`;
  const running = work.progress?.key === key ? work.progress : null;
  const convertible = boardConverts ? card.sessions.filter((s) => !s.covered) : [];
  const interruptions = card.sessions.reduce((n, s) => n + (s.interruptions?.length ?? 0), 0);
  const count = card.sessions[0]!.mode === "pomodoro" ? T.blocks(card.sessions.length) : T.entries(card.sessions.length);
  return (
    <li>
      <div className="flex items-center gap-2 px-3 py-2">
        <button type="button" onClick={() => setOpen(!open)} className="flex min-w-0 flex-1 items-center gap-1.5 text-left">
          {open ? <ChevronDown size={13} className="text-fg-3" /> : <ChevronRight size={13} className="text-fg-3" />}
          <span className="truncate text-[13px] text-fg">{card.title}</span>
          <span className="text-[11.5px] text-fg-3">
            {count}
            {interruptions > 0 && L.interruptions(interruptions)}
          </span>
        </button>
        {running ? (
          <Progress x={Math.min(running.done + 1, running.total)} total={running.total} />
        ) : (
          convertible.length > 0 && (
            <Button
              size="sm"
              variant="ghost"
              title={T.convertCardTooltip}
              disabled={trackedBusy(work)}
              onClick={() => askConvert(qc, key, T.onName(card.title), convertible)}
            >
              {T.convertToMoney}
            </Button>
          )
        )}
        <span className="tnum text-[12.5px] text-fg">{formatDuration(sum(card.sessions))}</span>
      </div>
      {open && (
        <ul className="pb-1 pl-6">
          {card.sessions.map((s) => (
            <EntryRow key={s.id} session={s} zone={zone} boardConverts={boardConverts} actions={actions} indented />
          ))}
        </ul>
      )}
    </li>
  );
}

function EntryRow({
  session: s,
  zone,
  boardConverts,
  actions,
  indented = false,
}: {
  session: Session;
  zone: string;
  boardConverts: boolean;
  actions: TrackedActions;
  indented?: boolean;
}) {
  const writes = useWritesInFlight();
  const work = useTrackedWork();
  const setEditingEntry = useLedgerStore((st) => st.setEditingEntry);
  const write = writes[`session:${s.id}`];
  const failure = work.failures[s.id];
  const note = idleNote(s);
  const bulk = work.progress !== null;
  const interruptions = s.interruptions?.length ?? 0;
  const title = s.description || s.task_title;
  const at = clockTime(s.started_at, zone);
  const covered = coveredLabel(s);
  return (
    <li
      className={classNames("group flex flex-wrap items-center gap-2 px-3 py-1.5", write && "opacity-60")}
      aria-busy={write ? true : undefined}
      data-testid={`entry-${s.id}`}
    >
      <button
        type="button"
        title={L.openTask}
        onClick={() =>
          s.task_id &&
          s.board_id &&
          s.connection_id !== null &&
          useUiStore.getState().showTask({ connection_id: s.connection_id, board_id: s.board_id, task_id: s.task_id, title: s.task_title ?? "" })
        }
        className="min-w-0 flex-1 truncate text-left text-[12.5px] text-fg"
      >
        {indented ? `${at} · ${title}` : `${title} · ${at}`}
        <span className="text-fg-3">
          {s.kind === "travel" && L.travel}
          {interruptions > 0 && L.interruptions(interruptions)}
        </span>
      </button>
      {write && (
        <span className="flex items-center gap-1 text-[11.5px] text-fg-2">
          <Spinner size={10} /> {write.label ?? L.savingRow}
        </span>
      )}
      {note && (
        <span className="text-[11.5px] text-amber" title={L.idleTooltip}>
          {note}
        </span>
      )}
      {failure && <span className="text-[11.5px] text-danger">{T.couldntConvert(failure)}</span>}
      {boardConverts &&
        (s.covered ? (
          covered && (
            <span className="text-[11.5px] text-fg-3" title={coveredExplanation(s) ?? undefined}>
              {covered}
            </span>
          )
        ) : (
          <Button size="sm" variant="ghost" title={T.convertEntryTooltip} disabled={!!write || bulk} onClick={() => actions.convertOne(s)}>
            {T.convertToMoney}
          </Button>
        ))}
      <span className="tnum w-14 text-right text-[12.5px] text-fg">{formatDuration(workedSeconds(s))}</span>
      <Button
        size="sm"
        variant="ghost"
        title={L.edit}
        aria-label={L.edit}
        disabled={bulk}
        icon={<Pencil size={12} />}
        onClick={() => setEditingEntry({ ...s })}
      />
      <Button
        size="sm"
        variant="ghost"
        title={L.discard}
        aria-label={L.discard}
        disabled={bulk}
        icon={<Trash2 size={12} />}
        className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100 touch:opacity-100"
        onClick={() => actions.discard(s)}
      />
    </li>
  );
}
