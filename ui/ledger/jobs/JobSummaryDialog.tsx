// The job summary: how far the job is, its steps on one scale, the quote and what is left to
// invoice; its settings; completing it and putting it on the client's invoice.
import { useEffect, useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { useBoards, useJob } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Job, JobStep } from "../../core/hub/records.ts";
import { Button, Dialog, Segmented, TextInput, classNames } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../store.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { extrasNotAgreedText } from "../model/texts.ts";
import { formatMoney, invoiceBlockers, isBillableBoard, unapprovedCards } from "../model/billing.ts";
import { invoiceOf, jobFigures, neverNeeded, totalsOf } from "../model/jobs.ts";
import { CardBillingPicker } from "./CardBilling.tsx";
import { agreeThenInvoice, completeJob, invoiceNow, invoiceSteps, readPrice, setCardBilling, updateJob, type Asker, type InvoiceOutcome } from "./flow.ts";
import { startJobStep } from "./JobHeader.tsx";
import { BookedIn, HowDidItGo, WhosOnTheJob } from "./JobSections.tsx";
import { summaryTexts as t } from "./texts.ts";
import { SwitchRow } from "./SwitchRow.tsx";
import { jobStepAfter } from "../../boards/index.ts";

const shortDate = (ms: number) => new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short" }).format(new Date(ms));

/** The confirmation dialog as a promise: the main choice, the second one, or cancel. */
export const askChoice: Asker = (q) =>
  new Promise((resolve) =>
    ask({
      title: q.title,
      body: q.body,
      confirmLabel: q.confirmLabel,
      onConfirm: () => resolve("confirm"),
      onCancel: () => resolve("cancel"),
      ...(q.other ? { other: { label: q.other, onPick: () => resolve("other") } } : {}),
    }),
  );

function reportInvoice(outcome: unknown): void {
  if (outcome && typeof outcome === "object" && "ok" in outcome) {
    const o = outcome as InvoiceOutcome;
    showToast(o.ok ? "success" : "error", o.message);
  }
}

export function JobSummaryDialog() {
  const held = useUiStore((s) => s.job);
  const showJob = useUiStore((s) => s.showJob);
  const boards = useBoards().data ?? [];
  const board = held ? (boards.find((b) => String(b.connection_id) === String(held.connection_id) && b.id === held.board_id) ?? null) : null;
  const running = useActiveSession().data as { board_id?: string | null; connection_id?: unknown } | null | undefined;
  const live = !!held && !!running && running.board_id === held.board_id;
  const query = useJob(held ? { connection_id: held.connection_id, board_id: held.board_id } : null, { live });
  const [tab, setTab] = useState<"summary" | "settings">("summary");
  const [beforeIds, setBeforeIds] = useState<string[] | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  useEffect(() => {
    if (held) setTab(held.tab === "settings" ? "settings" : "summary");
    // The tab follows the job and tab asked for, not each new copy of the same request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [held?.connection_id, held?.board_id, held?.tab]);
  if (!held) return null;
  const close = () => showJob(null);
  const job = query.data;
  const title = job?.name ?? board?.name ?? t.title;
  const description = job
    ? (job.preset_name ? t.from(job.preset_name) : t.title) + (job.completed_at ? t.completed(shortDate(job.completed_at)) : "")
    : undefined;
  return (
    <>
      <Dialog open onClose={close} title={title} description={description} width={620} initialFocus="dialog">
        {query.isError && !job ? (
          <div className="space-y-2 text-[13px]">
            <p className="font-medium">{t.couldNotLoad}</p>
            <p className="text-fg-2">{errorText(query.error)}</p>
            <Button size="sm" onClick={() => void query.refetch()}>
              {t.retry}
            </Button>
          </div>
        ) : !job ? (
          <div className="space-y-2" aria-busy>
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-6 animate-pulse rounded bg-raised" />
            ))}
          </div>
        ) : (
          <div className="space-y-3 text-[13px]">
            <Segmented
              layoutId="job-summary-tab"
              value={tab}
              onChange={setTab}
              options={[
                { value: "summary", label: t.summaryTab, title: t.summaryTabTip },
                { value: "settings", label: t.settingsTab, title: t.settingsTabTip },
              ]}
            />
            {tab === "summary" ? (
              <Summary
                job={job}
                board={board}
                busy={busy}
                setBusy={setBusy}
                close={close}
                toSettings={() => setTab("settings")}
                before={setBeforeIds}
                running={!!running}
              />
            ) : (
              <Settings job={job} close={close} back={() => setTab("summary")} />
            )}
          </div>
        )}
      </Dialog>
      {job && beforeIds && <BeforeInvoiceDialog job={job} ids={beforeIds} nothingElse={jobFigures(job).pendingAmount <= 0} close={() => setBeforeIds(null)} />}
    </>
  );
}

