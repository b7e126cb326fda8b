// Dashboards: time and jobs over a range, narrowed by presets, bundles, boards and change reasons,
// and such filters saved by name to open again.
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { Check, ChevronDown, ExternalLink } from "lucide-react";
import { useMemo, useRef, useState, type ReactNode } from "react";
import { useBoards, useBundles, usePresets, useTimeZone } from "../core/cache/hooks.ts";
import { zonedParts } from "../core/cache/time.ts";
import { errorText } from "../core/hub/index.ts";
import type { Dashboard, ReportFilter, ReportRange } from "../core/hub/records.ts";
import { Button, Chip, EmptyState, IconButton, TextInput, classNames, useDismiss } from "../core/kit/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { showToast } from "../core/toast/store.ts";
import { formatMoney } from "../ledger/model/index.ts";
import { changeReasonLabel, changeReasons, formatDuration } from "../sessions/model/index.ts";
import { statsDeps } from "./deps.ts";
import {
  dayMonth,
  filterSummary,
  headlineFigures,
  isChanged,
  jobOverText,
  normalFilter,
  quoteAdvice,
  rangeBars,
  rankBars,
  reportBarSpan,
  reportLine,
  toggleIn,
  type Tint,
} from "./model/stats.ts";
import { rangeLabels, reportTexts as R, statsTexts as T } from "./model/texts.ts";
import type { Report } from "./model/types.ts";
import { BarRow, ErrorText, Section, Skeletons } from "./parts.tsx";

const ranges = Object.keys(rangeLabels) as ReportRange[];
const reasonLabel = (tag: string) => changeReasonLabel(tag) ?? tag;
const tintColour = (tint: Tint) => (tint === "amber" ? "var(--vt-amber)" : tint === "green" ? "var(--vt-flow)" : undefined);
const nameLimit = 80;
type BoardPick = { connection_id: string | number; board_id: string };
const sameBoard = (a: BoardPick, b: BoardPick) => String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id;

export function useDashboards() {
  return useQuery({ queryKey: ["dashboards"], queryFn: () => statsDeps().hub().dashboards() });
}

export function useReport(filter: ReportFilter, tz: string) {
  const normal = normalFilter(filter);
  return useQuery({
    queryKey: ["report", normal, tz],
    queryFn: () => statsDeps().hub().report(normal, tz) as Promise<Report>,
    staleTime: 30_000,
    // The last report stays on screen while the next one is read.
    placeholderData: keepPreviousData,
  });
}

