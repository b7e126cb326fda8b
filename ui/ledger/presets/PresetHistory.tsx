// A preset over time: every job made from it, oldest first, hours worked against the allowance.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Preset, PresetFields } from "../../core/hub/records.ts";
import { Dialog, Segmented, Button } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { formatMoney } from "../model/billing.ts";
import { adviceTexts, allowancesFromUsual, chartBox, historyGeometry, usualWorth, type HistoryPoint } from "../model/history.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import { ask, showToast } from "../../core/toast/store.ts";

type HistoryJob = {
  connection_id: string;
  board_id: string;
  name: string;
  created_at: number;
  completed_at: number | null;
  too_little_time: boolean;
  note: { body: string; tag: string | null } | null;
  totals: { actual_seconds: number; allotted_minutes: number | null; over_seconds: number; effective_hourly_rate: number | null };
  steps: Record<string, { actual_seconds: number; allotted_minutes: number | null }>;
};
type History = {
  jobs: HistoryJob[];
  steps: { key: string; title: string; allotted_minutes: number | null; usual_seconds: number | null }[];
  usual_seconds: number | null;
  usual_over_seconds: number | null;
  nudge: { direction: "under" | "over"; suggested_quote: number; usual_seconds: number; effective_hourly_rate: number; rate: number } | null;
  currency: string;
  quote: number | null;
  prices_hidden: boolean;
};

const refetch = (presetId: number) => {
  void queryClient.invalidateQueries({ queryKey: queryKeys.presets });
  void queryClient.invalidateQueries({ queryKey: ["presetHistory", presetId] });
};