/** "A job like this usually takes …" with the rooms, the usual overrun, how many jobs and this one so far. */
export function compareSentence(job: Job): React.ReactNode {
  const c = job.compare!;
  const rooms = new Set(job.steps.map((s) => s.area).filter((a): a is string => !!a)).size;
  const usual = c.usual_seconds === null ? "—" : formatDuration(c.usual_seconds);
  const head =
    rooms === 0
      ? "A job like this usually takes "
      : rooms === 1
        ? "A job like this, with one room, usually takes "
        : `A job like this, with ${rooms} rooms, usually takes `;
  const over = c.usual_over_seconds && c.usual_over_seconds > 0 ? `, running ${formatDuration(c.usual_over_seconds)} over` : "";
  const jobs = c.jobs === 1 ? " (on the one other finished job from this preset)" : ` (on ${c.jobs} other finished jobs from this preset)`;
  const worked = totalsOf(job).actual_seconds;
  const now =
    c.usual_seconds !== null && worked > 0 ? (
      <>
        ; this one is at <span className={worked > c.usual_seconds ? "text-amber" : "text-flow"}>{formatDuration(worked)}</span>
        {job.completed_at === null ? " so far" : ""}
      </>
    ) : null;
  return (
    <>
      {head}
      {usual}
      {over}
      {jobs}
      {now}.
    </>
  );
}

function Tile({ label, value, sub, amber }: { label: string; value: string; sub?: string | null; amber?: boolean }) {
  return (
    <div className="rounded-lg bg-raised px-2.5 py-2">
      <div className="text-[11px] text-fg-3">{label}</div>
      <div className={classNames("text-[15px] font-medium", amber && "text-amber")}>{value}</div>
      {sub && <div className={classNames("text-[11.5px]", amber ? "text-amber" : "text-fg-2")}>{sub}</div>}
    </div>
  );
}