export function ReportView() {
  const tz = useTimeZone();
  const qc = useQueryClient();
  const dashboards = useDashboards();
  const [filter, setFilter] = useState<ReportFilter>({ range: "this_month" });
  const [openId, setOpenId] = useState<number | null>(null);
  const open = dashboards.data?.find((d) => d.id === openId) ?? null;
  const report = useReport(filter, tz);
  const changed = isChanged(filter, open?.filter ?? null);

  const refetchDashboards = () => void qc.invalidateQueries({ queryKey: ["dashboards"] });
  const openDashboard = (d: Dashboard | null) => {
    setOpenId(d?.id ?? null);
    setFilter(d ? { range: "this_month", ...d.filter } : { range: "this_month" });
  };
  const failed = (error: unknown) => showToast("error", errorText(error));

  const save = async (name: string) => {
    try {
      const made = await statsDeps()
        .hub()
        .createDashboard({ name, filter: normalFilter(filter) });
      setOpenId(made.id);
      showToast("success", R.saved(made.name));
      return true;
    } catch (error) {
      failed(error);
      return false;
    } finally {
      refetchDashboards();
    }
  };
  const update = async (d: Dashboard) => {
    try {
      const saved = await statsDeps()
        .hub()
        .updateDashboard(d.id, { filter: normalFilter(filter) });
      showToast("success", R.updated(saved.name));
    } catch (error) {
      failed(error);
    } finally {
      refetchDashboards();
    }
  };
  const rename = async (d: Dashboard, name: string) => {
    try {
      const saved = await statsDeps().hub().updateDashboard(d.id, { name });
      showToast("success", R.renamed(saved.name));
      return true;
    } catch (error) {
      failed(error);
      return false;
    } finally {
      refetchDashboards();
    }
  };
  const remove = (d: Dashboard) =>
    useUiStore.getState().ask({
      title: R.deleteTitle(d.name),
      body: R.deleteBody,
      confirmLabel: R.deleteConfirm,
      danger: true,
      onConfirm: async () => {
        try {
          await statsDeps().hub().deleteDashboard(d.id);
          if (openId === d.id) openDashboard(null);
        } catch (error) {
          failed(error);
        } finally {
          refetchDashboards();
        }
      },
    });

  return (
    <div className="flex flex-col gap-4" data-testid="report-view">
      <div className="flex flex-wrap items-center gap-1.5" role="group" aria-label="Dashboards">
        {(dashboards.data ?? []).map((d) => (
          <Chip key={d.id} active={d.id === openId} title={filterSummary(d.filter, reasonLabel)} onClick={() => openDashboard(d)}>
            {d.name}
          </Chip>
        ))}
        <Chip active={openId === null} onClick={() => openDashboard(null)}>
          {R.new}
        </Chip>
        {dashboards.isError && <span className="text-[12px] text-danger">{errorText(dashboards.error)}</span>}
      </div>
      <FilterPanel filter={filter} setFilter={setFilter} />
      <div className="flex flex-wrap items-center gap-2">
        <p className="mr-auto text-[12.5px] text-fg-2" data-testid="report-line">
          {reportLine(report.data, filter, reasonLabel)}
        </p>
        {open ? (
          <>
            {changed && (
              <Button size="sm" onClick={() => void update(open)}>
                {R.update(open.name)}
              </Button>
            )}
            <InlineName
              key={`rename-${open.id}`}
              button={R.rename(open.name)}
              submit={R.renameButton}
              initial={open.name}
              onSubmit={(name) => rename(open, name)}
            />
            <Button size="sm" variant="ghost" onClick={() => remove(open)}>
              {R.delete(open.name)}
            </Button>
          </>
        ) : (
          changed && <InlineName key="save" button={R.saveAs} submit={R.save} placeholder={R.namePlaceholder} onSubmit={save} />
        )}
      </div>
      {report.isPending ? (
        <Skeletons />
      ) : report.isError && !report.data ? (
        <ErrorText error={report.error} retry={() => void report.refetch()} />
      ) : report.data!.totals.entries === 0 && report.data!.jobs.length === 0 ? (
        <EmptyState title={R.nothingHere} body={R.nothingHereLead} />
      ) : (
        <ReportBody report={report.data!} tz={tz} />
      )}
    </div>
  );
}

