// The money part of a session's receipt: the billable minutes (editable), the rate and the amount;
// for tracked time, why it does not bill. Each offers to move the session to the other side.
import type { Session, UserSettings } from "../../core/hub/records.ts";
import { TextInput } from "../../core/kit/index.ts";
import { billableAmount, canConvertOnBoard, formatMoney, maxBillableMinutes } from "../model/billing.ts";
import { notBilledTexts, sideActions } from "../model/texts.ts";
import { receiptTexts as T } from "../texts.ts";
import { capMinutesText, parseMinutes, rateOf, receiptNotBilledReason } from "./model.ts";
import { FigureRow, boardOf } from "./parts.tsx";

export function SessionMoney({
  session,
  settings,
  timeOnly,
  locked,
  minutesText,
  onMinutes,
  setMinutesText,
  convert,
}: {
  session: Session;
  settings: UserSettings;
  timeOnly: boolean;
  locked: boolean;
  minutesText: string;
  /** The user typed in the minutes field. */
  onMinutes: (text: string) => void;
  setMinutesText: (update: (text: string) => string) => void;
  convert: () => Promise<void>;
}) {
  const board = boardOf(session);
  const minutes = parseMinutes(minutesText);
  const rate = rateOf(session);
  const money = (amount: number) => formatMoney(amount, session.currency ?? settings.currency);
  return timeOnly ? (
    <section className="flex flex-col gap-1 text-[12.5px]">
      <p className="text-fg-2">{notBilledTexts[receiptNotBilledReason(board, session)]}</p>
      {canConvertOnBoard(board) && !session.prices_hidden && (
        <button type="button" disabled={locked} className="self-start text-focus hover:underline disabled:opacity-40" onClick={() => void convert()}>
          {sideActions.toMoney}
        </button>
      )}
    </section>
  ) : (
    <section className="flex flex-col gap-1.5">
      <FigureRow
        label={T.billable}
        tag={settings.rounding_minutes > 0 ? T.roundedUpTo(settings.rounding_minutes) : T.exactMinutes}
        value={
          <span className="inline-flex items-center gap-1">
            <TextInput
              type="number"
              min={0}
              max={maxBillableMinutes}
              aria-label={T.minutesLabel}
              className="h-7 w-20 text-right"
              value={minutesText}
              disabled={locked}
              onChange={(e) => onMinutes(e.target.value)}
              onBlur={() => setMinutesText((text) => capMinutesText(text))}
            />
            {T.min}
          </span>
        }
      />
      <FigureRow label={T.rate} value={T.perHour(money(rate))} />
      <FigureRow
        label={T.amount}
        className="text-[15px]"
        value={
          <span data-testid="receipt-amount" className="text-[18px] font-semibold">
            {money(billableAmount(minutes, rate))}
          </span>
        }
      />
      {session.status === "unbilled" && (
        <button type="button" disabled={locked} className="self-start text-[12px] text-fg-3 hover:underline disabled:opacity-40" onClick={() => void convert()}>
          {sideActions.toTracked}
        </button>
      )}
    </section>
  );
}