function Summary({
  job,
  board,
  busy,
  setBusy,
  close,
  toSettings,
  before,
  running,
}: {
  job: Job;
  board: Board | null;
  busy: string | null;
  setBusy: (b: string | null) => void;
  close: () => void;
  toSettings: () => void;
  before: (ids: string[]) => void;
  running: boolean;
}) {
  const ui = useUiStore();
  const f = jobFigures(job);
  const totals = totalsOf(job);
  const billed = isBillableBoard(board);
  const complete = job.completed_at !== null;
  const invoice = invoiceOf(job);
  const money = (n: number) => formatMoney(n, job.currency);
  const showPicker = job.quote !== null || job.prices_hidden;
  const hasExtras = f.extras > 0;
  const tiles: { label: string; value: string; sub?: string | null; amber?: boolean }[] = [
    { label: t.stepsDone, value: t.of(f.done, f.counted) },
    {
      label: t.time,
      value: formatDuration(totals.actual_seconds),
      sub: totals.allotted_minutes > 0 ? t.ofAllotted(formatDuration(totals.allotted_minutes * 60)) : null,
      amber: totals.over_seconds > 0,
    },
  ];
  if (billed && totals.value !== null) tiles.push({ label: t.valueOfTime, value: money(totals.value) });
  if ((job.quote !== null || job.prices_hidden) && hasExtras) {
    const sub = [f.notStartedText, totals.awaiting_ok > 0 ? t.awaiting(totals.awaiting_ok) : null].filter(Boolean).join(" · ");
    tiles.push({
      label: t.extrasOnTop,
      value: job.prices_hidden ? t.extrasCount(f.extras) : money(f.extrasValue),
      sub: sub || null,
      amber: totals.awaiting_ok > 0,
    });
  }
  if (!job.prices_hidden) {
    tiles.push({
      label: t.worksOutAt,
      value: f.rateText ?? "—",
      sub: job.quote === null ? t.addQuote : !f.rateText ? t.onceLogged : t.onQuote(money(job.quote)) + (complete ? "" : t.soFar),
    });
  }

  // Steps in their sections, all bars on one scale.
  const scale = Math.max(1, ...job.steps.map((s) => Math.max((s.allotted_minutes ?? 0) * 60, s.actual_seconds, s.usual_seconds ?? 0)));
  const sections = job.sections as {
    kind: string;
    title: string;
    task_ids: string[];
    allotted_minutes: number;
    actual_seconds: number;
    over_seconds: number;
    value: number | null;
  }[];
  const groups =
    sections.length > 0
      ? sections
      : [{ kind: "none", title: "", task_ids: job.steps.map((s) => s.task_id), allotted_minutes: 0, actual_seconds: 0, over_seconds: 0, value: null }];
  const byId = new Map(job.steps.map((s) => [s.task_id, s]));
  const pending = invoice.pending;
  const fixedIds = pending?.fixed.map((x) => x.task_id) ?? [];
  const blockers = invoiceBlockers(job.steps, fixedIds, job.extras_need_ok);
  const waiting = unapprovedCards(job.steps, job.extras_need_ok);
  const showInvoice = job.yours && billed && (!!invoice.quote || f.pendingAmount > 0 || waiting.length > 0);
  const next = !complete ? jobStepAfter(job, null).next : null;

  const run = async (what: string, work: () => Promise<unknown>) => {
    setBusy(what);
    try {
      reportInvoice(await work());
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setBusy(null);
    }
  };
  const openCard = (step: JobStep) => {
    close();
    ui.showTask({ connection_id: job.connection_id, board_id: job.board_id, task_id: step.task_id, title: step.title });
  };

  return (
    <div className="space-y-3">
      <div className="grid gap-2" style={{ gridTemplateColumns: `repeat(${Math.min(5, Math.max(2, tiles.length))}, minmax(0, 1fr))` }}>
        {tiles.map((tile) => (
          <Tile key={tile.label} {...tile} />
        ))}
      </div>
      {totals.elapsed_seconds > 0 && (
        <div className="space-y-1 text-fg-2">
          <p>
            {t.clock(formatDuration(totals.actual_seconds), formatDuration(totals.elapsed_seconds))}
            {" · "}
            {[
              totals.interrupted_seconds > 0 ? t.paused(formatDuration(totals.interrupted_seconds)) : null,
              totals.break_seconds > 0 ? t.breaks(formatDuration(totals.break_seconds)) : null,
            ]
              .filter(Boolean)
              .join(" · ") || t.noInterruptions}
          </p>
          <div aria-hidden className="flex h-1.5 overflow-hidden rounded-full bg-raised">
            <span className="bg-flow" style={{ width: `${(100 * Math.min(totals.actual_seconds, totals.elapsed_seconds)) / totals.elapsed_seconds}%` }} />
            <span
              className="opacity-60"
              style={{
                width: `${(100 * Math.min(totals.interrupted_seconds, totals.elapsed_seconds)) / totals.elapsed_seconds}%`,
                background: "repeating-linear-gradient(135deg, var(--vt-amber) 0 3px, transparent 3px 6px)",
              }}
            />
            <span
              style={{ width: `${(100 * Math.min(totals.break_seconds, totals.elapsed_seconds)) / totals.elapsed_seconds}%`, background: "var(--vt-break)" }}
            />
          </div>
        </div>
      )}
      {job.compare && <p className="text-fg-2">{compareSentence(job)}</p>}
      {job.steps.length === 0 ? (
        <p className="text-fg-2">{t.noSteps}</p>
      ) : (
        <div className="space-y-2">
          {groups.map((g, i) => {
            const steps = g.task_ids.map((id) => byId.get(id)).filter((s): s is JobStep => !!s);
            const counted = complete ? steps.filter((s) => !neverNeeded(s)) : steps;
            const notNeeded = complete ? steps.filter(neverNeeded).map((s) => s.title) : [];
            return (
              <div key={i} className="space-y-1">
                {g.title && (
                  <div className="flex flex-wrap gap-x-2 text-[12px] text-fg-3" title={g.kind === "extras" ? t.extrasSectionTip : undefined}>
                    <span className="font-medium text-fg-2">{g.kind === "extras" ? t.extrasSection : g.title}</span>
                    <span>
                      · {counted.filter((s) => s.done).length} of {counted.length} done
                    </span>
                    {notNeeded.length > 0 && <span>· {notNeeded.length > 2 ? t.extrasCount(notNeeded.length) : notNeeded.join(", ")} not needed</span>}
                    <span className={g.over_seconds > 0 ? "text-amber" : undefined}>
                      {formatDuration(g.actual_seconds)}
                      {g.allotted_minutes > 0 && ` of ${formatDuration(g.allotted_minutes * 60)}`}
                    </span>
                    {g.over_seconds > 0 && <span className="text-amber">+{formatDuration(g.over_seconds)}</span>}
                    {billed && g.value !== null && <span>{money(g.value)}</span>}
                  </div>
                )}
                {steps.map((s) => (
                  <StepRow key={s.task_id} job={job} step={s} scale={scale} billed={billed} showPicker={showPicker} open={() => openCard(s)} />
                ))}
              </div>
            );
          })}
        </div>
      )}
      {totals.travel_seconds > 0 && (
        <p className="text-fg-2">
          {t.travel(formatDuration(totals.actual_seconds), formatDuration(totals.travel_seconds))}
          {job.bill_travel ? t.travelBilled : t.travelNotBilled}
        </p>
      )}
      {totals.over_seconds > 0 && <p className="text-amber">{t.overAcross(formatDuration(totals.over_seconds))}</p>}
      {totals.extras_seconds > 0 && <p className="text-amber">{t.neverQuoted(formatDuration(totals.extras_seconds))}</p>}
      <section className="space-y-0.5">
        <h3 className="text-[12px] font-medium text-fg-3">{t.quoteHeading}</h3>
        <p>
          {job.prices_hidden ? t.pricesHidden : job.quote === null ? t.noQuoteHourly : t.fixedPrice(money(job.quote), job.yours)}{" "}
          {job.yours && !job.prices_hidden && (
            <button type="button" className="text-focus" onClick={toSettings}>
              {job.quote === null ? t.addOne : t.edit}
            </button>
          )}
        </p>
      </section>
      {showInvoice && (
        <section className="space-y-1">
          <h3 className="text-[12px] font-medium text-fg-3">{t.invoiceHeading}</h3>
          <p>
            {invoice.quote && t.quoteInvoiced(money(invoice.quote.amount), shortDate(invoice.quote.at))}
            {f.pendingAmount > 0 ? t.toInvoice(f.pendingText) : t.nothingElse}
          </p>
          {blockers.length > 0 && (
            <p className="text-fg-2">
              {t.notOnInvoice}
              {blockers.map((b) => `${b.title} (${b.why})`).join(", ")}.
            </p>
          )}
          {(f.pendingAmount > 0 || waiting.length > 0) && (
            <Button
              size="sm"
              variant="primary"
              loading={busy === "invoice"}
              disabled={busy !== null}
              onClick={() => void run("invoice", () => invoiceSteps(getHub(), queryClient, job, askChoice, before))}
            >
              {f.pendingAmount > 0 ? t.invoiceAmount(money(f.pendingAmount)) : t.invoiceEllipsis}
            </Button>
          )}
        </section>
      )}
      <BookedIn job={job} mayEdit={job.yours} />
      {board && <WhosOnTheJob job={job} board={board} />}
      <HowDidItGo job={job} />
      <div className="flex flex-wrap justify-end gap-2 pt-1">
        <Button variant="ghost" size="sm" title={t.ledgerTip} onClick={() => (close(), ui.go("ledger"))}>
          {t.ledger}
        </Button>
        {job.yours &&
          (complete ? (
            <Button
              size="sm"
              variant="secondary"
              loading={busy === "completed"}
              disabled={busy !== null}
              onClick={() => void run("completed", () => updateJob(getHub(), queryClient, job, { completed: false }))}
            >
              {t.reopen}
            </Button>
          ) : (
            <Button
              size="sm"
              variant="secondary"
              loading={busy === "completed"}
              disabled={busy !== null}
              onClick={() => void run("completed", () => completeJob(getHub(), queryClient, job, billed, askChoice, before))}
            >
              {t.markComplete}
            </Button>
          ))}
        {next && !running ? (
          <Button
            size="sm"
            variant="primary"
            loading={busy === "start"}
            disabled={busy !== null}
            onClick={() =>
              void run("start", async () => {
                if (await startJobStep(job, next)) close();
              })
            }
          >
            {`Start next step: ${next.title}`}
          </Button>
        ) : (
          <Button size="sm" variant="primary" onClick={close}>
            {t.done}
          </Button>
        )}
      </div>
    </div>
  );
}

