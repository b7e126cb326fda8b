// The strip over a job board: its name, who it bills to, how far it is, and the next step.
import { useState } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useBoardTasks, useConnections, useJob, useProviders } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Job, JobStep, Task } from "../../core/hub/records.ts";
import { Button, Dialog, Field, TextInput } from "../../core/kit/index.ts";
import { startsPrivate } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../store.ts";
import { showToast } from "../../core/toast/store.ts";
import { startTimer, useActiveSession } from "../../sessions/index.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { formatMoney } from "../model/billing.ts";
import { NotBilledBadge } from "../NotBilledBadge.tsx";
import { jobFigures, totalsOf } from "../model/jobs.ts";
import { makeJob } from "./flow.ts";
import { jobTexts } from "./texts.ts";
import { SwitchRow } from "./SwitchRow.tsx";
import { jobStepAfter } from "../../boards/index.ts";

/** Starts a step of the job on the timer, private when new timers start private. */
export function startJobStep(job: Pick<Job, "connection_id" | "board_id" | "name">, step: Pick<JobStep, "task_id" | "title">): Promise<boolean> {
  return startTimer({
    connection_id: job.connection_id,
    board_id: job.board_id,
    board_name: job.name,
    task_id: step.task_id,
    task_title: step.title,
    private: startsPrivate(),
  });
}

export function JobHeader({ board }: { board: Board }) {
  const summary = board.job;
  const running = useActiveSession().data as { board_id?: string | null; connection_id?: unknown } | null | undefined;
  const live = !!running && running.board_id === board.id && String(running.connection_id) === String(board.connection_id);
  const job = useJob(summary ? board : null, { live }).data;
  const ui = useUiStore();
  const [starting, setStarting] = useState(false);
  const providers = useProviders().data ?? [];
  const connections = useConnections().data ?? [];
  if (!summary) return null;
  const yours = job?.yours ?? summary.yours;
  // Whom the job bills is money too: kept from those who see its times only.
  const hidden = job?.prices_hidden ?? summary.prices_hidden;
  const complete = (job?.completed_at ?? summary.completed_at) !== null;
  const linkProvider = connections.find((c) => String(c.id) === String(board.link?.billing_connection_id))?.provider ?? null;
  const client = job && "client" in job ? (job.client ?? null) : board.link ? { name: board.link.client_name, billing_provider: linkProvider } : null;
  const providerName = (key: string) => providers.find((p) => p.key === key)?.name ?? key;
  const open = (tab: "summary" | "settings" = "summary") => ui.showJob({ connection_id: board.connection_id, board_id: board.id, tab });
  const goToLink = () => {
    useLedgerStore.getState().setLinkTarget(`${board.connection_id}:${board.id}`);
    ui.go("connections");
  };
  const next = job && !complete ? jobStepAfter(job, null).next : null;
  const start = async () => {
    if (!job || !next) return;
    setStarting(true);
    try {
      await startJobStep(job, next);
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setStarting(false);
    }
  };

  return (
    <section aria-label={jobTexts.jobSummary} className="mx-4 mb-2 rounded-xl hairline border-line bg-surface px-3 py-2 text-[12.5px]">
      <div className="flex items-center gap-2">
        <span className="font-medium text-fg">{job?.name ?? board.name}</span>
        {complete && <span className="rounded-full bg-raised px-2 text-[11px] text-flow">{jobTexts.complete}</span>}
      </div>
      <div className="mt-0.5 flex flex-wrap items-center gap-x-1 text-fg-2">
        {client ? (
          <>
            {yours ? (
              <button type="button" className="hover:text-fg" title={jobTexts.changeClient} onClick={goToLink}>
                {client.name}
              </button>
            ) : (
              <span title={jobTexts.ownerSetsClient}>{client.name}</span>
            )}
            {client.billing_provider && <span>{jobTexts.billedThrough(providerName(client.billing_provider))}</span>}
          </>
        ) : hidden ? (
          <NotBilledBadge reason="prices_hidden" />
        ) : board.time_only ? (
          <NotBilledBadge reason="time_only" />
        ) : yours ? (
          <button type="button" className="text-amber" title={jobTexts.linkCustomerTip} onClick={goToLink}>
            {jobTexts.linkCustomer}
          </button>
        ) : (
          <span className="text-amber" title={jobTexts.noCustomerTip}>
            {jobTexts.noCustomer}
          </span>
        )}
        {board.assignable && <People board={board} open={() => open()} />}
        {summary.preset_name && (
          <>
            <span> · </span>
            <button type="button" className="hover:text-fg" title={jobTexts.presetTip} onClick={() => open("settings")}>
              {summary.preset_name}
            </button>
          </>
        )}
      </div>
      {job ? <Figures job={job} /> : <div aria-hidden className="mt-1 h-4 w-64 animate-pulse rounded bg-raised" />}
      <div className="mt-1.5 flex gap-2">
        {next && !running && (
          <Button size="sm" variant="primary" loading={starting} onClick={() => void start()}>
            {jobTexts.startNext(next.title)}
          </Button>
        )}
        <Button size="sm" variant="secondary" onClick={() => open()}>
          {jobTexts.jobSummary}
        </Button>
      </div>
    </section>
  );
}

