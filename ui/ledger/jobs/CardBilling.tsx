// How a card bills on a quoted job: the chip and menu that set it, the customer's answer of an
// extra, and the card's badge on the board.
import { useRef, useState } from "react";
import { AlertTriangle, Lock } from "lucide-react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { useJob } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, CardBilling, Task } from "../../core/hub/records.ts";
import { Button, Chip, TextInput, classNames, useDismiss } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import {
  approvalAnswer,
  approvalPatch,
  approvalRecordedBy,
  extraAnswerPatch,
  extraState,
  formatMoney,
  needsApproval,
  type ApprovalAnswer,
} from "../model/billing.ts";
import { approvalLabels, type ApprovalState } from "../model/texts.ts";
import { readPrice, setCardBilling } from "./flow.ts";
import { answerSentence, approvalHelp, jobTexts } from "./texts.ts";
import { SwitchRow } from "./SwitchRow.tsx";

const isExtra = (b: CardBilling | null | undefined): b is CardBilling => !!b && (b.kind === "hourly" || b.kind === "fixed");

const stateColour = (state: ApprovalState | null) => (state === "not_agreed" ? "text-amber" : state === "agreed" ? "text-flow" : "text-fg-2");

/** The chip's text: how the card bills, then " · Invoiced" or its answer. */
export function billingChipText(billing: CardBilling | null, unpriced: boolean, currency: string, state: ApprovalState | null, locale?: string): string {
  let text: string;
  if (unpriced && !billing) return jobTexts.notPriced;
  if (billing?.kind === "hourly")
    text = jobTexts.hourly + (billing.rate !== null && billing.rate !== undefined ? ` · ${formatMoney(billing.rate, currency, locale)}/h` : "");
  else if (billing?.kind === "fixed")
    text = jobTexts.fixed + (billing.amount !== null && billing.amount !== undefined ? ` · ${formatMoney(billing.amount, currency, locale)}` : "");
  else text = jobTexts.inQuote;
  if (billing?.invoiced_at) return text + jobTexts.invoiced;
  if (isExtra(billing) && state) text += ` · ${approvalLabels[state]}`;
  return text;
}

/** Whether an extra nobody has answered will need the OK once worked on. */
const willNeedOk = (billing: CardBilling, jobAsks: boolean) =>
  !!billing.untouched && needsApproval(billing, jobAsks) && !billing.approved_at && !billing.declined_at;

export function billingChipTip(billing: CardBilling | null, unpriced: boolean, readOnly: boolean, state: ApprovalState | null, jobAsks: boolean): string {
  if (unpriced && !billing) return readOnly ? jobTexts.unpricedReadOnlyTip : jobTexts.unpricedTip;
  if (readOnly) return jobTexts.readOnlyTip;
  if (billing?.invoiced_at) return jobTexts.invoicedTip;
  if (isExtra(billing) && state) {
    return `${approvalHelp(state, billing.kind === "fixed")}.${willNeedOk(billing, jobAsks) ? jobTexts.willNeedOk : ""}${jobTexts.clickToChange}`;
  }
  return jobTexts.quotedTip;
}

