// A week: day columns, what is worth a look, the selected day, boards and interruptions.
import { AlertTriangle, ChevronLeft, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { useTimeZone } from "../core/cache/hooks.ts";
import { zonedParts } from "../core/cache/time.ts";
import { Button, EmptyState, IconButton, classNames } from "../core/kit/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { formatDuration } from "../sessions/model/index.ts";
import { statsDeps } from "./deps.ts";
import { DayDetail } from "./DayDetail.tsx";
import { comparison, columnHeight, dayColumns, dayMonth, plural, rankBars, shiftDays, spaceWording, usualDay, weekdayDayMonth } from "./model/stats.ts";
import { flagLabels, statsTexts as T } from "./model/texts.ts";
import type { Space, Week, WeekFigures } from "./model/types.ts";
import { BarRow, ErrorText, Section, Skeletons, Swatch } from "./parts.tsx";
import { useDismissFlags, useWeek } from "./queries.ts";

export function WeekView({ space }: { space: Space }) {
  const tz = useTimeZone();
  const today = zonedParts(statsDeps().now(), tz)?.date ?? "";
  const [start, setStart] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [lastSpace, setLastSpace] = useState(space);
  if (lastSpace !== space) {
    setLastSpace(space);
    setSelected(null);
  }
  const week = useWeek(start, tz, space);
  const data = week.data;
  const current = data ? today >= data.start && today <= data.end : start === null;
  const go = (next: string | null) => {
    setStart(next);
    setSelected(null);
  };
  const wording = spaceWording(space);

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center gap-3">
        <IconButton label={T.weekBefore} disabled={!data} onClick={() => data && go(shiftDays(data.start, -7))}>
          <ChevronLeft size={16} />
        </IconButton>
        <div>
          <h2 className="text-[17px] font-semibold text-fg">{current ? T.thisWeek : data ? `Week of ${dayMonth(data.start)}` : ""}</h2>
          {data && (
            <p className="text-[12px] text-fg-3">
              {dayMonth(data.start)} to {dayMonth(data.end)}
            </p>
          )}
        </div>
        <IconButton label={T.weekAfter} disabled={!data || current} onClick={() => data && go(shiftDays(data.start, 7))}>
          <ChevronRight size={16} />
        </IconButton>
        {!current && (
          <Button size="sm" variant="ghost" onClick={() => go(null)}>
            {T.thisWeek}
          </Button>
        )}
        {data && <Summary week={data} label={wording.label} />}
      </header>
      {week.isPending ? (
        <Skeletons />
      ) : week.isError ? (
        <ErrorText error={week.error} retry={() => void week.refetch()} />
      ) : data!.totals.entries === 0 ? (
        <EmptyState title={current ? T.nothingThisWeek : T.nothingThatWeek} body={T.weekEmptyLead} />
      ) : (
        <WeekBody week={data!} today={today} tz={tz} space={space} selected={selected} select={setSelected} />
      )}
    </div>
  );
}

function Summary({ week, label }: { week: Week; label: string }) {
  const c = comparison(week.totals.worked_seconds, week.previous.worked_seconds, "week", week.previous.entries === 0);
  return (
    <div className="ml-auto text-right" data-testid="week-summary">
      <p className="text-[11.5px] text-fg-3">{label}</p>
      <p className="text-[22px] font-semibold tabular-nums text-fg">{formatDuration(week.totals.worked_seconds)}</p>
      <p className="text-[12px] text-fg-2">
        {c.text}
        {week.totals.travel_seconds > 0 && ` + ${formatDuration(week.totals.travel_seconds)} travelling`}
      </p>
    </div>
  );
}