function FilterPanel({ filter, setFilter }: { filter: ReportFilter; setFilter: (f: ReportFilter) => void }) {
  const presets = usePresets();
  const bundles = useBundles();
  const boards = useBoards();
  const pickRange = (range: ReportRange) => {
    const { from: _from, to: _to, ...rest } = filter;
    setFilter({ ...rest, range });
  };
  const range = filter.range ?? "this_month";
  return (
    <div className="flex flex-col gap-2 rounded-2xl hairline border-line bg-surface p-3">
      <div className="flex flex-wrap gap-1.5" role="group" aria-label="Range">
        {ranges.map((r) => (
          <Chip key={r} active={range === r && !filter.from} onClick={() => pickRange(r)}>
            {rangeLabels[r]}
          </Chip>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <CheckMenu
          label={R.presets}
          items={(presets.data ?? []).map((p) => ({ key: String(p.id), label: p.name, checked: (filter.preset_ids ?? []).includes(p.id) }))}
          onToggle={(key) => setFilter({ ...filter, preset_ids: toggleIn(filter.preset_ids, Number(key)) })}
        />
        <CheckMenu
          label={R.bundles}
          items={(bundles.data ?? []).map((b) => ({ key: String(b.id), label: b.name, checked: (filter.bundle_ids ?? []).includes(b.id) }))}
          onToggle={(key) => setFilter({ ...filter, bundle_ids: toggleIn(filter.bundle_ids, Number(key)) })}
        />
        <CheckMenu
          label={R.boards}
          items={(boards.data ?? []).map((b) => {
            const pick = { connection_id: String(b.connection_id), board_id: b.id };
            return { key: `${pick.connection_id}:${pick.board_id}`, label: b.name, checked: (filter.boards ?? []).some((x) => sameBoard(x, pick)) };
          })}
          onToggle={(key) => {
            const at = key.indexOf(":");
            setFilter({ ...filter, boards: toggleIn(filter.boards, { connection_id: key.slice(0, at), board_id: key.slice(at + 1) }, sameBoard) });
          }}
        />
        <span className="mx-1 h-4 w-px bg-line" aria-hidden />
        {Object.entries(changeReasons).map(([tag, label]) => (
          <Chip
            key={tag}
            title={R.reasonTip}
            active={(filter.tags ?? []).includes(tag)}
            onClick={() => setFilter({ ...filter, tags: toggleIn(filter.tags, tag) })}
          >
            {label}
          </Chip>
        ))}
      </div>
    </div>
  );
}

function CheckMenu({ label, items, onToggle }: { label: string; items: { key: string; label: string; checked: boolean }[]; onToggle: (key: string) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useDismiss(open, () => setOpen(false), [box]);
  const count = items.filter((i) => i.checked).length;
  return (
    <div ref={box} className="relative">
      <Chip active={count > 0} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {count > 0 ? `${label} · ${count}` : label}
        <ChevronDown size={12} className="ml-1 inline" aria-hidden />
      </Chip>
      {open && (
        <div
          role="menu"
          aria-label={label}
          className="absolute left-0 z-30 mt-1 flex max-h-72 min-w-56 flex-col overflow-y-auto rounded-[12px] border border-line bg-surface p-1 shadow-xl"
        >
          {items.length === 0 ? (
            <p className="px-2 py-1.5 text-[12.5px] text-fg-3">{R.noneYet}</p>
          ) : (
            items.map((item) => (
              <button
                key={item.key}
                type="button"
                role="menuitemcheckbox"
                aria-checked={item.checked}
                onClick={() => onToggle(item.key)}
                className="flex items-center gap-2 rounded-[8px] px-2 py-1.5 text-left text-[13px] text-fg hover:bg-raised"
              >
                <span className="inline-flex w-4 justify-center">{item.checked && <Check size={13} />}</span>
                {item.label}
              </button>
            ))
          )}
        </div>
      )}
    </div>
  );
}

/** A button that opens a name field of at most 80 characters with its own submit button. */
function InlineName({
  button,
  submit,
  initial = "",
  placeholder,
  onSubmit,
}: {
  button: string;
  submit: string;
  initial?: string;
  placeholder?: string;
  onSubmit: (name: string) => Promise<boolean>;
}) {
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(initial);
  const [busy, setBusy] = useState(false);
  if (!editing) {
    return (
      <Button
        size="sm"
        variant="ghost"
        onClick={() => {
          setName(initial);
          setEditing(true);
        }}
      >
        {button}
      </Button>
    );
  }
  const go = async () => {
    const trimmed = name.trim();
    if (trimmed === "" || busy) return;
    setBusy(true);
    const ok = await onSubmit(trimmed);
    setBusy(false);
    if (ok) setEditing(false);
  };
  return (
    <form
      className="flex items-center gap-1.5"
      onSubmit={(e) => {
        e.preventDefault();
        void go();
      }}
    >
      <TextInput
        autoFocus
        aria-label={button}
        value={name}
        maxLength={nameLimit}
        placeholder={placeholder}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") setEditing(false);
        }}
        className="h-8 w-56"
      />
      <Button size="sm" type="submit" disabled={busy || name.trim() === ""}>
        {submit}
      </Button>
    </form>
  );
}

function ReportBody({ report, tz }: { report: Report; tz: string }) {
  const money = (amount: number) => formatMoney(amount, report.totals.currency);
  const headlines = useMemo(() => headlineFigures(report, (a) => formatMoney(a, report.totals.currency)), [report]);
  const presets = usePresets();
  const barSpan = reportBarSpan(report);
  const bars = barSpan ? rangeBars(report.days, barSpan.from, barSpan.to) : null;
  const showJob = useUiStore((s) => s.showJob);
  const quoteOf = (id: number) => presets.data?.find((p) => p.id === id)?.quote ?? null;
  return (
    <>
      <div className="grid grid-cols-[repeat(auto-fill,minmax(180px,1fr))] gap-3" data-testid="report-headlines">
        {headlines.map((h) => (
          <div key={h.key} className="rounded-2xl hairline border-line bg-surface p-3">
            <p className="text-[20px] font-semibold tabular-nums" style={{ color: tintColour(h.tint) ?? "var(--vt-text)" }}>
              {h.value}
            </p>
            <p className="text-[11.5px] text-fg-3">{h.caption}</p>
          </div>
        ))}
      </div>
      {report.jobs.length > 0 && (
        <Section
          title={
            <>
              {R.jobs} <span className="font-normal text-fg-3">· {R.jobsLead}</span>
            </>
          }
        >
          <ul className="flex flex-col divide-y divide-line">
            {report.jobs.map((job) => {
              const over = jobOverText(job);
              const value = job.quote !== null && job.totals.value !== null ? job.totals.value : null;
              return (
                <li key={`${job.connection_id}:${job.board_id}`} className="flex items-center gap-3 py-2 text-[12.5px]">
                  <div className="min-w-0 flex-1">
                    <p className={classNames("truncate font-medium", job.completed_at ? "text-fg-3" : "text-fg")}>{job.name}</p>
                    <p className="truncate text-[11.5px] text-fg-3">
                      {[job.preset_name, dayMonth(zonedParts(job.created_at, tz)?.date ?? new Date(job.created_at).toISOString().slice(0, 10))]
                        .filter(Boolean)
                        .join(" · ")}
                    </p>
                    {job.note && (
                      <p className="truncate text-[11.5px] text-fg-2">{job.note.tag ? `${reasonLabel(job.note.tag)} · ${job.note.body}` : job.note.body}</p>
                    )}
                  </div>
                  <span className="tabular-nums text-fg-2">
                    {job.totals.actual_seconds > 0 ? formatDuration(job.totals.actual_seconds) : "—"}
                    {job.totals.allotted_minutes > 0 && ` of ${formatDuration(job.totals.allotted_minutes * 60)}`}
                  </span>
                  {value !== null && job.quote !== null && (
                    <span title={R.againstQuoteTip} className="tabular-nums" style={{ color: value > job.quote ? "var(--vt-amber)" : undefined }}>
                      {money(value)} of {money(job.quote)}
                    </span>
                  )}
                  {over && (
                    <span className="tabular-nums" style={{ color: over.over ? "var(--vt-amber)" : "var(--vt-flow)" }}>
                      {over.text}
                    </span>
                  )}
                  <IconButton
                    label={R.open(job.name)}
                    onClick={() => showJob({ connection_id: job.connection_id, board_id: job.board_id, board_name: job.name })}
                  >
                    <ExternalLink size={14} />
                  </IconButton>
                </li>
              );
            })}
          </ul>
        </Section>
      )}
      {bars && (
        <Section title={R.overTheRange} right={<span className="text-[11.5px] text-fg-3">{bars.title}</span>}>
          <div className="flex h-28 items-end gap-[2px]" data-testid="report-bars">
            {bars.bars.map((b) => (
              <div
                key={b.key}
                title={b.tooltip}
                aria-label={b.tooltip}
                className="min-w-[2px] flex-1 rounded-t-[2px]"
                style={{ height: `${Math.max(b.share * 100, b.seconds > 0 ? 2 : 0)}%`, background: "var(--vt-focus)" }}
              />
            ))}
          </div>
          <div className="mt-1 flex justify-between text-[10.5px] text-fg-3">
            <span>{bars.bars[0]?.label}</span>
            <span>{bars.bars[bars.bars.length - 1]?.label}</span>
          </div>
        </Section>
      )}
      <div className="grid gap-4 md:grid-cols-3">
        <Ranked
          title={T.byBoard}
          rows={report.boards.map((b) => ({
            key: `${b.connection_id}:${b.board_id}`,
            name: b.board_name,
            seconds: b.worked_seconds,
            tail: ` · ${b.entries} ${b.entries === 1 ? "entry" : "entries"}`,
          }))}
        />
        <Ranked
          title={R.byPreset}
          rows={report.presets.map((p) => {
            const quote = quoteOf(p.preset_id);
            return {
              key: String(p.preset_id),
              name: p.name,
              seconds: p.worked_seconds,
              tail: ` · ${p.jobs} ${p.jobs === 1 ? "job" : "jobs"}`,
              note: p.nudge && quote !== null ? quoteAdvice(p.name, quote, p.nudge, money) : undefined,
            };
          })}
        />
        <Ranked
          title={R.byBundle}
          rows={report.bundles.map((b) => ({
            key: String(b.bundle_id),
            name: b.name,
            seconds: b.worked_seconds,
            tail: ` · ${b.entries} ${b.entries === 1 ? "entry" : "entries"}`,
          }))}
        />
      </div>
    </>
  );
}

function Ranked({ title, rows }: { title: string; rows: { key: string; name: string; seconds: number; tail: string; note?: ReactNode }[] }) {
  if (rows.length === 0) return null;
  const ranked = rankBars(rows, (r) => r.seconds, 12);
  return (
    <Section title={title}>
      <div className="flex flex-col gap-2.5">
        {ranked.rows.map(({ row, share }) => (
          <div key={row.key}>
            <BarRow name={row.name} figures={`${formatDuration(row.seconds)}${row.tail}`} share={share} />
            {row.note && (
              <p className="mt-1 text-[11.5px]" style={{ color: "var(--vt-amber)" }}>
                {row.note}
              </p>
            )}
          </div>
        ))}
      </div>
    </Section>
  );
}
