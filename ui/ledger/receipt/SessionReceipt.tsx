// The receipt of one stopped session: what was worked and excluded, the idle decision, the money or
// the not-billed reason, the note, closing the task, and bill, keep or discard.
import { Check, Hourglass, Infinity as InfinityIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { refreshDoing } from "../../core/cache/reads.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button, Chip, Spinner, Switch, TextInput, classNames } from "../../core/kit/index.ts";
import { boardKeyOf, canUnshareBoard } from "../../core/spaces/model.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { SessionFold } from "../../sessions/model/index.ts";
import { ledgerDeps } from "../deps.ts";
import { billableAmount, canConvertOnBoard, formatMoney, maxBillableMinutes, needsIdleDecision } from "../model/billing.ts";
import { notBilledTexts, sideActions } from "../model/texts.ts";
import { receiptTexts as T } from "../texts.ts";
import { keepOrBill } from "./finish.ts";
import { IdleDecision } from "./IdleDecision.tsx";
import { canBillNow, capMinutesText, clockText, isTimeOnly, otherSide, parseMinutes, rateOf, receiptNotBilledReason } from "./model.ts";
import { FigureRow, InfoBox, boardOf, cachedWorkspaces, refetchSessions, settingsNow } from "./parts.tsx";

export type LeaveKind = "kept" | "discarded";

export type SessionReceiptProps = {
  session: Session;
  pending: boolean;
  compact?: boolean;
  leave: (kind: LeaveKind) => void;
  changed: (session: Session) => void;
  now?: number;
};

type Action = "convert" | "keep" | "bill" | "discard" | null;

const modeLabels: Record<string, string> = { open: "Open", allotted: "Allotted", pomodoro: "Pomodoro" };
const timeOfDay = (ms: number) => new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit" }).format(new Date(ms));

export function SessionReceipt({ session, pending, compact = false, leave, changed, now }: SessionReceiptProps) {
  const [note, setNote] = useState(session.description ?? session.task_title ?? "");
  const [minutesText, setMinutesText] = useState(String(session.billable_minutes ?? 0));
  const [closeTask, setCloseTask] = useState(false);
  const [action, setAction] = useState<Action>(null);
  const edited = useRef({ note: false, minutes: false });

  // A new record of the session (the hub's answer, a conversion, an idle decision) carries its
  // texts along unless the user has edited them.
  useEffect(() => {
    if (!edited.current.note) setNote(session.description ?? session.task_title ?? "");
    if (!edited.current.minutes) setMinutesText(String(session.billable_minutes ?? 0));
  }, [session]);

  const at = session.ended_at ?? now ?? Date.now();
  const fold = SessionFold(session.events, session.work_minutes, at, session.mode, session.rhythm);
  const settings = settingsNow();
  const board = boardOf(session);
  const timeOnly = isTimeOnly(session);
  const focus = session.focus_seconds ?? 0;
  const overtime = session.overtime_seconds ?? 0;
  const worked = workedSeconds(session);
  const allotment = session.mode === "allotted" ? session.work_minutes * 60 : 0;
  const breakSeconds = Math.round(fold.breakTakenMs / 1000);
  const long = Math.max(allotment, worked, focus, breakSeconds) >= 3600;
  const clock = (s: number) => clockText(s, long);
  const minutes = parseMinutes(minutesText);
  const rate = rateOf(session);
  const money = (amount: number) => formatMoney(amount, session.currency ?? settings.currency);
  const busy = action !== null;
  const locked = pending || busy;
  const interruptions = fold.interruptions;
  const idleWaits = needsIdleDecision(session);

  const convert = async () => {
    setAction("convert");
    try {
      const answer = await ledgerDeps().hub().updateSession(session.id, { status: otherSide(session) });
      edited.current.minutes = false;
      setMinutesText(String(answer.billable_minutes ?? 0));
      changed(answer);
      void refetchSessions();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setAction(null);
    }
  };

  // A failed close of the task does not stop keeping or billing.
  const closeTheTask = async () => {
    if (!closeTask || session.connection_id === null || !session.board_id || !session.task_id) return;
    const { hub, qc } = ledgerDeps();
    const connection = String(session.connection_id);
    try {
      await hub().completeTask(connection, session.board_id, session.task_id);
      await ledgerDeps().taskClosed({ connection_id: connection, board_id: session.board_id, task_id: session.task_id, provider: board?.provider ?? null });
      void qc.invalidateQueries({ queryKey: queryKeys.tasks(connection, session.board_id) });
      void refreshDoing(qc);
    } catch (error) {
      showToast("error", T.closeFailed(errorText(error)));
    }
  };

  const finish = async (bill: boolean) => {
    setAction(bill ? "bill" : "keep");
    const leaves = await keepOrBill({
      edits: [{ line: session, note, minutes: minutesText }],
      changed,
      afterEdits: closeTheTask,
      bill: bill ? [session] : null,
      timeOnly,
      billed: ({ billed, failed }) => {
        const failure = failed.get(session.id);
        if (failure !== undefined) {
          showToast("error", failure);
          return false;
        }
        showToast("success", T.billedTo(session.billing?.client_name, billed.get(session.id)));
        return true;
      },
    });
    setAction(null);
    if (leaves) leave("kept");
  };

  const discard = () => {
    ask({
      title: T.discardTitle,
      body: T.discardBody(worked, session.task_title, timeOnly),
      confirmLabel: T.discard,
      danger: true,
      onConfirm: async () => {
        setAction("discard");
        try {
          await ledgerDeps().hub().discardSession(session.id);
          showToast("info", T.discarded);
          void refetchSessions();
          setAction(null);
          leave("discarded");
        } catch (error) {
          showToast("error", errorText(error));
          setAction(null);
        }
      },
    });
  };

  const linkToClient = () => {
    const ui = useUiStore.getState();
    ui.setLinkTarget(boardKeyOf(board ?? { connection_id: String(session.connection_id), id: session.board_id ?? "" }));
    ui.go("connections");
  };

  const mayLink = !board || canUnshareBoard(board, cachedWorkspaces());
  const info = pending
    ? T.saving
    : timeOnly
      ? null
      : session.billing
        ? idleWaits
          ? T.decideIdleFirst
          : T.billsTo(session.billing.client_name)
        : T.notLinked;

  return (
    <div className="flex flex-col gap-3" data-testid="session-receipt">
      <header className="flex flex-col gap-0.5">
        <div className="flex items-center gap-2">
          <h2 className="text-[11px] font-semibold tracking-[0.12em] text-fg-3 uppercase">{T.receipt}</h2>
          {pending && <Spinner size={12} />}
        </div>
        <p className="text-[15px] font-medium text-fg">{session.task_title}</p>
        <p className="text-[12px] text-fg-3">
          {session.board_name} · {timeOfDay(session.started_at)}–{timeOfDay(session.ended_at ?? at)}
        </p>
        {session.mode !== "pomodoro" && (
          <Chip className="self-start" active>
            {session.mode === "open" ? <InfinityIcon size={12} aria-hidden /> : <Hourglass size={12} aria-hidden />}
            {T.modeTimer(modeLabels[session.mode] ?? session.mode)}
          </Chip>
        )}
      </header>

      <section className="flex flex-col gap-1">
        {session.mode === "allotted" ? (
          <>
            <FigureRow label={T.allotted} value={clock(allotment)} />
            <FigureRow label={T.actual} value={clock(worked)} />
            {overtime > 0 ? (
              <FigureRow label={T.overBy} value={`+${clock(overtime)}`} />
            ) : (
              <FigureRow label={T.underBy} value={clock(Math.max(0, allotment - worked))} />
            )}
          </>
        ) : (
          <>
            <FigureRow label={session.kind === "travel" ? T.travelRow : session.mode === "open" ? T.workedRow : T.focus} value={clock(focus)} />
            {overtime > 0 && <FigureRow label={T.flowOvertime} value={`+${clock(overtime)}`} />}
          </>
        )}
        {session.rhythm && (
          <>
            <FigureRow label={T.blocksCompleted} value={fold.blocksCompleted} />
            {breakSeconds >= 1 && <FigureRow label={T.breaks} tag={timeOnly ? undefined : T.notBilled} value={clock(breakSeconds)} />}
          </>
        )}
        {interruptions.map((i, n) => (
          <FigureRow key={`${i.start_at}-${n}`} label={i.reason || T.interruption} tag={T.excluded} value={`−${clock(i.duration_seconds)}`} />
        ))}
        {interruptions.length > 1 && (
          <FigureRow
            label={T.interruptionsInAll}
            value={`−${clock(interruptions.reduce((sum, i) => sum + i.duration_seconds, 0))}`}
          />
        )}
      </section>

      <IdleDecision
        session={session}
        locked={locked}
        now={now}
        decided={(answer) => {
          edited.current.minutes = false;
          setMinutesText(String(answer.billable_minutes ?? 0));
          changed(answer);
        }}
      />

      {timeOnly ? (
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
                  onChange={(e) => {
                    edited.current.minutes = true;
                    setMinutesText(e.target.value);
                  }}
                  onBlur={() => setMinutesText((text) => capMinutesText(text))}
                />
                {T.min}
              </span>
            }
          />
          <FigureRow label={T.rate} value={T.perHour(money(rate))} />
          <FigureRow label={T.amount} className="text-[15px]" value={<span data-testid="receipt-amount" className="text-[18px] font-semibold">{money(billableAmount(minutes, rate))}</span>} />
          {session.status === "unbilled" && (
            <button type="button" disabled={locked} className="self-start text-[12px] text-fg-3 hover:underline disabled:opacity-40" onClick={() => void convert()}>
              {sideActions.toTracked}
            </button>
          )}
        </section>
      )}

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
            <Button
              variant="primary"
              disabled={!canBillNow({ session, pending, busy, minutes })}
              loading={action === "bill"}
              onClick={() => void finish(true)}
            >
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