function StepRow({
  job,
  step,
  scale,
  billed,
  showPicker,
  open,
}: {
  job: Job;
  step: JobStep;
  scale: number;
  billed: boolean;
  showPicker: boolean;
  open: () => void;
}) {
  const allowed = (step.allotted_minutes ?? 0) * 60;
  const over = allowed > 0 ? step.actual_seconds - allowed : 0;
  const state = step.done ? t.stateDone : step.running ? t.stateRunning : t.stateOpen;
  const pct = (n: number) => `${Math.min(100, (100 * n) / scale)}%`;
  return (
    <div
      role="button"
      tabIndex={0}
      onClick={open}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && e.target === e.currentTarget && (e.preventDefault(), open())}
      className="rounded-lg px-2 py-1 hover:bg-raised"
    >
      <div className="flex flex-wrap items-center gap-x-2">
        <span
          aria-label={state}
          title={state}
          className={classNames("h-2 w-2 rounded-full", step.done ? "bg-flow" : step.running ? "bg-focus" : "bg-line-strong")}
        />
        <span className="text-fg">{step.title}</span>
        {step.extra && (
          <span className="rounded-full bg-raised px-1.5 text-[11px] text-fg-2" title={t.unplannedTip}>
            {t.unplanned}
          </span>
        )}
        {showPicker && (
          <span onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
            <CardBillingPicker
              value={step.billing}
              currency={job.currency}
              jobAsks={job.extras_need_ok}
              finished={job.completed_at !== null}
              readOnly={!job.yours}
              unpriced={step.unpriced}
              set={async (body) => {
                try {
                  await setCardBilling(getHub(), queryClient, job, step.task_id, body);
                  return true;
                } catch (e) {
                  showToast("error", errorText(e));
                  return false;
                }
              }}
            />
          </span>
        )}
        <span className="ml-auto text-fg-2">
          {step.actual_seconds > 0 ? formatDuration(step.actual_seconds) : "—"}
          {allowed > 0 && ` of ${formatDuration(allowed)}`}
          {step.usual_seconds !== null && <span title={t.usuallyTip}>{t.usually(formatDuration(step.usual_seconds))}</span>}
        </span>
        {allowed > 0 &&
          step.actual_seconds > 0 &&
          (over > 0 ? (
            <span className="text-amber">{t.overBy(formatDuration(over))}</span>
          ) : -over >= 60 ? (
            <span>{t.underBy(formatDuration(-over))}</span>
          ) : (
            <span>{t.onTime}</span>
          ))}
        {billed && step.value !== null && <span>{formatMoney(step.value, job.currency)}</span>}
      </div>
      <div aria-hidden className="relative mt-1 h-1 rounded-full">
        {allowed > 0 && <span className="absolute inset-y-0 left-0 rounded-full bg-raised" style={{ width: pct(allowed) }} />}
        <span
          className={classNames(
            "absolute inset-y-0 left-0 rounded-full",
            over > 0 ? "bg-amber" : step.extra ? "bg-amber opacity-50" : step.done ? "bg-flow" : "bg-focus",
          )}
          style={{ width: pct(step.actual_seconds) }}
        />
        {step.usual_seconds !== null && <span className="absolute inset-y-[-2px] w-px bg-fg-2" style={{ left: pct(step.usual_seconds) }} />}
      </div>
    </div>
  );
}