/** Everyone on a step not done yet, once each. */
export function openStepPeople(tasks: readonly Pick<Task, "assignees" | "column_id">[], doneColumns: ReadonlySet<string>): { id: string; name: string }[] {
  const seen = new Map<string, string>();
  for (const t of tasks) if (!doneColumns.has(t.column_id)) for (const a of t.assignees) if (!seen.has(String(a.id))) seen.set(String(a.id), a.name);
  return [...seen.entries()].map(([id, name]) => ({ id, name }));
}

function People({ board, open }: { board: Board; open: () => void }) {
  const tasks = useBoardTasks(board).data ?? [];
  const people = openStepPeople(tasks, new Set(board.columns.filter((c) => c.kind === "done").map((c) => c.id)));
  if (people.length === 0) return null;
  return (
    <>
      <span> · </span>
      <button type="button" className="inline-flex items-center gap-1 hover:text-fg" title={jobTexts.peopleTip} onClick={open}>
        <span className="flex -space-x-1">
          {people.slice(0, 4).map((p) => (
            <span
              key={p.id}
              aria-hidden
              className="flex h-4 w-4 items-center justify-center rounded-full bg-raised text-[9px] text-fg ring-1 ring-[var(--vt-surface)]"
            >
              {p.name.slice(0, 1).toUpperCase()}
            </span>
          ))}
        </span>
        {people.length === 1 ? people[0]!.name : jobTexts.people(people.length)}
      </button>
    </>
  );
}

function Figures({ job }: { job: Job }) {
  const f = jobFigures(job);
  const totals = totalsOf(job);
  const over = totals.over_seconds > 0;
  const complete = job.completed_at !== null;
  const share = f.counted > 0 ? f.done / f.counted : 0;
  return (
    <div className="mt-1 flex flex-wrap items-center gap-x-3 gap-y-0.5 text-fg-2">
      <span className="inline-flex items-center gap-1.5">
        <span aria-hidden className="inline-block h-1.5 w-12 overflow-hidden rounded-full bg-raised">
          <span className="block h-full bg-flow" style={{ width: `${Math.round(share * 100)}%` }} />
        </span>
        {jobTexts.steps(f.done, f.counted)}
      </span>
      <span>
        <span className={over ? "text-amber" : undefined}>{formatDuration(totals.actual_seconds)}</span>
        {totals.allotted_minutes > 0 && jobTexts.allotted(formatDuration(totals.allotted_minutes * 60))}
      </span>
      {job.quote !== null && (
        <span>
          {jobTexts.quote(formatMoney(job.quote, job.currency))}
          {f.rateText && jobTexts.worksOutAt(f.rateText)}
          {f.rateText && !complete && jobTexts.soFar}
        </span>
      )}
      {(job.quote !== null || job.prices_hidden) && f.extras > 0 && (
        <span>
          {jobTexts.extras}
          {job.prices_hidden ? jobTexts.onTheJob(f.extras) : formatMoney(f.extrasValue, job.currency)}
          {f.notStartedText && ` · ${f.notStartedText}`}
          {totals.awaiting_ok > 0 && <span className="text-amber">{jobTexts.awaitingOk(totals.awaiting_ok)}</span>}
        </span>
      )}
    </div>
  );
}

export function MakeJobDialog({ board, close }: { board: Board; close: () => void }) {
  const ui = useUiStore();
  const [quote, setQuote] = useState("");
  const [needsOk, setNeedsOk] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      const made = await makeJob(getHub(), board, quote, needsOk);
      if ("error" in made) return setError(made.error);
      await queryClient.invalidateQueries({ queryKey: queryKeys.boards });
      close();
      ui.showJob({ connection_id: board.connection_id, board_id: board.id });
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog open onClose={close} title={jobTexts.makeTitle} description={jobTexts.makeBody(board.name)}>
      <form noValidate className="space-y-3" onSubmit={(e) => (e.preventDefault(), void submit())}>
        <Field label={jobTexts.quoteLabel} error={error}>
          <TextInput
            type="number"
            min={0}
            step={0.01}
            placeholder={jobTexts.noQuote}
            value={quote}
            onChange={(e) => (setQuote(e.target.value), setError(null))}
          />
        </Field>
        {quote.trim() !== "" && <SwitchRow label={jobTexts.extrasNeedOk} checked={needsOk} onChange={setNeedsOk} />}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" type="button" onClick={close}>
            {jobTexts.cancel}
          </Button>
          <Button variant="primary" type="submit" loading={busy}>
            {jobTexts.makeIt}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
