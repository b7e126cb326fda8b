// The statuses dialog (editing a native board's statuses, or only the start column elsewhere) and
// the status menu of a Kanban column.
import { ArrowDown, ArrowUp, ChevronDown, Trash2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useBoards, useBoardTasks, useSettings } from "../../core/cache/hooks.ts";
import type { Board, Column, Task } from "../../core/hub/records.ts";
import { Button, classNames, Dialog } from "../../core/kit/index.ts";
import {
  addStatusIndex,
  canEditStatuses,
  cardsPerColumn,
  columnColors,
  columnDrafts,
  draftKinds,
  draftsDiffer,
  insertColumn,
  kindColours,
  matchStatuses,
  maxStatusName,
  maxStatuses,
  moveChoices,
  onlyOfKind,
  removedStatusesWithCards,
  startColumnChoices,
  statusProblems,
  swapItems,
  type StatusDraft,
} from "../model/index.ts";
import { MenuButton, type MenuEntry } from "../page/Menu.tsx";
import { saveBoardStatuses, setStartColumn } from "./save.ts";
import { closeStatuses, openStatuses, useStatusesDialog } from "./store.ts";
import { statusTexts } from "./texts.ts";

export function StatusesDialog() {
  const { opening, seq } = useStatusesDialog();
  const boards = useBoards().data;
  // The dialog follows the cached board, so a change saved elsewhere shows here.
  const board = opening
    ? (boards?.find((b) => String(b.connection_id) === String(opening.board.connection_id) && b.id === opening.board.id) ?? opening.board)
    : null;
  return (
    <Dialog open={!!opening} onClose={closeStatuses} title={board ? statusTexts.title(board.name) : statusTexts.titlePlain} width={520}>
      {board && opening ? <StatusesForm key={seq} board={board} prepared={opening.drafts} focus={opening.focus} /> : null}
    </Dialog>
  );
}

