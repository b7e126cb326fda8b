// A month or a year: the day heat map, the figures, the selected day, hotspots and rankings.
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { useTimeZone } from "../core/cache/hooks.ts";
import { zonedParts } from "../core/cache/time.ts";
import { Button, EmptyState, IconButton, Segmented, classNames } from "../core/kit/index.ts";
import { formatDuration } from "../sessions/model/index.ts";
import { statsDeps } from "./deps.ts";
import { DayDetail } from "./DayDetail.tsx";
import {
  comparison,
  heatCells,
  hotspotCells,
  legendSteps,
  periodOf,
  periodSpan,
  periodTitle,
  plural,
  rankBars,
  spaceWording,
  stepPeriod,
  usualDay,
} from "./model/stats.ts";
import { statsTexts as T } from "./model/texts.ts";
import type { SpanFigures, SpanStats, Space } from "./model/types.ts";
import { BarRow, ErrorText, Section, Skeletons, Swatch, mix, toneColour } from "./parts.tsx";
import { useSpan } from "./queries.ts";
import { FiguresLine } from "./WeekView.tsx";

type Grain = "month" | "year";

export function SpanView({ grain, space }: { grain: Grain; space: Space }) {
  const tz = useTimeZone();
  const today = zonedParts(statsDeps().now(), tz)?.date ?? "1970-01-01";
  const currentPeriod = periodOf(grain, today);
  const [period, setPeriod] = useState(currentPeriod);
  const [selected, setSelected] = useState<string | null>(null);
  const [lastSpace, setLastSpace] = useState(space);
  if (lastSpace !== space) {
    setLastSpace(space);
    setSelected(null);
  }
  const { from, to } = periodSpan(grain, period);
  const span = useSpan(from, to, tz, space);
  const go = (next: string) => {
    setPeriod(next);
    setSelected(null);
  };
  const current = period === currentPeriod;
  const data = span.data;
  const wording = spaceWording(space);
  const word = grain === "year" ? "year" : "month";

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center gap-3">
        <IconButton label={`The ${word} before`} onClick={() => go(stepPeriod(grain, period, -1))}>
          <ChevronLeft size={16} />
        </IconButton>
        <h2 className="text-[17px] font-semibold text-fg">{periodTitle(grain, period, currentPeriod)}</h2>
        <IconButton label={`The ${word} after`} disabled={current} onClick={() => go(stepPeriod(grain, period, 1))}>
          <ChevronRight size={16} />
        </IconButton>
        {!current && (
          <Button size="sm" variant="ghost" onClick={() => go(currentPeriod)}>
            {grain === "year" ? "This year" : "This month"}
          </Button>
        )}
        {data && <SpanSummary data={data} label={wording.label} word={word} />}
      </header>
      {span.isPending ? (
        <Skeletons />
      ) : span.isError ? (
        <ErrorText error={span.error} retry={() => void span.refetch()} />
      ) : data!.totals.entries === 0 ? (
        <EmptyState title={current ? `Nothing this ${word} yet` : `Nothing that ${word}`} body={T.spanEmptyLead} />
      ) : (
        <SpanBody data={data!} grain={grain} today={today} tz={tz} space={space} selected={selected} select={setSelected} />
      )}
    </div>
  );
}

function SpanSummary({ data, label, word }: { data: SpanStats; label: string; word: Grain }) {
  const c = comparison(data.totals.worked_seconds, data.previous.worked_seconds, word, data.previous.worked_seconds === 0);
  return (
    <div className="ml-auto text-right" data-testid="span-summary">
      <p className="text-[11.5px] text-fg-3">{label}</p>
      <p className="text-[22px] font-semibold tabular-nums text-fg">{formatDuration(data.totals.worked_seconds)}</p>
      <p className="text-[12px] text-fg-2">
        <span style={{ color: toneColour[c.tone] }}>{c.text}</span>
        {data.totals.billed_seconds > 0 && ` · ${formatDuration(data.totals.billed_seconds)} billed`}
        {data.totals.private_seconds > 0 && ` · ${formatDuration(data.totals.private_seconds)} private`}
      </p>
    </div>
  );
}

const weekdays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

