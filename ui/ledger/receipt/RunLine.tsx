// One line of a run's receipt: the task with its board, time and where it bills, its note, its
// minutes and amount (or the offer to bill tracked time), its idle decision and error.
import { Trash2 } from "lucide-react";
import type { Session, UserSettings } from "../../core/hub/records.ts";
import { IconButton, TextInput } from "../../core/kit/index.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { billableAmount, canConvertOnBoard, formatMoney, maxBillableMinutes } from "../model/billing.ts";
import { sideActions } from "../model/texts.ts";
import { receiptTexts as T } from "../texts.ts";
import { IdleDecision } from "./IdleDecision.tsx";
import { capMinutesText, isTimeOnly, lineMinutes, lineState, rateOf, type LineOutcome } from "./model.ts";
import { boardOf } from "./parts.tsx";

export interface RunLineProps {
  line: Session;
  outcomes: Record<number, LineOutcome>;
  /** The minutes typed, by line. */
  minutes: Record<number, string>;
  setMinutes: (update: (minutes: Record<number, string>) => Record<number, string>) => void;
  note: string;
  setNotes: (update: (notes: Record<number, string>) => Record<number, string>) => void;
  error: string | undefined;
  locked: boolean;
  settings: UserSettings;
  clock: (seconds: number) => string;
  now?: number;
  convert: (line: Session) => Promise<void>;
  discardOne: (line: Session) => void;
  changed: (session: Session) => void;
}

export function RunLine({
  line,
  outcomes,
  minutes,
  setMinutes,
  note,
  setNotes,
  error,
  locked,
  settings,
  clock,
  now,
  convert,
  discardOne,
  changed,
}: RunLineProps) {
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
        value={note}
        disabled={lineLocked}
        onChange={(e) => setNotes((n) => ({ ...n, [line.id]: e.target.value }))}
      />
      {timeOnly ? (
        canConvertOnBoard(board) &&
        !line.prices_hidden && (
          <button
            type="button"
            disabled={lineLocked}
            className="self-start text-[12px] text-focus hover:underline disabled:opacity-40"
            onClick={() => void convert(line)}
          >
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
            <button
              type="button"
              disabled={lineLocked}
              className="w-full text-left text-fg-3 hover:underline disabled:opacity-40"
              onClick={() => void convert(line)}
            >
              {sideActions.toTracked}
            </button>
          )}
        </div>
      )}
      <IdleDecision session={line} locked={lineLocked} hint={!!line.billing} decided={changed} now={now} />
      {error && (
        <p role="alert" className="text-[11.5px] text-danger">
          {error}
        </p>
      )}
    </li>
  );
}