function StartColumnChoice({ board }: { board: Board }) {
  const settings = useSettings();
  const { choices, value } = startColumnChoices(board.columns, board.start_column);
  return (
    <div className="mt-4 border-t border-line pt-4">
      <label className="flex flex-col gap-1.5 text-[13px] text-fg-2">
        {statusTexts.startLabel}
        <select
          className="h-9 rounded-md border border-line-strong bg-raised px-2 text-fg"
          value={value}
          onChange={(e) => void setStartColumn(board, e.target.value === "" ? null : e.target.value)}
        >
          {choices.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
      </label>
      {settings.move_to_doing === false ? <p className="mt-2 text-[12.5px] text-fg-3">{statusTexts.movingOff}</p> : null}
    </div>
  );
}

const noTasks: Task[] = [];

function StatusesForm({ board, prepared, focus }: { board: Board; prepared?: StatusDraft[]; focus?: number }) {
  const editable = canEditStatuses(board);
  const tasks = useBoardTasks(board).data ?? noTasks;
  const boards = useBoards().data ?? [];
  const [drafts, setDrafts] = useState<StatusDraft[]>(() => prepared ?? columnDrafts(board.columns));
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [colourOpen, setColourOpen] = useState<number | null>(null);
  const [moves, setMoves] = useState<Record<string, string>>({});
  const focusRef = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    focusRef.current?.focus();
    focusRef.current?.select();
  }, []);

  const counts = useMemo(() => cardsPerColumn(tasks.filter((t) => !String(t.id).startsWith("tmp-"))), [tasks]);
  const removed = removedStatusesWithCards(board.columns, drafts, counts);
  const choices = moveChoices(drafts);
  const problems = statusProblems(drafts);
  const changed = !!prepared || draftsDiffer(board.columns, drafts);
  const others = boards.filter((b) => b.provider === "native" && !(String(b.connection_id) === String(board.connection_id) && b.id === board.id));

  if (!editable) {
    return (
      <div>
        <p className="text-[13px] text-fg-2">{statusTexts.notEditableDescription}</p>
        <div className="mt-3 flex flex-wrap gap-1.5">
          {board.columns.map((c) => (
            <span key={c.id} className="inline-flex items-center gap-1.5 rounded-full bg-raised px-2.5 py-1 text-[12.5px] text-fg">
              <span className="h-2 w-2 rounded-full" style={{ background: c.color ?? kindColours[c.kind] }} />
              {c.name}
            </span>
          ))}
        </div>
        <p className="mt-3 text-[12.5px] text-fg-3">{board.provider === "native" ? statusTexts.onlyOwners : statusTexts.setWhereItLives}</p>
        <StartColumnChoice board={board} />
        <div className="mt-5 flex justify-end">
          <Button variant="primary" onClick={closeStatuses}>
            {statusTexts.done}
          </Button>
        </div>
      </div>
    );
  }

  const update = (i: number, patch: Partial<StatusDraft>) => setDrafts((list) => list.map((d, j) => (j === i ? { ...d, ...patch } : d)));

  const save = async () => {
    setTried(true);
    if (problems.length > 0) return;
    const chosen: Record<string, string> = {};
    for (const r of removed) chosen[r.id] = moves[r.id] ?? r.suggested;
    setSaving(true);
    const ok = await saveBoardStatuses(board, drafts, chosen);
    setSaving(false);
    if (ok) closeStatuses();
  };

  return (
    <div>
      <p className="text-[13px] text-fg-2">{statusTexts.editableDescription}</p>
      <ol className="mt-3 flex flex-col gap-1.5">
        {drafts.map((d, i) => {
          const only = onlyOfKind(drafts, i);
          const name = d.name.trim() || statusTexts.thisStatus;
          return (
            <li key={i} className="flex flex-col gap-1">
              <div className="flex items-center gap-1.5">
                <button
                  type="button"
                  aria-label={statusTexts.colourOf(name)}
                  className="h-6 w-6 shrink-0 rounded-full border border-line-strong"
                  style={{ background: d.color ?? kindColours[d.kind] }}
                  onClick={() => setColourOpen(colourOpen === i ? null : i)}
                />
                <input
                  ref={i === (focus ?? -1) ? focusRef : undefined}
                  aria-label={statusTexts.statusName}
                  maxLength={maxStatusName}
                  value={d.name}
                  onChange={(e) => update(i, { name: e.target.value })}
                  className={classNames(
                    "h-8 min-w-0 flex-1 rounded-md border bg-raised px-2 text-[13px] text-fg outline-none focus:border-focus",
                    tried && d.name.trim() === "" ? "border-danger" : "border-line-strong",
                  )}
                />
                <select
                  aria-label={statusTexts.kindOf(name)}
                  value={d.kind}
                  disabled={only}
                  title={only ? statusTexts.onlyKeepsKind : undefined}
                  onChange={(e) => update(i, { kind: e.target.value as StatusDraft["kind"] })}
                  className="h-8 rounded-md border border-line-strong bg-raised px-1.5 text-[12.5px] text-fg disabled:opacity-60"
                >
                  {draftKinds.map((k) => (
                    <option key={k.kind} value={k.kind}>
                      {k.label}
                    </option>
                  ))}
                </select>
                <button
                  type="button"
                  aria-label={statusTexts.moveUp}
                  title={statusTexts.moveUp}
                  disabled={i === 0}
                  className="rounded p-1 text-fg-3 hover:text-fg disabled:opacity-30"
                  onClick={() => setDrafts((l) => swapItems(l, i, -1))}
                >
                  <ArrowUp size={14} aria-hidden />
                </button>
                <button
                  type="button"
                  aria-label={statusTexts.moveDown}
                  title={statusTexts.moveDown}
                  disabled={i === drafts.length - 1}
                  className="rounded p-1 text-fg-3 hover:text-fg disabled:opacity-30"
                  onClick={() => setDrafts((l) => swapItems(l, i, 1))}
                >
                  <ArrowDown size={14} aria-hidden />
                </button>
                <button
                  type="button"
                  aria-label={statusTexts.deleteStatus(name)}
                  title={only ? statusTexts.onlyStays(d.kind) : statusTexts.deleteStatus(name)}
                  disabled={only}
                  className="rounded p-1 text-fg-3 hover:text-danger disabled:opacity-30"
                  onClick={() => setDrafts((l) => l.filter((_, j) => j !== i))}
                >
                  <Trash2 size={14} aria-hidden />
                </button>
              </div>
              {colourOpen === i ? (
                <div role="radiogroup" aria-label={statusTexts.colourOf(name)} className="ml-8 flex flex-wrap gap-1.5">
                  <button
                    type="button"
                    role="radio"
                    aria-checked={d.color === null}
                    className="rounded-full border border-line-strong px-2 text-[11.5px] text-fg-2"
                    onClick={() => update(i, { color: null })}
                  >
                    {statusTexts.kindsColour}
                  </button>
                  {columnColors.map((c) => (
                    <button
                      key={c}
                      type="button"
                      role="radio"
                      aria-checked={d.color === c}
                      aria-label={c}
                      className={classNames("h-5 w-5 rounded-full", d.color === c && "ring-2 ring-fg")}
                      style={{ background: c }}
                      onClick={() => update(i, { color: c })}
                    />
                  ))}
                </div>
              ) : null}
            </li>
          );
        })}
      </ol>
      <div className="mt-2 flex flex-wrap gap-2">
        <Button
          size="sm"
          variant="ghost"
          disabled={drafts.length >= maxStatuses}
          onClick={() => setDrafts((l) => insertColumn(l, addStatusIndex(l), "right", "doing"))}
        >
          {statusTexts.addStatus}
        </Button>
        {others.length > 0 ? (
          <MenuButton
            label={statusTexts.copyFrom}
            button={
              <>
                {statusTexts.copyFrom} <ChevronDown size={12} aria-hidden />
              </>
            }
            entries={others.map((b) => ({ label: b.name, onPick: () => setDrafts(matchStatuses(b.columns, board.columns)) }))}
          />
        ) : null}
      </div>
      {removed.length > 0 ? (
        <div className="mt-3 flex flex-col gap-1.5">
          {removed.map((r) => (
            <label key={r.id} className="flex flex-wrap items-center gap-2 text-[13px] text-fg-2">
              {statusTexts.cardsGoTo(r.cards, r.name)}
              <select
                className="h-8 rounded-md border border-line-strong bg-raised px-1.5 text-fg"
                value={moves[r.id] ?? r.suggested}
                onChange={(e) => setMoves((m) => ({ ...m, [r.id]: e.target.value }))}
              >
                {choices.map((c) => (
                  <option key={c.value} value={c.value}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
          ))}
        </div>
      ) : null}
      {tried && problems.length > 0 ? (
        <ul role="alert" className="mt-3 text-[12.5px] text-danger">
          {problems.map((p) => (
            <li key={p}>{p}</li>
          ))}
        </ul>
      ) : null}
      <StartColumnChoice board={board} />
      <div className="mt-5 flex justify-end gap-2">
        <Button variant="ghost" onClick={closeStatuses}>
          {statusTexts.cancel}
        </Button>
        <Button variant="primary" loading={saving} disabled={!changed} onClick={() => void save()}>
          {statusTexts.save}
        </Button>
      </div>
    </div>
  );
}

/** The status menu of a column header on a board whose statuses the user may change. */
export function ColumnStatusMenu({ board, column, cards }: { board: Board; column: Column; cards: number }) {
  const drafts = columnDrafts(board.columns);
  const index = board.columns.findIndex((c) => c.id === column.id);
  const only = onlyOfKind(drafts, index);
  const saveNow = (next: StatusDraft[]) => void saveBoardStatuses(board, next);
  const entries: MenuEntry[] = [
    { label: statusTexts.rename, onPick: () => openStatuses(board, undefined, index) },
    { kind: "heading", label: statusTexts.colour },
    { label: statusTexts.kindsColour, checked: column.color === null, onPick: () => saveNow(drafts.map((d, i) => (i === index ? { ...d, color: null } : d))) },
    ...columnColors.map<MenuEntry>((c) => ({
      label: (
        <span className="inline-flex items-center gap-2">
          <span className="h-3 w-3 rounded-full" style={{ background: c }} />
          {c}
        </span>
      ),
      checked: column.color === c,
      onPick: () => saveNow(drafts.map((d, i) => (i === index ? { ...d, color: c } : d))),
    })),
    { kind: "separator" },
    ...draftKinds.map<MenuEntry>((k) => ({
      label: k.label,
      checked: drafts[index]?.kind === k.kind,
      disabled: only && drafts[index]?.kind !== k.kind,
      title: only ? statusTexts.onlyKindMenu : undefined,
      onPick: () => {
        if (drafts[index]?.kind !== k.kind) saveNow(drafts.map((d, i) => (i === index ? { ...d, kind: k.kind } : d)));
      },
    })),
    { kind: "separator" },
    { label: statusTexts.addLeft, disabled: drafts.length >= maxStatuses, onPick: () => openStatuses(board, insertColumn(drafts, index, "left"), index) },
    { label: statusTexts.addRight, disabled: drafts.length >= maxStatuses, onPick: () => openStatuses(board, insertColumn(drafts, index, "right"), index + 1) },
    { label: statusTexts.moveLeft, disabled: index <= 0, onPick: () => saveNow(swapItems(drafts, index, -1)) },
    { label: statusTexts.moveRight, disabled: index >= drafts.length - 1, onPick: () => saveNow(swapItems(drafts, index, 1)) },
    { label: statusTexts.allStatuses, onPick: () => openStatuses(board) },
    { kind: "separator" },
    {
      label: cards > 0 ? statusTexts.deleteColumnAsk(column.name) : statusTexts.deleteColumn(column.name),
      danger: true,
      disabled: only,
      title: only ? statusTexts.keepsOneOfEach : undefined,
      onPick: () => {
        const without = drafts.filter((_, i) => i !== index);
        if (cards > 0) openStatuses(board, without);
        else saveNow(without);
      },
    },
  ];
  return (
    <MenuButton
      label={statusTexts.statusMenu(column.name)}
      buttonLabel={statusTexts.statusMenu(column.name)}
      className="rounded p-1 text-fg-3 hover:bg-raised hover:text-fg"
      button={<ChevronDown size={14} aria-hidden />}
      entries={entries}
    />
  );
}