function Settings({ job, close, back }: { job: Job; close: () => void; back: () => void }) {
  const ui = useUiStore();
  const [quote, setQuote] = useState(job.quote === null ? "" : String(job.quote));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState<string | null>(null);
  const save = async (what: string, body: Record<string, unknown>) => {
    if (saving) return;
    setSaving(what);
    try {
      await updateJob(getHub(), queryClient, job, body);
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setSaving(null);
    }
  };
  const commitQuote = () => {
    const value = readPrice(quote);
    if (value === undefined) return setError(t.quoteError);
    setError(null);
    if (value !== job.quote) void save("quote", { quote: value });
  };
  return (
    <div className="space-y-3">
      <section className="space-y-1">
        <h3 className="text-[12px] font-medium text-fg-3">{t.quoteHeading}</h3>
        {job.prices_hidden ? (
          <p>{t.pricesHidden}</p>
        ) : (
          <>
            <div className="flex items-center gap-2">
              <TextInput
                aria-label={t.quoteHeading}
                type="number"
                min={0}
                step={0.01}
                placeholder="No quote"
                value={quote}
                error={error}
                disabled={!job.yours || saving === "quote"}
                title={job.yours ? undefined : t.ownerOnly}
                onChange={(e) => (setQuote(e.target.value), setError(null))}
                onBlur={commitQuote}
                onKeyDown={(e) => e.key === "Enter" && commitQuote()}
                className="w-40"
              />
              <span className="text-fg-2">{job.currency}</span>
            </div>
            {error && <p className="text-danger">{error}</p>}
            <p className="text-fg-2">{t.quoteHint(job.yours)}</p>
          </>
        )}
      </section>
      {job.yours && (
        <section className="space-y-2">
          <SwitchRow label={t.chained} title={t.chainedHint} checked={job.chained} onChange={(v) => void save("chained", { chained: v })} />
          <p className="text-[12px] text-fg-2">{t.chainedHint}</p>
          {job.quote !== null && (
            <>
              <SwitchRow label={t.extrasOk} checked={job.extras_need_ok} onChange={(v) => void save("extras", { extras_need_ok: v })} />
              <p className="text-[12px] text-fg-2">{t.extrasOkHint}</p>
            </>
          )}
          <SwitchRow label={t.billTravel} checked={job.bill_travel} onChange={(v) => void save("travel", { bill_travel: v })} />
          <p className="text-[12px] text-fg-2">{t.billTravelHint}</p>
        </section>
      )}
      <section className="space-y-1">
        <h3 className="text-[12px] font-medium text-fg-3">{t.madeFrom}</h3>
        <p>{job.preset_name ? t.madeFromPreset(job.preset_name, job.preset_id === null) : t.notFromPreset}</p>
        {job.preset_id !== null && (
          <Button size="sm" variant="ghost" onClick={() => (close(), useLedgerStore.getState().setPresetsTarget(true), ui.openSettings("space.presets"))}>
            {t.managePresets}
          </Button>
        )}
      </section>
      <div className="flex justify-end gap-2">
        <Button size="sm" variant="ghost" onClick={back}>
          {t.backToSummary}
        </Button>
        <Button size="sm" variant="primary" onClick={close}>
          {t.done}
        </Button>
      </div>
    </div>
  );
}

