// The receipt of a pomodoro run: one line per task, each billed, kept, converted or discarded on
// its own or all together.
import { Trash2 } from "lucide-react";
import { useState } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button, IconButton, TextInput, classNames } from "../../core/kit/index.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { SessionFold, formatClock } from "../../sessions/model/index.ts";
import { ledgerDeps } from "../deps.ts";
import { billableAmount, canConvertOnBoard, formatMoney, maxBillableMinutes } from "../model/billing.ts";
import { sideActions } from "../model/texts.ts";
import { receiptTexts as T } from "../texts.ts";
import { keepOrBill } from "./finish.ts";
import { IdleDecision } from "./IdleDecision.tsx";
import {
  capMinutesText, isTimeOnly, lineMinutes, lineState, otherSide, rateOf, runBilledText, runGroups, runInfo, runTotal,
  type LineOutcome,
} from "./model.ts";
import { FigureRow, InfoBox, boardOf, refetchSessions, settingsNow, timeOfDay } from "./parts.tsx";
import type { LeaveKind } from "./SessionReceipt.tsx";

export type RunReceiptProps = {
  lines: Session[];
  pending: boolean;
  compact?: boolean;
  leave: (kind: LeaveKind) => void;
  changed: (session: Session) => void;
  now?: number;
};

/** Lines shown before "Show all". */
export const linesShownAtFirst = 6;