/** Under the chart: what a usual job is worth at the user's rate, quote advice and "Set allowances". */
function Advice({ preset, history, rate }: { preset: Preset; history: History; rate: number | null }) {
  const [busy, setBusy] = useState(false);
  const own = preset.can_edit && !preset.builtin;
  const money = (n: number) => formatMoney(n, history.currency);
  const worth = history.prices_hidden ? null : usualWorth(history.usual_seconds, rate);
  const nudge = own && !history.prices_hidden && history.quote !== null ? history.nudge : null;
  const allowances = allowancesFromUsual(preset.steps, history.steps);
  const save = async (body: Partial<PresetFields>, done: string) => {
    setBusy(true);
    try {
      await getHub().updatePreset(preset.id, body);
      refetch(preset.id);
      showToast("success", done);
    } catch (e) {
      showToast("error", errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <>
      {worth !== null && (
        <p className="text-fg-2" data-testid="usual-worth">
          {adviceTexts.worth(money(rate!), money(worth))}
          {history.quote !== null && <span className={history.quote < worth ? "text-amber" : undefined}>{adviceTexts.against(money(history.quote))}</span>}.
        </p>
      )}
      {nudge && (
        <div className="space-y-1 rounded-lg border border-line p-3" data-testid="quote-advice">
          <p className="font-medium text-fg">{nudge.direction === "under" ? adviceTexts.quoteLow : adviceTexts.quoteHigh}</p>
          <p className="text-fg-2">
            {adviceTexts.quoteAdvice(
              preset.name,
              money(history.quote!),
              formatDuration(nudge.usual_seconds),
              money(nudge.effective_hourly_rate),
              money(nudge.rate),
              money(nudge.suggested_quote),
            )}
          </p>
          <Button
            size="sm"
            disabled={busy}
            onClick={() => void save({ quote: nudge.suggested_quote }, adviceTexts.quoteSaved(preset.name, money(nudge.suggested_quote)))}
          >
            {adviceTexts.setQuote(money(nudge.suggested_quote))}
          </Button>
        </div>
      )}
      {own && (
        <div className="space-y-1 rounded-lg border border-line p-3" data-testid="allowance-advice">
          <p className="font-medium text-fg">{adviceTexts.allowancesTitle}</p>
          <p className="text-fg-2">{allowances.differ === 0 ? adviceTexts.allowancesMatch : adviceTexts.allowancesDiffer(allowances.differ)}</p>
          <Button
            size="sm"
            disabled={busy || allowances.differ === 0}
            onClick={() =>
              ask({
                title: adviceTexts.askAllowances,
                body: adviceTexts.askAllowancesBody(allowances.differ),
                confirmLabel: adviceTexts.setAllowances,
                onConfirm: () => void save({ steps: allowances.steps }, adviceTexts.allowancesSaved(preset.name)),
              })
            }
          >
            {adviceTexts.setAllowances}
          </Button>
        </div>
      )}
    </>
  );
}

const day = (ms: number) => new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short" }).format(new Date(ms));
const colours = { amber: "var(--vt-amber)", green: "var(--vt-flow)", accent: "var(--vt-focus)" } as const;

export function PresetHistory({ preset, close }: { preset: Preset; close: () => void }) {
  const query = useQuery({
    queryKey: ["presetHistory", preset.id],
    queryFn: () => getHub().presetHistory(preset.id) as unknown as Promise<History>,
    staleTime: 30_000,
  });
  const [which, setWhich] = useState("job");
  const ui = useUiStore();
  const rate = useSettings().hourly_rate;
  const history = query.data;
  const step = history?.steps.find((s) => s.key === which) ?? null;
  const points: (HistoryPoint & { job: HistoryJob })[] = (history?.jobs ?? []).map((job) => {
    const worked = step ? (job.steps[step.key]?.actual_seconds ?? 0) : job.totals.actual_seconds;
    const allowed = ((step ? job.steps[step.key]?.allotted_minutes : job.totals.allotted_minutes) ?? 0) * 60;
    const over = step ? Math.max(0, allowed > 0 ? worked - allowed : 0) : job.totals.over_seconds;
    return { worked, allowed, over, completed: job.completed_at !== null, note: !!job.note, job };
  });
  const usual = step ? step.usual_seconds : (history?.usual_seconds ?? null);
  const g = historyGeometry(points, usual);
  const finished = points.filter((p) => p.worked > 0 && p.completed && !p.job.too_little_time).length;
  return (
    <Dialog
      open
      onClose={close}
      width={680}
      title={`${preset.name} over time`}
      description="Every job made from it, oldest first: hours worked against the allowance."
    >
      {query.isLoading ? (
        <div className="space-y-2">
          {[0, 1, 2].map((i) => (
            <div key={i} className="h-6 animate-pulse rounded bg-raised" />
          ))}
        </div>
      ) : query.isError ? (
        <p className="text-danger">{errorText(query.error)}</p>
      ) : !history || history.jobs.length === 0 ? (
        <p className="text-fg-2">No jobs from this preset yet. Make one and come back once it has some time on it.</p>
      ) : (
        <div className="space-y-3 text-[13px]">
          <Segmented
            layoutId="preset-history"
            size="sm"
            value={which}
            onChange={setWhich}
            options={[{ value: "job", label: "Whole job" }, ...history.steps.map((s) => ({ value: s.key, label: s.title }))]}
          />
          <svg viewBox={`0 0 ${chartBox.width} ${chartBox.height}`} role="img" aria-label="Hours worked per job against the allowance" className="w-full">
            {g.grid.map((l) => (
              <g key={l.label}>
                <line x1={chartBox.left} x2={chartBox.width - chartBox.right} y1={l.y} y2={l.y} stroke="var(--vt-border)" />
                <text x={chartBox.left - 4} y={l.y + 3} textAnchor="end" fontSize="9" fill="var(--vt-text-3)">
                  {l.label}
                </text>
              </g>
            ))}
            {g.usualY !== null && (
              <line x1={chartBox.left} x2={chartBox.width - chartBox.right} y1={g.usualY} y2={g.usualY} stroke="var(--vt-text-3)" strokeDasharray="1 3" />
            )}
            {g.allowanceLine && <path d={g.allowanceLine} fill="none" stroke="var(--vt-text-2)" strokeDasharray="4 3" />}
            {g.allowanceDot && <circle cx={g.allowanceDot.x} cy={g.allowanceDot.y} r={2.5} fill="var(--vt-text-2)" />}
            {g.workedLine && <path d={g.workedLine} fill="none" stroke="var(--vt-focus)" />}
            {g.dots.map((d, i) => (
              <g key={i}>
                {d.ring && <circle cx={d.x} cy={d.y} r={6} fill="none" stroke={colours[d.colour]} />}
                <circle cx={d.x} cy={d.y} r={3.5} fill={colours[d.colour]}>
                  <title>
                    {`${points[i]!.job.name}: ${formatDuration(points[i]!.worked)}${points[i]!.allowed > 0 ? ` of ${formatDuration(points[i]!.allowed)}` : ""}${points[i]!.over > 0 ? `, ${formatDuration(points[i]!.over)} over` : ""}${points[i]!.job.note ? `\n${points[i]!.job.note!.body}` : ""}`}
                  </title>
                </circle>
                {g.labelled.includes(i) && (
                  <text x={d.x} y={chartBox.height - 6} textAnchor="middle" fontSize="9" fill="var(--vt-text-3)">
                    {day(points[i]!.job.created_at)}
                  </text>
                )}
              </g>
            ))}
          </svg>
          <p className="text-fg-2">
            {points.every((p) => p.worked === 0)
              ? "No time on these jobs yet."
              : usual !== null
                ? `Usually ${formatDuration(usual)} over ${finished === 1 ? "one finished job" : `${finished} finished jobs`}${!step && history.usual_over_seconds ? `, running ${formatDuration(history.usual_over_seconds)} over` : ""}.`
                : "Nothing finished yet to say what’s usual."}{" "}
            The dashed line is the allowance; a dot above it is a job that ran over; a ring is a job with a note.
          </p>
          {!step && <Advice preset={preset} history={history} rate={typeof rate === "number" ? rate : null} />}
          <div className="space-y-1">
            {points.map((p, i) => (
              <button
                key={i}
                type="button"
                className="flex w-full items-center gap-2 rounded px-2 py-1 text-left hover:bg-raised"
                onClick={() => (close(), ui.setBoard(`${p.job.connection_id}:${p.job.board_id}`), ui.go("board"))}
              >
                <span className="w-14 text-fg-3">{day(p.job.completed_at ?? p.job.created_at)}</span>
                <span className="flex-1 text-fg">
                  {p.job.name}
                  {p.job.completed_at === null && p.worked > 0 ? " · under way" : ""}
                </span>
                <span className="text-fg-2">
                  {p.worked > 0 ? formatDuration(p.worked) : "—"}
                  {p.allowed > 0 ? ` of ${formatDuration(p.allowed)}` : ""}
                </span>
                {p.over > 0 ? (
                  <span className="text-amber">+{formatDuration(p.over)}</span>
                ) : p.worked > 0 && p.allowed > 0 ? (
                  <span className="text-flow">in time</span>
                ) : null}
                {!step && !history.prices_hidden && (
                  <span className="w-24 text-right text-fg-2">
                    {p.job.too_little_time
                      ? "too little time to say"
                      : p.job.totals.effective_hourly_rate !== null
                        ? `${formatMoney(p.job.totals.effective_hourly_rate, history.currency)}/h${p.job.completed_at === null ? " so far" : ""}`
                        : ""}
                  </span>
                )}
              </button>
            ))}
          </div>
        </div>
      )}
    </Dialog>
  );
}