export function BeforeInvoiceDialog({ job, ids, nothingElse, close }: { job: Job; ids: string[]; nothingElse: boolean; close: () => void }) {
  const [working, setWorking] = useState(false);
  const steps = ids.map((id) => job.steps.find((s) => s.task_id === id)).filter((s): s is JobStep => !!s?.billing);
  const unagreed = unapprovedCards(steps, job.extras_need_ok);
  const go = async (work: () => Promise<InvoiceOutcome>) => {
    setWorking(true);
    try {
      const outcome = await work();
      close();
      reportInvoice(outcome);
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setWorking(false);
    }
  };
  const approve = async (id: string) => {
    setWorking(true);
    try {
      await setCardBilling(getHub(), queryClient, job, id, { approved: true });
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setWorking(false);
    }
  };
  const n = unagreed.length;
  return (
    <Dialog
      open
      onClose={() => !working && close()}
      title={t.beforeTitle}
      description={n > 0 ? extrasNotAgreedText(unagreed.map((s) => s.title)) : t.allAgreedNow}
      width={480}
    >
      <div className="space-y-2 text-[13px]">
        {steps.map((s) => {
          const agreed = !unagreed.includes(s);
          return (
            <div key={s.task_id} className="flex items-center gap-2">
              <span className="flex-1">
                {s.title}
                <span className="text-fg-2">
                  {" "}
                  {s.billing!.kind === "fixed" ? "Fixed extra" : "Hourly extra"}
                  {s.billing!.kind === "fixed" && s.billing!.amount ? ` · ${formatMoney(s.billing!.amount, job.currency)}` : ""}
                  {s.billing!.kind === "hourly" && s.actual_seconds > 0 ? ` · ${formatDuration(s.actual_seconds)}` : ""}
                  {s.done ? " · done" : ""}
                </span>
              </span>
              {agreed ? (
                <span className="text-flow">✓ Agreed</span>
              ) : (
                <Button size="sm" variant="secondary" title={t.markAgreedTip} disabled={working} onClick={() => void approve(s.task_id)}>
                  {t.markAgreed}
                </Button>
              )}
            </div>
          );
        })}
        {n > 0 && <p className="text-fg-2">{t.leftOff(n)}</p>}
        <div className="flex justify-end gap-2 pt-1">
          <Button size="sm" variant="ghost" disabled={working} onClick={close}>
            Cancel
          </Button>
          {n > 0 ? (
            <>
              <Button
                size="sm"
                variant="secondary"
                disabled={working || nothingElse}
                title={nothingElse ? t.nothingElseTip : undefined}
                onClick={() => void go(() => invoiceNow(getHub(), queryClient, job))}
              >
                {t.leaveOff(n)}
              </Button>
              <Button
                size="sm"
                variant="primary"
                loading={working}
                onClick={() =>
                  void go(() =>
                    agreeThenInvoice(
                      getHub(),
                      queryClient,
                      job,
                      unagreed.map((s) => s.task_id),
                    ),
                  )
                }
              >
                {t.markAndInvoice(n)}
              </Button>
            </>
          ) : (
            <Button size="sm" variant="primary" loading={working} onClick={() => void go(() => invoiceNow(getHub(), queryClient, job))}>
              {t.invoice}
            </Button>
          )}
        </div>
      </div>
    </Dialog>
  );
}