export function ApprovalSwitch({ billing, busy, answer }: { billing: CardBilling; busy: boolean; answer: (chosen: ApprovalAnswer) => void }) {
  const current = approvalAnswer(billing);
  const options: { value: ApprovalAnswer; label: string; tip: string }[] = [
    { value: "none", label: jobTexts.notAsked, tip: jobTexts.notAskedTip },
    { value: "agreed", label: jobTexts.agreed, tip: current === "agreed" ? jobTexts.clearTip : jobTexts.agreedTip },
    { value: "turned_down", label: jobTexts.turnedDown, tip: current === "turned_down" ? jobTexts.clearTip : jobTexts.turnedDownAnswerTip },
  ];
  return (
    <div role="radiogroup" className="inline-flex rounded-lg hairline border-line bg-surface p-0.5">
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={current === o.value}
          title={o.tip}
          disabled={busy}
          onClick={() => answer(o.value)}
          className={classNames("rounded-md px-2 py-1 text-[12px]", current === o.value ? "bg-raised text-fg" : "text-fg-2 hover:text-fg")}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

type Kind = "quote" | "hourly" | "fixed";
const kindOf = (b: CardBilling | null): Kind => (b?.kind === "hourly" ? "hourly" : b?.kind === "fixed" ? "fixed" : "quote");

export type CardBillingPickerProps = {
  value: CardBilling | null;
  currency: string;
  jobAsks: boolean;
  finished: boolean;
  readOnly: boolean;
  unpriced: boolean;
  set: (body: Record<string, unknown>) => Promise<boolean>;
};

export function CardBillingPicker({ value, currency, jobAsks, finished, readOnly, unpriced, set }: CardBillingPickerProps) {
  const state = isExtra(value) ? extraState(value, { finished, jobAsks }) : null;
  const [open, setOpen] = useState(false);
  const [upward, setUpward] = useState(false);
  const [kind, setKind] = useState<Kind>(kindOf(value));
  const [price, setPrice] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const chip = useRef<HTMLButtonElement>(null);

  useDismiss(open, () => setOpen(false), [box]);

  const locked = readOnly || !!value?.invoiced_at;
  const openMenu = () => {
    if (locked) return;
    const k = kindOf(value);
    setKind(k);
    setPrice(k === "hourly" ? String(value?.rate ?? "") : k === "fixed" ? String(value?.amount ?? "") : "");
    setError(null);
    const rect = chip.current?.getBoundingClientRect();
    setUpward(!!rect && window.innerHeight - rect.bottom < 200);
    setOpen((o) => !o);
  };
  const send = async (body: Record<string, unknown>, close: boolean) => {
    setBusy(true);
    const ok = await set(body);
    setBusy(false);
    if (ok && close) setOpen(false);
  };
  const save = () => {
    if (kind === "quote") return void send({ kind: null }, true);
    const p = readPrice(price);
    if (p === undefined) return setError(jobTexts.priceOrEmpty);
    void send(kind === "hourly" ? { kind: "hourly", rate: p } : { kind: "fixed", amount: p }, true);
  };
  const sameKind = isExtra(value) && kindOf(value) === kind;
  const noOkPanel = sameKind && !needsApproval(value!, jobAsks) && approvalAnswer(value!) === "none";
  const line = kind === "quote" ? (unpriced ? jobTexts.lineUnpricedQuote : jobTexts.lineQuote) : kind === "hourly" ? jobTexts.lineHourly : jobTexts.lineFixed;

  return (
    <div ref={box} className="relative inline-block">
      <button
        ref={chip}
        type="button"
        onClick={openMenu}
        title={billingChipTip(value, unpriced, readOnly, state, jobAsks)}
        aria-haspopup={locked ? undefined : "menu"}
        aria-expanded={open}
        className={classNames(
          "inline-flex items-center gap-1 rounded-full hairline border-line px-2 py-0.5 text-[11.5px]",
          unpriced && !value ? "text-amber" : stateColour(value?.invoiced_at ? null : state),
          locked && "cursor-default",
        )}
      >
        {billingChipText(value, unpriced, currency, state)}
        {isExtra(value) && willNeedOk(value, jobAsks) && <Lock size={11} aria-label={jobTexts.needsOkMark} />}
      </button>
      {open && (
        <div
          role="menu"
          className={classNames(
            "absolute left-0 z-30 w-72 rounded-xl hairline border-line-strong bg-raised p-3 text-[12.5px] shadow-lg space-y-2",
            upward ? "bottom-full mb-1" : "top-full mt-1",
          )}
        >
          <div className="flex gap-1.5">
            {(["quote", "hourly", "fixed"] as const).map((k) => (
              <Chip key={k} active={kind === k} onClick={() => (setKind(k), setError(null), setPrice(""))}>
                {k === "quote" ? jobTexts.inQuote : k === "hourly" ? jobTexts.hourly : jobTexts.fixed}
              </Chip>
            ))}
          </div>
          {kind !== "quote" && (
            <TextInput
              aria-label={kind === "hourly" ? jobTexts.rateField(currency) : jobTexts.amountField(currency)}
              placeholder={kind === "hourly" ? jobTexts.rateField(currency) : jobTexts.amountField(currency)}
              inputMode="decimal"
              value={price}
              error={error}
              onChange={(e) => (setPrice(e.target.value), setError(null))}
              onKeyDown={(e) => e.key === "Enter" && save()}
            />
          )}
          {error && <p className="text-danger">{error}</p>}
          <p className="text-fg-2">{line}</p>
          {noOkPanel ? (
            <div className="space-y-1">
              <p>
                {jobTexts.noOkNeeded}
                {value!.untouched && <> {finished ? jobTexts.finishedWithout : jobTexts.nobodyYet}</>}
              </p>
              <div className="flex gap-3">
                <button
                  type="button"
                  className="text-focus"
                  title={jobTexts.askCustomerTip}
                  disabled={busy}
                  onClick={() => void send(approvalPatch(jobAsks), false)}
                >
                  {jobTexts.askCustomer}
                </button>
                <button type="button" className="text-fg-2" title={jobTexts.turnedDownTip} disabled={busy} onClick={() => void send({ declined: true }, false)}>
                  {jobTexts.turnedDown}
                </button>
              </div>
            </div>
          ) : (
            kind !== "quote" &&
            isExtra(value) && (
              <div className="space-y-2">
                <SwitchRow
                  label={jobTexts.needsOkSwitch}
                  checked={needsApproval(value, jobAsks)}
                  disabled={busy}
                  onChange={(on) => void send({ needs_ok: on === jobAsks ? null : on }, false)}
                />
                {sameKind && (
                  <div className="space-y-1">
                    <div className="text-fg-3">{jobTexts.customersAnswer}</div>
                    <ApprovalSwitch
                      billing={value}
                      busy={busy}
                      answer={(chosen) => {
                        const body = extraAnswerPatch(approvalAnswer(value), chosen);
                        if (body) void send(body, false);
                      }}
                    />
                  </div>
                )}
              </div>
            )
          )}
          <div className="flex justify-end">
            <Button size="sm" variant="primary" loading={busy} onClick={save}>
              {jobTexts.save}
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

/** Sends a billing body for a task and says whether it went; failures show as a toast. */
function useCardWrite(board: Pick<Board, "connection_id" | "id">) {
  return async (taskId: string, body: Record<string, unknown>): Promise<boolean> => {
    try {
      await setCardBilling(getHub(), queryClient, { connection_id: board.connection_id, board_id: board.id }, taskId, body);
      return true;
    } catch (e) {
      showToast("error", errorText(e));
      return false;
    }
  };
}

export function CardBillingControl({ board, task }: { board: Board; task: Task }) {
  const job = useJob(board.job ? board : null).data;
  const write = useCardWrite(board);
  if (!board.job || !(board.job.quote !== null || board.job.prices_hidden)) return null;
  const step = job?.steps.find((s) => s.task_id === task.id);
  return (
    <CardBillingPicker
      value={step ? step.billing : (task.billing ?? null)}
      currency={job?.currency ?? "GBP"}
      jobAsks={job?.extras_need_ok ?? board.job.extras_need_ok}
      finished={!!(job?.completed_at ?? board.job.completed_at)}
      readOnly={!(job?.yours ?? board.job.yours)}
      unpriced={step?.unpriced ?? !!task.unpriced}
      set={(body) => write(task.id, body)}
    />
  );
}

export function ExtraAnswer({ board, task, meId }: { board: Board; task: Task; meId?: number | null }) {
  const job = useJob(board.job ? board : null).data;
  const write = useCardWrite(board);
  const [busy, setBusy] = useState(false);
  const step = job?.steps.find((s) => s.task_id === task.id);
  const billing = step?.billing ?? null;
  if (!board.job || !job || !isExtra(billing)) return null;
  const jobAsks = job.extras_need_ok;
  const state = extraState(billing, { finished: job.completed_at !== null, jobAsks });
  const send = async (body: Record<string, unknown> | null) => {
    if (!body) return;
    setBusy(true);
    await write(task.id, body);
    setBusy(false);
  };
  const recorded = approvalRecordedBy(billing, meId ?? null);
  if (!needsApproval(billing, jobAsks) && approvalAnswer(billing) === "none") {
    return (
      <div className="space-y-1 text-[12.5px]">
        <p>{jobTexts.noOkNeeded}</p>
        {job.yours && (
          <button type="button" className="text-focus" title={jobTexts.askCustomerTip} disabled={busy} onClick={() => void send(approvalPatch(jobAsks))}>
            {jobTexts.askCustomer}
          </button>
        )}
      </div>
    );
  }
  return (
    <div className="space-y-1 text-[12.5px]">
      <ApprovalSwitch billing={billing} busy={busy || !job.yours} answer={(chosen) => void send(extraAnswerPatch(approvalAnswer(billing), chosen))} />
      <p className={stateColour(state)}>
        {answerSentence(state, billing.kind === "fixed", step!.done)}
        {recorded && ` ${recorded}.`}
      </p>
    </div>
  );
}

/** A card's badge on a quoted job: unpriced, or the kind of extra and its answer. */
export function QuoteMark({ board, billing, unpriced }: { board: Board; billing: CardBilling | null; unpriced: boolean }) {
  if (!board.job || !(board.job.quote !== null || board.job.prices_hidden)) return null;
  if (unpriced && !billing) {
    return (
      <span className="rounded-full px-1.5 text-[11px] text-amber hairline border-line" title={jobTexts.unpricedReadOnlyTip}>
        {jobTexts.notPriced}
      </span>
    );
  }
  if (!isExtra(billing)) return null;
  const state = extraState(billing, { finished: board.job.completed_at !== null, jobAsks: board.job.extras_need_ok });
  return (
    <span
      className={classNames("inline-flex items-center gap-1 rounded-full px-1.5 text-[11px] hairline border-line", stateColour(state))}
      title={approvalHelp(state, billing.kind === "fixed")}
    >
      {billing.kind === "hourly" ? jobTexts.hourlyExtra : jobTexts.fixedExtra} · {approvalLabels[state]}
      {state === "not_agreed" && <AlertTriangle size={10} aria-hidden />}
    </span>
  );
}

/** The badge on a board card, read from the job's step (which knows what is untouched). */
export function CardQuoteMark({ board, task }: { board: Board; task: Task }) {
  // Most boards are no job: their cards read nothing.
  return board.job ? <JobCardQuoteMark board={board} task={task} /> : null;
}

function JobCardQuoteMark({ board, task }: { board: Board; task: Task }) {
  const job = useJob(board).data;
  const step = job?.steps.find((s) => s.task_id === task.id);
  return <QuoteMark board={board} billing={step ? step.billing : null} unpriced={step?.unpriced ?? false} />;
}
