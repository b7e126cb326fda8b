// The Billing tab: money waiting to be billed by client, with idle review, bill selected, take out
// of billing, edit and discard; then what was billed, with its invoices.
import { useQueryClient } from "@tanstack/react-query";
import { AlertTriangle, Check, Info, Link2, Pencil, Trash2, Undo2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTimeZone } from "../../core/cache/hooks.ts";
import { useWritesInFlight } from "../../core/cache/writeKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { BillingResult, Session } from "../../core/hub/records.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import { Button, SectionLabel, Spinner, Surface, classNames } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useLedgerStore } from "../store.ts";
import { showToast } from "../../core/toast/store.ts";
import { formatDuration, formatHours } from "../../sessions/model/index.ts";
import { discardEntry, dontBill } from "../actions.ts";
import { ledgerDeps } from "../deps.ts";
import { formatMoney, idleMinutes, idleNote, needsIdleDecision, sumByCurrency } from "../model/billing.ts";
import { clientGroups, isSelectable, rowMark, selectedSessions, sendableSelection, unbilledSkeleton, type ClientGroup } from "../model/ledger.ts";
import { useLedgerSessions } from "../queries.ts";
import { idleTexts, ledgerTexts as L } from "../texts.ts";
import { billedDate, rowDate } from "./dates.ts";

export interface BillingState {
  selection: number[];
  setSelection: (next: number[] | ((old: number[]) => number[])) => void;
  results: Record<number, BillingResult>;
  setResults: (next: Record<number, BillingResult> | ((old: Record<number, BillingResult>) => Record<number, BillingResult>)) => void;
  settled: boolean;
}

export function SkeletonRows({ count }: { count: number }) {
  return (
    <div aria-busy="true" data-testid="skeleton" className="flex flex-col gap-2">
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="h-12 animate-pulse rounded-xl bg-raised" />
      ))}
    </div>
  );
}

export function ErrorLine({ error, retry }: { error: unknown; retry?: () => void }) {
  return (
    <div role="alert" className="flex items-center gap-3 rounded-xl bg-[color-mix(in_srgb,var(--vt-danger)_10%,transparent)] px-3 py-2 text-[13px] text-danger">
      <span className="flex-1">{errorText(error)}</span>
      {retry && (
        <Button size="sm" variant="ghost" onClick={retry}>
          Retry
        </Button>
      )}
    </div>
  );
}

function CheckBox({ checked, disabled, label, onChange }: { checked: boolean; disabled?: boolean; label: string; onChange: () => void }) {
  return (
    <input
      type="checkbox"
      aria-label={label}
      checked={checked}
      disabled={disabled}
      onChange={onChange}
      className="h-4 w-4 shrink-0 accent-[var(--vt-focus)] disabled:opacity-30"
    />
  );
}

