// The receipt of one stopped session: what was worked and excluded, the idle decision, the money or
// the not-billed reason, the note, closing the task, and bill, keep or discard. Its parts: the header
// and figures (./SessionFigures.tsx), the money (./SessionMoney.tsx) and what it does (./useSessionActions.ts).
import { Check } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button, Switch, TextInput, classNames } from "../../core/kit/index.ts";
import { canUnshareBoard } from "../../core/spaces/model.ts";
import { SessionFold } from "../../sessions/model/index.ts";
import { needsIdleDecision } from "../model/billing.ts";
import { receiptTexts as T } from "../texts.ts";
import { IdleDecision } from "./IdleDecision.tsx";
import { canBillNow, clockText, isTimeOnly, parseMinutes, type LeaveKind } from "./model.ts";
import { InfoBox, boardOf, cachedWorkspaces, settingsNow } from "./parts.tsx";
import { SessionFigures, SessionHeader } from "./SessionFigures.tsx";
import { SessionMoney } from "./SessionMoney.tsx";
import { useSessionActions } from "./useSessionActions.ts";

export type { LeaveKind };

export type SessionReceiptProps = {
  session: Session;
  pending: boolean;
  compact?: boolean;
  leave: (kind: LeaveKind) => void;
  changed: (session: Session) => void;
  now?: number;
};

export function SessionReceipt({ session, pending, compact = false, leave, changed, now }: SessionReceiptProps) {
  const [note, setNote] = useState(session.description ?? session.task_title ?? "");
  const [minutesText, setMinutesText] = useState(String(session.billable_minutes ?? 0));
  const [closeTask, setCloseTask] = useState(false);
  const edited = useRef({ note: false, minutes: false });

  // A new record of the session (the hub's answer, a conversion, an idle decision) carries its
  // texts along unless the user has edited them.
  useEffect(() => {
    if (!edited.current.note) setNote(session.description ?? session.task_title ?? "");
    if (!edited.current.minutes) setMinutesText(String(session.billable_minutes ?? 0));
  }, [session]);
  // The hub's new record (a conversion, an idle decision): the minutes field takes its count.
  const answered = (answer: Session) => {
    edited.current.minutes = false;
    setMinutesText(String(answer.billable_minutes ?? 0));
    changed(answer);
  };
  const { action, convert, finish, discard, linkToClient } = useSessionActions({
    session,
    leave,
    changed,
    note,
    minutesText,
    closeTask,
    minutesAnswered: answered,
  });

  const at = session.ended_at ?? now ?? Date.now();
  const fold = SessionFold(session.events, session.work_minutes, at, session.mode, session.rhythm);
  const settings = settingsNow();
  const board = boardOf(session);
  const timeOnly = isTimeOnly(session);
  const focus = session.focus_seconds ?? 0;
  const worked = workedSeconds(session);
  const allotment = session.mode === "allotted" ? session.work_minutes * 60 : 0;
  const breakSeconds = Math.round(fold.breakTakenMs / 1000);
  const long = Math.max(allotment, worked, focus, breakSeconds) >= 3600;
  const clock = (s: number) => clockText(s, long);
  const minutes = parseMinutes(minutesText);
  const busy = action !== null;
  const locked = pending || busy;
  const idleWaits = needsIdleDecision(session);

  const mayLink = !board || canUnshareBoard(board, cachedWorkspaces());
  const info = pending ? T.saving : timeOnly ? null : session.billing ? (idleWaits ? T.decideIdleFirst : T.billsTo(session.billing.client_name)) : T.notLinked;

  return (
    <div className="flex flex-col gap-3" data-testid="session-receipt">
      <SessionHeader session={session} pending={pending} at={at} />

      <SessionFigures session={session} fold={fold} clock={clock} timeOnly={timeOnly} />

      <IdleDecision session={session} locked={locked} now={now} decided={answered} />

      <SessionMoney
        session={session}
        settings={settings}
        timeOnly={timeOnly}
        locked={locked}
        minutesText={minutesText}
        onMinutes={(text) => {
          edited.current.minutes = true;
          setMinutesText(text);
        }}
        setMinutesText={setMinutesText}
        convert={convert}
      />

      <label className="flex flex-col gap-1 text-[12px] text-fg-2">
        {timeOnly ? T.note : T.invoiceLine}
        <TextInput
          maxLength={200}
          value={note}
          disabled={locked}
          onChange={(e) => {
            edited.current.note = true;
            setNote(e.target.value);
          }}
        />
      </label>

      <div className="flex items-center justify-between text-[12.5px]">
        <span className="text-fg-2">
          {T.closeTask} <span className="text-fg-3">{T.movesToDone}</span>
        </span>
        <Switch checked={closeTask} onChange={setCloseTask} label={T.closeTask} disabled={locked} />
      </div>

      {info && (
        <InfoBox>
          {info}
          {!pending && !timeOnly && !session.billing && mayLink && (
            <>
              {" "}
              <button type="button" className="text-focus hover:underline" onClick={linkToClient}>
                {T.linkBoard}
              </button>
            </>
          )}
        </InfoBox>
      )}

      <div className={classNames("flex gap-2", compact ? "flex-col" : "flex-row flex-wrap")}>
        {timeOnly ? (
          <Button variant="primary" disabled={locked} loading={action === "keep"} onClick={() => void finish(false)}>
            {T.done}
          </Button>
        ) : (
          <>
            <Button variant="primary" disabled={!canBillNow({ session, pending, busy, minutes })} loading={action === "bill"} onClick={() => void finish(true)}>
              {T.billNow}
            </Button>
            <Button
              variant="secondary"
              disabled={locked}
              loading={action === "keep"}
              icon={closeTask ? <Check size={14} aria-hidden /> : undefined}
              onClick={() => void finish(false)}
            >
              {T.keepForLater}
            </Button>
          </>
        )}
        <Button variant="danger" disabled={locked} loading={action === "discard"} onClick={discard}>
          {T.discard}
        </Button>
      </div>
    </div>
  );
}