function WeekBody({
  week,
  today,
  tz,
  space,
  selected,
  select,
}: {
  week: Week;
  today: string;
  tz: string;
  space: Space;
  selected: string | null;
  select: (d: string | null) => void;
}) {
  const wording = spaceWording(space);
  const { hidden, dismiss } = useDismissFlags();
  const showTask = useUiStore((s) => s.showTask);
  const flags = week.worth_a_look.filter((f) => !hidden.has(f.key));
  const columns = dayColumns(week.days, today, wording.verb);
  const usual = useMemo(() => usualDay(week.days), [week.days]);
  const day = selected ? (week.days.find((d) => d.key === selected) ?? null) : null;
  const figures: WeekFigures = day ?? week.totals;
  const boards = rankBars(week.boards, (b) => b.worked_seconds, week.boards.length);

  return (
    <>
      {flags.length > 0 && (
        <Section title={T.worthALook} right={<span className="text-[12px] text-fg-3">{T.worthALookLead}</span>}>
          <ul className="flex flex-col gap-2">
            {flags.map((f) => (
              <li key={f.key} className="flex items-start gap-3 rounded-xl bg-raised px-3 py-2">
                <AlertTriangle size={16} className="mt-0.5 shrink-0" style={{ color: "var(--vt-amber)" }} aria-hidden />
                <div className="min-w-0 flex-1">
                  <p className="text-[13px] text-fg">
                    <span className="font-medium">{f.task_title}</span> <span className="text-fg-3">· {flagLabels[f.kind] ?? f.kind}</span>
                  </p>
                  <p className="text-[12px] text-fg-2">{f.sentence}</p>
                  <p className="text-[11.5px] text-fg-3">{f.board_name}</p>
                </div>
                <div className="flex shrink-0 gap-1">
                  {f.task_id && f.board_id && f.connection_id !== null && (
                    <Button
                      size="sm"
                      variant="ghost"
                      onClick={() => showTask({ connection_id: f.connection_id!, board_id: f.board_id!, task_id: f.task_id!, title: f.task_title })}
                    >
                      {T.openCard}
                    </Button>
                  )}
                  <Button size="sm" variant="ghost" title={T.fineTip} onClick={() => void dismiss(f.key)}>
                    {T.fine}
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        </Section>
      )}
      <Section
        title={T.dayByDay}
        right={
          <span className="flex flex-wrap gap-3">
            <Swatch colour="var(--vt-focus-deep)" label={T.billed} />
            <Swatch colour="var(--vt-focus)" label={`${wording.noun}, not yet billed`} />
            <Swatch colour="var(--vt-coral)" label={T.interrupted} />
            <Swatch colour="var(--vt-break)" label={T.breaks} />
          </span>
        }
      >
        <div className="grid grid-cols-7 gap-2" data-testid="week-columns">
          {columns.map((c) => (
            <button
              key={c.key}
              type="button"
              title={c.tooltip}
              aria-label={c.tooltip}
              aria-pressed={selected === c.key}
              onClick={() => select(selected === c.key ? null : c.key)}
              className={classNames("flex flex-col items-center gap-1 transition-opacity", selected && selected !== c.key && "opacity-40")}
            >
              {/* A line of its own height even when the day has no figure, so every bar stands on one baseline. */}
              <span className="h-4 text-[11.5px] leading-4 tabular-nums text-fg-2">{c.worked > 0 ? formatDuration(c.worked) : ""}</span>
              <span data-testid="day-bar" className="flex w-8 flex-col-reverse overflow-hidden rounded-md bg-track" style={{ height: columnHeight }}>
                <span style={{ height: c.billed, background: "var(--vt-focus-deep)" }} />
                <span style={{ height: c.unbilled, background: "var(--vt-focus)" }} />
                <span style={{ height: c.travel, background: "var(--vt-amber)" }} />
                <span style={{ height: c.interrupted, background: "var(--vt-coral)" }} />
                <span style={{ height: c.breaks, background: "var(--vt-break)" }} />
              </span>
              <span
                className={classNames("text-[11.5px]", c.isToday ? "font-semibold text-focus" : "text-fg-3")}
                style={c.isToday ? { color: "var(--vt-focus)" } : undefined}
              >
                {c.weekday}
              </span>
            </button>
          ))}
        </div>
        <FiguresLine figures={figures} day={selected} onAll={() => select(null)} allTip={T.backToWeek} />
      </Section>
      {day && (
        <DayDetail
          day={day.key}
          tz={tz}
          figures={{ ...day, private_seconds: 0, billed_seconds: day.billed_seconds ?? 0 }}
          usual={usual}
          grain="week"
          space={space}
          close={() => select(null)}
        />
      )}
      <div className="grid gap-4 md:grid-cols-2">
        <Section title={T.byBoard}>
          <div className="flex flex-col gap-2.5">
            {boards.rows.map(({ row, share }) => (
              <BarRow
                key={`${row.connection_id}:${row.board_id}`}
                name={row.board_name}
                figures={`${formatDuration(row.worked_seconds)} · ${plural(row.entries, "entry", "entries")}`}
                share={share}
              />
            ))}
          </div>
        </Section>
        <Section title={T.costMost}>
          {week.reasons.length === 0 ? (
            <p className="text-[12.5px] text-fg-3">{T.noInterruptionsWeek}</p>
          ) : (
            <ul className="flex flex-col gap-1.5 text-[12.5px]">
              {week.reasons.map((r) => (
                <li key={r.reason} className="flex justify-between gap-3">
                  <span className="text-fg">{r.reason}</span>
                  <span className="tabular-nums text-fg-2">
                    {formatDuration(r.seconds)} · {plural(r.count, "time")}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </Section>
      </div>
    </>
  );
}

/** The figures under the columns or the map, for the selected day or the whole period. */
export function FiguresLine({
  figures,
  day,
  onAll,
  allTip,
  entries,
}: {
  figures: Pick<WeekFigures, "blocks_completed" | "stopped_early" | "interruptions" | "interrupted_seconds" | "break_seconds" | "entries">;
  day: string | null;
  onAll: () => void;
  allTip: string;
  entries?: boolean;
}) {
  return (
    <div className="mt-3 flex flex-wrap items-center gap-x-4 gap-y-1 text-[12px] text-fg-2" data-testid="figures-line">
      {day && (
        <button type="button" title={allTip} onClick={onAll} className="font-medium text-fg hover:underline">
          {weekdayDayMonth(day)} · {T.showAll}
        </button>
      )}
      <span title={T.blocksTip}>{entries ? plural(figures.blocks_completed, "block") : plural(figures.blocks_completed, "pomodoro block")} finished</span>
      <span title={T.stoppedEarlyTip}>{figures.stopped_early} stopped early</span>
      <span>
        {plural(figures.interruptions, "interruption")}
        {figures.interrupted_seconds > 0 && ` · ${formatDuration(figures.interrupted_seconds)}`}
      </span>
      <span>{formatDuration(figures.break_seconds)} on breaks</span>
      {entries && <span>{plural(figures.entries, "entry", "entries")}</span>}
    </div>
  );
}