export function RunReceipt({ lines, pending, compact = false, leave, changed, now }: RunReceiptProps) {
  const [notes, setNotes] = useState<Record<number, string>>({});
  const [minutes, setMinutes] = useState<Record<number, string>>({});
  const [outcomes, setOutcomes] = useState<Record<number, LineOutcome>>({});
  const [errors, setErrors] = useState<Record<number, string>>({});
  const [action, setAction] = useState<"keep" | "bill" | null>(null);
  const [converting, setConverting] = useState<number | null>(null);
  const [showAll, setShowAll] = useState(false);

  const settings = settingsNow();
  const local = { outcomes, minutes };
  const { visible, open, money, allTimeOnly, billable } = runGroups(lines, local);
  const at = (s: Session) => s.ended_at ?? now ?? Date.now();
  const folds = new Map(lines.map((s) => [s.id, SessionFold(s.events, s.work_minutes, at(s), s.mode, s.rhythm)]));
  const busy = action !== null;
  const locked = pending || busy || converting !== null;

  const starts = lines.map((l) => l.started_at);
  const ends = lines.map((l) => l.ended_at ?? l.started_at);
  const focus = lines.reduce((sum, l) => sum + (l.focus_seconds ?? 0), 0);
  const overtime = lines.reduce((sum, l) => sum + (l.overtime_seconds ?? 0), 0);
  const blocks = lines.reduce((sum, l) => sum + (folds.get(l.id)?.blocksCompleted ?? 0), 0);
  const allInterruptions = lines.flatMap((l) => folds.get(l.id)?.interruptions ?? []);
  const breakSeconds = Math.round(lines.reduce((sum, l) => sum + (folds.get(l.id)?.breakTakenMs ?? 0), 0) / 1000);
  const clock = (seconds: number) => formatClock(seconds * 1000);
  const noteOf = (l: Session) => notes[l.id] ?? l.description ?? l.task_title ?? "";

  const finish = async (bill: boolean) => {
    setAction(bill ? "bill" : "keep");
    setErrors({});
    const toBill = billable;
    const openBefore = open.length;
    const leaves = await keepOrBill({
      edits: open.map((line) => ({ line, note: notes[line.id], minutes: minutes[line.id] })),
      changed,
      bill: bill ? toBill : null,
      timeOnly: allTimeOnly,
      billed: ({ billed, failed }) => {
        setOutcomes((o) => ({ ...o, ...Object.fromEntries([...billed.keys()].map((id) => [id, "billed" as const])) }));
        const k = billed.size;
        if (failed.size > 0) {
          setErrors(Object.fromEntries(failed));
          const first = toBill.find((l) => failed.has(l.id));
          showToast("error", k > 0 ? T.runPartlyBilled(k, toBill.length) : (first && failed.get(first.id)) || T.billingFailed);
          return false;
        }
        showToast("success", runBilledText(k, openBefore));
        return true;
      },
    });
    setAction(null);
    if (leaves) leave("kept");
  };

  const convert = async (line: Session) => {
    setConverting(line.id);
    try {
      const answer = await ledgerDeps().hub().updateSession(line.id, { status: otherSide(line) });
      setMinutes(({ [line.id]: _dropped, ...rest }) => rest);
      setErrors(({ [line.id]: _cleared, ...rest }) => rest);
      changed(answer);
      void refetchSessions();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setConverting(null);
    }
  };

  const discardAll = () => {
    const targets = open;
    const worked = targets.reduce((sum, l) => sum + workedSeconds(l), 0);
    const one = targets.length === 1;
    ask({
      title: one ? T.discardLineTitle : T.discardAllTitle(targets.length),
      body: T.discardAllBody(worked, targets.length),
      confirmLabel: one ? T.discard : T.discardAllButton,
      danger: true,
      onConfirm: async () => {
        setAction("keep");
        const gone: Record<number, LineOutcome> = {};
        try {
          for (const line of targets) {
            await ledgerDeps().hub().discardSession(line.id);
            gone[line.id] = "discarded";
          }
        } catch (error) {
          setOutcomes((o) => ({ ...o, ...gone }));
          showToast("error", errorText(error));
          setAction(null);
          void refetchSessions();
          return;
        }
        setOutcomes((o) => ({ ...o, ...gone }));
        void refetchSessions();
        showToast("info", T.linesDiscarded(targets.length));
        setAction(null);
        leave(targets.length === visible.length ? "discarded" : "kept");
      },
    });
  };

  const discardOne = (line: Session) => {
    ask({
      title: T.discardLineTitle,
      body: T.discardOneBody(workedSeconds(line), line.task_title, isTimeOnly(line)),
      confirmLabel: T.discard,
      danger: true,
      onConfirm: async () => {
        try {
          await ledgerDeps().hub().discardSession(line.id);
        } catch (error) {
          showToast("error", errorText(error));
          return;
        }
        setOutcomes((o) => ({ ...o, [line.id]: "discarded" }));
        void refetchSessions();
        if (open.length === 1 && open[0].id === line.id) leave(visible.length === 1 ? "discarded" : "kept");
      },
    });
  };

  const shown = showAll ? visible : visible.slice(0, linesShownAtFirst);
  const hidden = visible.length - shown.length;

  return (
    <div className="flex flex-col gap-3" data-testid="run-receipt">
      <header className="flex flex-col gap-0.5">
        <h2 className="text-[11px] font-semibold tracking-[0.12em] text-fg-3 uppercase">{T.runTitle}</h2>
        <p className="text-[15px] font-medium text-fg">{T.tasksInRun(lines.length)}</p>
        {lines.length > 0 && (
          <p className="text-[12px] text-fg-3">
            {timeOfDay(Math.min(...starts))}–{timeOfDay(Math.max(...ends))}
          </p>
        )}
      </header>

      <section className="flex flex-col gap-1">
        <FigureRow label={T.blocksCompleted} value={blocks} />
        <FigureRow label={T.focus} value={clock(focus)} />
        <FigureRow label={T.flowOvertime} value={clock(overtime)} />
        {allInterruptions.length > 0 && (
          <FigureRow
            label={T.interruptions(allInterruptions.length)}
            tag={T.excluded}
            value={`−${clock(allInterruptions.reduce((sum, i) => sum + i.duration_seconds, 0))}`}
          />
        )}
        {breakSeconds >= 1 && <FigureRow label={T.breaks} tag={money.length > 0 ? T.notBilled : undefined} value={clock(breakSeconds)} />}
      </section>

      <div className="flex items-center justify-between text-[12px] text-fg-2">
        <span>
          {T.onePerTask}
          {money.length > 0 && (settings.rounding_minutes > 0 ? T.eachRounded(settings.rounding_minutes) : T.eachExact)}
        </span>
        {visible.length > linesShownAtFirst && (
          <button type="button" className="text-focus hover:underline" onClick={() => setShowAll((v) => !v)}>
            {showAll ? T.showFewer : T.showAll(visible.length)}
          </button>
        )}
      </div>

      <ul className="flex flex-col gap-2">
        {shown.map((line) => {
          const state = lineState(line, outcomes);
          const lineLocked = state === "billed" || locked;
          const board = boardOf(line);
          const timeOnly = isTimeOnly(line);
          const m = lineMinutes(line, minutes);
          const rate = rateOf(line);
          const cash = (amount: number) => formatMoney(amount, line.currency ?? settings.currency);
          const side = timeOnly ? T.lineTimeOnly : line.billing ? T.lineBillsTo(line.billing.client_name) : T.lineNotLinked;
          return (
            <li key={line.id} data-testid="run-line" className="flex flex-col gap-1.5 rounded-[10px] border border-line p-2.5">
              <div className="flex items-start justify-between gap-2">
                <div className="min-w-0">
                  <p className="truncate text-[13px] font-medium text-fg">{line.task_title}</p>
                  <p className="text-[11.5px] text-fg-3">
                    {line.board_name} · {clock(workedSeconds(line))} · {side}
                  </p>
                </div>
                {state === "billed" ? (
                  <span className="rounded bg-raised px-1.5 text-[11px] text-focus">{T.billed}</span>
                ) : (
                  <IconButton label={T.discardLine(line.task_title)} disabled={lineLocked} onClick={() => discardOne(line)}>
                    <Trash2 size={13} aria-hidden />
                  </IconButton>
                )}
              </div>
              <TextInput
                aria-label={timeOnly ? T.note : T.invoiceLine}
                maxLength={200}
                value={noteOf(line)}
                disabled={lineLocked}
                onChange={(e) => setNotes((n) => ({ ...n, [line.id]: e.target.value }))}
              />
              {timeOnly ? (
                canConvertOnBoard(board) && !line.prices_hidden && (
                  <button type="button" disabled={lineLocked} className="self-start text-[12px] text-focus hover:underline disabled:opacity-40" onClick={() => void convert(line)}>
                    {sideActions.toMoney}
                  </button>
                )
              ) : (
                <div className="flex flex-wrap items-center gap-1.5 text-[12px] text-fg-2">
                  <TextInput
                    type="number"
                    min={0}
                    max={maxBillableMinutes}
                    aria-label={`${T.minutesLabel}: ${line.task_title ?? ""}`}
                    className="h-7 w-20 text-right"
                    value={minutes[line.id] ?? String(line.billable_minutes ?? 0)}
                    disabled={lineLocked}
                    onChange={(e) => setMinutes((v) => ({ ...v, [line.id]: e.target.value }))}
                    onBlur={() => setMinutes((v) => (v[line.id] === undefined ? v : { ...v, [line.id]: capMinutesText(v[line.id]) }))}
                  />
                  <span>{T.minAt(cash(rate))}</span>
                  <span className="tnum ml-auto text-fg">{cash(billableAmount(m, rate))}</span>
                  {line.status === "unbilled" && state === "open" && (
                    <button type="button" disabled={lineLocked} className="w-full text-left text-fg-3 hover:underline disabled:opacity-40" onClick={() => void convert(line)}>
                      {sideActions.toTracked}
                    </button>
                  )}
                </div>
              )}
              <IdleDecision session={line} locked={lineLocked} hint={!!line.billing} decided={changed} now={now} />
              {errors[line.id] && (
                <p role="alert" className="text-[11.5px] text-danger">
                  {errors[line.id]}
                </p>
              )}
            </li>
          );
        })}
      </ul>
      {hidden > 0 && (
        <button type="button" className="self-start text-[12px] text-fg-3 hover:underline" onClick={() => setShowAll(true)}>
          {T.moreLines(hidden)}
        </button>
      )}

      {money.length > 0 && (
        <FigureRow label={T.total} className="text-[14px]" value={<span data-testid="run-total">{runTotal(lines, local)}</span>} />
      )}

      <InfoBox>{runInfo(lines, local, pending, boardOf)}</InfoBox>

      <div className={classNames("flex gap-2", compact ? "flex-col" : "flex-row flex-wrap")}>
        {allTimeOnly ? (
          <Button variant="primary" disabled={locked} loading={action === "keep"} onClick={() => void finish(false)}>
            {T.done}
          </Button>
        ) : (
          <>
            <Button variant="primary" disabled={pending || billable.length === 0 || locked} loading={action === "bill"} onClick={() => void finish(true)}>
              {T.sendToBilling}
            </Button>
            <Button variant="secondary" disabled={locked} loading={action === "keep"} onClick={() => void finish(false)}>
              {T.keepForLater}
            </Button>
          </>
        )}
      </div>
      {open.length > 0 && (
        <Button variant="danger" size="sm" className="self-start" disabled={locked} onClick={discardAll}>
          {open.length === 1 ? T.discard : T.discardAll(open.length)}
        </Button>
      )}
    </div>
  );
}