export function BillingTab({ state }: { state: BillingState }) {
  const qc = useQueryClient();
  const zone = useTimeZone();
  const unbilled = useLedgerSessions("unbilled");
  const billed = useLedgerSessions("billed");
  const writes = useWritesInFlight();
  const go = useUiStore((s) => s.go);
  const [billing, setBilling] = useState(false);
  const [deciding, setDeciding] = useState<number | null>(null);
  const { selection, setSelection, results, setResults } = state;
  const list = unbilled.data ?? [];
  // The sum is of the money shown: time on boards whose prices are kept from the user has none.
  const money = list.filter((s) => !s.prices_hidden);
  const listed = new Map(list.map((s) => [s.id, s]));

  const failures = Object.values(results).filter((r) => !r.ok);
  const skeleton = unbilledSkeleton({
    loading: unbilled.isPending,
    empty: list.length === 0,
    error: unbilled.isError,
    settled: state.settled,
    writeKeys: Object.keys(writes),
  });
  const chosen = selectedSessions(sendableSelection(selection, list), list);

  const toggle = (ids: number[], on: boolean) =>
    setSelection((old) => (on ? [...old, ...ids.filter((id) => !old.includes(id))] : old.filter((id) => !ids.includes(id))));

  const billSelected = async () => {
    const ids = sendableSelection(selection, list);
    setSelection(ids);
    if (ids.length === 0) return;
    setBilling(true);
    let answer: BillingResult[];
    try {
      answer = await ledgerDeps().hub().sendToBilling(ids);
    } catch (error) {
      showToast("error", errorText(error));
      return;
    } finally {
      setBilling(false);
    }
    setResults((old) => {
      const next = { ...old };
      for (const r of answer) next[r.session_id] = r;
      return next;
    });
    const ok = answer.filter((r) => r.ok).length;
    const failed = answer.filter((r) => !r.ok);
    if (ok > 0) showToast("success", L.billedToast(ok));
    if (failed.length > 0) showToast("error", L.failedToast(failed.length));
    setSelection(failed.map((r) => r.session_id));
    void qc.invalidateQueries({ queryKey: ["sessions"] });
  };

  const decideIdle = async (session: Session, decision: "removed" | "kept") => {
    setDeciding(session.id);
    try {
      const answer = await ledgerDeps().hub().updateSession(session.id, { idle_decision: decision });
      qc.setQueryData<Session[]>(["sessions", "unbilled"], (old) => old?.map((s) => (s.id === answer.id ? answer : s)));
      setResults((old) => {
        const { [session.id]: _dropped, ...rest } = old;
        return rest;
      });
      void qc.invalidateQueries({ queryKey: ["sessions", "unbilled"], exact: true });
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setDeciding(null);
    }
  };

  return (
    <div className="flex flex-col gap-6 pb-4">
      {failures.length > 0 && (
        <Surface className="flex flex-col gap-2 border-danger p-4">
          <div className="flex items-center gap-2">
            <AlertTriangle size={16} className="text-danger" />
            <span className="flex-1 text-[13.5px] font-medium text-fg">{L.failuresTitle}</span>
            <Button size="sm" variant="ghost" onClick={() => setResults({})}>
              {L.dismiss}
            </Button>
          </div>
          <ul className="flex flex-col gap-1 text-[12.5px] text-fg-2">
            {failures.map((r) => (
              <li key={r.session_id}>
                {listed.get(r.session_id)?.task_title ?? L.sessionFallback(r.session_id)} — {r.error}
              </li>
            ))}
          </ul>
        </Surface>
      )}

      <section className="flex flex-col gap-3" aria-label={L.unbilled}>
        <SectionLabel right={money.length > 0 ? <span className="tnum text-[12.5px] text-fg-2">{L.unbilledSum(sumByCurrency(money))}</span> : null}>
          {L.unbilled}
        </SectionLabel>
        {skeleton ? (
          <SkeletonRows count={3} />
        ) : unbilled.isError ? (
          <ErrorLine error={unbilled.error} retry={() => void unbilled.refetch()} />
        ) : list.length === 0 ? (
          <Surface className="p-6 text-center">
            <p className="text-[14px] font-medium text-fg">{L.allCaughtUp}</p>
            <p className="mt-1 text-[12.5px] text-fg-2">{L.allCaughtUpBody}</p>
          </Surface>
        ) : (
          clientGroups(list).map((group) => (
            <GroupCard
              key={group.key}
              group={group}
              selection={selection}
              toggle={toggle}
              results={results}
              writes={writes}
              deciding={deciding}
              decideIdle={decideIdle}
              zone={zone}
              onLink={() => go("connections")}
              onDontBill={(s) => {
                setSelection((old) => old.filter((id) => id !== s.id));
                void dontBill(qc, s);
              }}
              onDiscard={(s) => discardEntry(qc, s, () => setSelection((old) => old.filter((id) => id !== s.id)))}
            />
          ))
        )}
        {/* The selection's bar belongs to the list it picks from: it floats at the bottom while the list
            runs on below, and comes to rest under the list's last row, never over the Billed rows. */}
        {selection.length > 0 && (
          <div
            role="region"
            aria-label="Selection"
            className="sticky bottom-4 z-20 mx-auto flex w-fit items-center gap-3 rounded-2xl bg-raised px-4 py-2 shadow-lg hairline border-line-strong"
          >
            <span className="tnum text-[13px] text-fg">{L.selected(chosen.length, sumByCurrency(chosen))}</span>
            <Button size="sm" variant="ghost" onClick={() => setSelection([])}>
              {L.clear}
            </Button>
            <Button size="sm" variant="primary" loading={billing} onClick={() => void billSelected()}>
              {L.billSelected}
            </Button>
          </div>
        )}
      </section>

      <section className="flex flex-col gap-3" aria-label={L.billed}>
        <SectionLabel>{L.billed}</SectionLabel>
        {billed.isPending ? (
          <SkeletonRows count={1} />
        ) : billed.isError ? (
          <ErrorLine error={billed.error} retry={() => void billed.refetch()} />
        ) : (billed.data ?? []).length === 0 ? (
          <p className="text-[12.5px] text-fg-3">{L.nothingBilled}</p>
        ) : (
          <Surface className="divide-y divide-line">
            {(billed.data ?? []).map((s) => (
              <BilledRow key={s.id} session={s} zone={zone} />
            ))}
          </Surface>
        )}
      </section>
    </div>
  );
}