function SpanBody({
  data,
  grain,
  today,
  tz,
  space,
  selected,
  select,
}: {
  data: SpanStats;
  grain: Grain;
  today: string;
  tz: string;
  space: Space;
  selected: string | null;
  select: (d: string | null) => void;
}) {
  const wording = spaceWording(space);
  const map = useMemo(() => heatCells(data.from, data.to, data.days, today), [data, today]);
  const usual = useMemo(() => usualDay(Object.values(data.days)), [data.days]);
  const empty: SpanFigures = {
    worked_seconds: 0,
    billed_seconds: 0,
    private_seconds: 0,
    interrupted_seconds: 0,
    break_seconds: 0,
    entries: 0,
    blocks_completed: 0,
    stopped_early: 0,
    interruptions: 0,
  };
  const figures = selected ? (data.days[selected] ?? empty) : data.totals;
  const step = map.cellSize + map.gap;

  return (
    <>
      <Section
        title={T.dayByDay}
        right={
          <span className="flex items-center gap-1 text-[11px] text-fg-3">
            {T.less}
            {legendSteps.map((s) => (
              <span key={s} aria-hidden className="inline-block h-2.5 w-2.5 rounded-[3px]" style={{ background: mix("var(--vt-focus)", s) }} />
            ))}
            {T.more}
          </span>
        }
      >
        <div className="flex gap-2 overflow-x-auto" data-testid="heat-map">
          <div className="flex flex-col pt-4" style={{ gap: map.gap }}>
            {weekdays.map((w, i) => (
              <span key={w} className="text-[10px] leading-none text-fg-3" style={{ height: map.cellSize, lineHeight: `${map.cellSize}px` }}>
                {!map.small || i % 2 === 0 ? w : ""}
              </span>
            ))}
          </div>
          <div className="relative" style={{ width: map.columns * step, height: 16 + 7 * step }}>
            {map.monthHeads.map((h) => (
              <span key={h.label} className="absolute top-0 text-[10px] text-fg-3" style={{ left: h.column * step }}>
                {h.label}
              </span>
            ))}
            {map.cells.map((c) =>
              c.inSpan ? (
                <button
                  key={c.key}
                  type="button"
                  title={c.tooltip}
                  aria-label={c.tooltip}
                  aria-pressed={selected === c.key}
                  onClick={() => select(selected === c.key ? null : c.key)}
                  className={classNames(
                    "absolute rounded-[3px]",
                    c.isToday && "ring-2 ring-[var(--vt-focus)]",
                    selected === c.key && "outline outline-2 outline-[var(--vt-text)]",
                  )}
                  style={{
                    left: c.column * step,
                    top: 16 + c.row * step,
                    width: map.cellSize,
                    height: map.cellSize,
                    background: mix("var(--vt-focus)", c.strength),
                  }}
                />
              ) : null,
            )}
          </div>
        </div>
        <FiguresLine figures={figures} day={selected} onAll={() => select(null)} allTip={T.backToSpan} entries />
      </Section>
      {selected && <DayDetail day={selected} tz={tz} figures={figures} usual={usual} grain={grain} space={space} close={() => select(null)} />}
      <Hotspots data={data} verb={wording.verb} noun={wording.noun} />
      <Rankings data={data} />
    </>
  );
}

function Hotspots({ data, verb, noun }: { data: SpanStats; verb: string; noun: string }) {
  const [kind, setKind] = useState<"focus" | "interruptions">("focus");
  const grid = useMemo(() => hotspotCells(data.hotspots, kind, verb), [data.hotspots, kind, verb]);
  const colour = kind === "focus" ? "var(--vt-focus)" : "var(--vt-coral)";
  return (
    <Section
      title={T.hotspots}
      right={
        <Segmented
          size="sm"
          layoutId="stats-hotspots"
          value={kind}
          onChange={setKind}
          options={[
            { value: "focus", label: T.focus },
            { value: "interruptions", label: T.interruptions },
          ]}
        />
      }
    >
      <div className="flex flex-wrap gap-6">
        <div className="min-w-0 flex-1">
          {grid.empty ? (
            <p className="text-[12.5px] text-fg-3">{kind === "focus" ? `No ${noun.toLowerCase()} in the span yet.` : T.noInterruptionsSpan}</p>
          ) : (
            <div className="inline-grid gap-[3px]" style={{ gridTemplateColumns: "28px repeat(24, 14px)" }} data-testid="hotspots">
              <span />
              {Array.from({ length: 24 }, (_, h) => (
                <span key={h} className="text-[9.5px] text-fg-3">
                  {h % 6 === 0 ? h : ""}
                </span>
              ))}
              {grid.rows.map((row) => [
                <span key={row.weekday} className="text-[10px] leading-[14px] text-fg-3">
                  {row.weekday}
                </span>,
                ...row.cells.map((c) => (
                  <span
                    key={`${row.weekday}${c.hour}`}
                    title={c.tooltip}
                    className="h-[14px] w-[14px] rounded-[3px]"
                    style={{ background: mix(colour, c.strength) }}
                  />
                )),
              ])}
            </div>
          )}
        </div>
        <div className="w-56">
          {data.reasons.length === 0 ? (
            <p className="text-[12.5px] text-fg-3">{T.noReasons}</p>
          ) : (
            <ul className="flex flex-col gap-1.5 text-[12.5px]">
              {data.reasons.map((r) => (
                <li key={r.reason} className="flex justify-between gap-3">
                  <span className="text-fg">{r.reason}</span>
                  <span className="tabular-nums text-fg-2">
                    {formatDuration(r.seconds)} · {plural(r.count, "time")}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
    </Section>
  );
}

function Rankings({ data }: { data: SpanStats }) {
  const [by, setBy] = useState<"board" | "client" | "task">("board");
  const ranked = rankBars(data.groups[by], (g) => g.worked_seconds, 40);
  return (
    <Section
      title={
        <Segmented
          size="sm"
          layoutId="stats-rankings"
          value={by}
          onChange={setBy}
          options={[
            { value: "board", label: T.byBoard },
            { value: "client", label: T.byClient },
            { value: "task", label: T.byTask },
          ]}
        />
      }
      right={
        <span className="flex gap-3">
          <Swatch colour="var(--vt-focus-deep)" label={T.billed} />
          <Swatch colour="var(--vt-focus)" label={T.notYet} />
        </span>
      }
    >
      <div className="flex flex-col gap-2.5" data-testid="rankings">
        {ranked.rows.map(({ row, share }) => (
          <BarRow
            key={row.key}
            name={by === "task" && row.key !== "private" && row.board_name ? `${row.name} · ${row.board_name}` : row.name}
            figures={`${formatDuration(row.worked_seconds)} · ${plural(row.entries, "entry", "entries")}`}
            share={share}
            billedShare={row.worked_seconds > 0 ? share * (row.billed_seconds / row.worked_seconds) : 0}
          />
        ))}
        {ranked.more > 0 && <p className="text-[12px] text-fg-3">And {ranked.more} more.</p>}
      </div>
    </Section>
  );
}