function openTask(session: Session) {
  if (session.task_id === null || session.board_id === null || session.connection_id === null) return;
  useUiStore.getState().showTask({
    connection_id: session.connection_id,
    board_id: session.board_id,
    task_id: session.task_id,
    title: session.task_title ?? "",
  });
}

function TaskButton({ session, children }: { session: Session; children: ReactNode }) {
  return (
    <button type="button" title={L.openTask} onClick={() => openTask(session)} className="min-w-0 text-left focus-visible:outline">
      {children}
    </button>
  );
}

interface GroupProps {
  group: ClientGroup;
  selection: number[];
  toggle: (ids: number[], on: boolean) => void;
  results: Record<number, BillingResult>;
  writes: Record<string, { label: string | null }>;
  deciding: number | null;
  decideIdle: (s: Session, d: "removed" | "kept") => void;
  zone: string;
  onLink: () => void;
  onDontBill: (s: Session) => void;
  onDiscard: (s: Session) => void;
}

function GroupCard(props: GroupProps) {
  const { group, selection, toggle } = props;
  const selectable = group.sessions.filter(isSelectable).map((s) => s.id);
  const all = selectable.length > 0 && selectable.every((id) => selection.includes(id));
  const minutes = group.sessions.reduce((sum, s) => sum + (s.billable_minutes ?? 0), 0);
  return (
    <Surface className="overflow-hidden">
      <div className="flex items-center gap-3 border-b border-line px-4 py-3">
        <CheckBox checked={all} disabled={selectable.length === 0} label={L.selectGroup(group.title)} onChange={() => toggle(selectable, !all)} />
        <div className="flex min-w-0 flex-1 flex-col">
          <span className={classNames("text-[13.5px] font-medium", group.linked ? "text-fg" : "text-fg-3")}>{group.title}</span>
          {!group.linked && !group.hidden && (
            <button type="button" onClick={props.onLink} className="flex items-center gap-1 text-left text-[12px] text-focus hover:underline">
              <Link2 size={12} />
              {L.linkThese}
            </button>
          )}
        </div>
        <div className="flex flex-col items-end">
          {!group.hidden && <span className="tnum text-[13px] text-fg">{sumByCurrency(group.sessions)}</span>}
          <span className="tnum text-[11.5px] text-fg-3">{L.groupFigures(formatHours(minutes), group.sessions.length)}</span>
        </div>
      </div>
      <ul className="divide-y divide-line">
        {group.sessions.map((s) => (
          <UnbilledRow key={s.id} session={s} {...props} />
        ))}
      </ul>
    </Surface>
  );
}

function UnbilledRow({
  session: s,
  selection,
  toggle,
  results,
  writes,
  deciding,
  decideIdle,
  zone,
  onLink,
  onDontBill,
  onDiscard,
}: GroupProps & { session: Session }) {
  const write = writes[`session:${s.id}`];
  const mark = rowMark(s);
  const result = results[s.id];
  const interruptions = s.interruptions?.length ?? 0;
  const note = idleNote(s);
  const setEditingEntry = useLedgerStore((st) => st.setEditingEntry);
  return (
    <li
      className={classNames("group flex items-start gap-3 px-4 py-3", write && "opacity-60")}
      aria-busy={write ? true : undefined}
      data-testid={`row-${s.id}`}
    >
      <div className="pt-0.5">
        {mark === "select" ? (
          <CheckBox checked={selection.includes(s.id)} label={L.selectRow} onChange={() => toggle([s.id], !selection.includes(s.id))} />
        ) : mark === "idle" ? (
          <button type="button" title={L.idleFirst} aria-label={L.idleFirst} onClick={() => showToast("info", L.idleFirst)} className="text-amber">
            <AlertTriangle size={15} />
          </button>
        ) : mark === "under_minute" ? (
          <button
            type="button"
            title={L.underMinuteMark}
            aria-label={L.underMinuteMark}
            onClick={() => showToast("info", L.underMinuteMark)}
            className="text-fg-3"
          >
            <Info size={15} />
          </button>
        ) : mark === "prices_hidden" ? (
          <button type="button" title={L.pricesHidden} aria-label={L.pricesHidden} onClick={() => showToast("info", L.pricesHidden)} className="text-fg-3">
            <Info size={15} />
          </button>
        ) : (
          <button type="button" title={L.linkBoardMark} aria-label={L.linkBoardMark} onClick={onLink} className="text-fg-3">
            <Link2 size={15} />
          </button>
        )}
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <TaskButton session={s}>
          <span className="block truncate text-[13.5px] text-fg">{s.description || s.task_title}</span>
          <span className="block text-[12px] text-fg-3">
            {L.worked(rowDate(s.started_at, zone), s.board_name ?? "", formatDuration(workedSeconds(s)))}
            {s.kind === "travel" && L.travel}
            {interruptions > 0 && L.interruptions(interruptions)}
          </span>
        </TaskButton>
        {write && (
          <span className="flex items-center gap-1.5 text-[12px] text-fg-2">
            <Spinner size={11} /> {write.label ?? L.savingRow}
          </span>
        )}
        {needsIdleDecision(s) && (
          <div className="mt-1 flex flex-wrap items-center gap-2 text-[12px] text-amber">
            <span>{L.idleReview(idleMinutes(s))}</span>
            <Button size="sm" variant="secondary" disabled={deciding !== null} onClick={() => decideIdle(s, "removed")}>
              {idleTexts.remove}
            </Button>
            <Button size="sm" variant="ghost" disabled={deciding !== null} onClick={() => decideIdle(s, "kept")}>
              {idleTexts.keep}
            </Button>
          </div>
        )}
        {note && (
          <span className="text-[12px] text-amber" title={L.idleTooltip}>
            {note}
          </span>
        )}
        {mark === "under_minute" && <span className="text-[12px] text-fg-3">{L.underMinute}</span>}
        {mark === "not_linked" && <span className="text-[12px] text-fg-3">{L.notLinked}</span>}
        {mark === "prices_hidden" && <span className="text-[12px] text-fg-3">{L.pricesHidden}</span>}
        {result && !result.ok && <span className="text-[12px] text-danger">{result.error}</span>}
      </div>
      <div className="flex shrink-0 flex-col items-end gap-1">
        {!s.prices_hidden && <span className="tnum text-[13.5px] text-fg">{formatMoney(s.amount, s.currency)}</span>}
        <span className="tnum text-[11.5px] text-fg-3">{L.minutes(s.billable_minutes ?? 0)}</span>
        <div className="flex items-center gap-1">
          <Button size="sm" variant="ghost" title={L.dontBillTooltip} disabled={!!write} icon={<Undo2 size={13} />} onClick={() => onDontBill(s)}>
            {L.dontBill}
          </Button>
          <Button size="sm" variant="ghost" title={L.edit} aria-label={L.edit} icon={<Pencil size={13} />} onClick={() => setEditingEntry({ ...s })} />
          <Button
            size="sm"
            variant="ghost"
            title={L.discard}
            aria-label={L.discard}
            icon={<Trash2 size={13} />}
            className="opacity-0 group-hover:opacity-100 focus-visible:opacity-100 touch:opacity-100"
            onClick={() => onDiscard(s)}
          />
        </div>
      </div>
    </li>
  );
}

function BilledRow({ session: s, zone }: { session: Session; zone: string }) {
  const invoice = s.billing?.invoice_id;
  return (
    <div className="flex items-center gap-3 px-4 py-2.5">
      <Check size={14} className="shrink-0 text-flow" />
      <div className="flex min-w-0 flex-1 flex-col">
        <TaskButton session={s}>
          <span className="block truncate text-[13px] text-fg">{s.description || s.task_title}</span>
        </TaskButton>
        <span className="text-[12px] text-fg-3">
          {billedDate(s.billed_at ?? s.started_at, zone)} · {s.billing?.client_name || "—"}
        </span>
      </div>
      {invoice && <span className="rounded-full bg-raised px-2 py-0.5 text-[11px] text-fg-2">{L.invoice(invoice)}</span>}
      <span className="tnum text-[13px] text-fg">{formatMoney(s.amount, s.currency)}</span>
    </div>
  );
}
