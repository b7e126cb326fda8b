// One day against the usual day: tiles, money, boards and the day's sessions.
import { useMemo } from "react";
import type { Session } from "../core/hub/records.ts";
import { workedSeconds } from "../core/model/worked.ts";
import { Button } from "../core/kit/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { formatSums, sumCents } from "../ledger/model/index.ts";
import { zonedParts } from "../core/cache/time.ts";
import { formatDuration } from "../sessions/model/index.ts";
import { countAgainstUsual, plural, spaceWording, timeAgainstUsual, weekdayCommaDayMonth, type UsualDay } from "./model/stats.ts";
import { statsTexts as T } from "./model/texts.ts";
import type { DayFigures, Space } from "./model/types.ts";
import { ErrorText, Section } from "./parts.tsx";
import { useStatsDay } from "./queries.ts";

/** Billed and unbilled amounts per currency, added in hundredths, each sum formatted once. */
export function dayMoney(sessions: readonly Session[]): { billed: string | null; unbilled: string | null } {
  const money = sessions.filter((s) => s.status !== "discarded" && (Number(s.amount) || 0) > 0);
  const text = (status: string) => {
    const sums = sumCents(
      money.filter((s) => s.status === status),
      (s) => s.amount,
      (s) => s.currency,
    );
    return sums.size === 0 ? null : formatSums(sums);
  };
  return { billed: text("billed"), unbilled: text("unbilled") };
}

export function DayDetail({
  day,
  tz,
  figures,
  usual,
  grain,
  space,
  close,
}: {
  day: string;
  tz: string;
  figures: DayFigures;
  usual: UsualDay | null;
  grain: "week" | "month" | "year";
  space: Space;
  close: () => void;
}) {
  const read = useStatsDay(day, tz);
  const showTask = useUiStore((s) => s.showTask);
  const wording = spaceWording(space);
  const sessions = useMemo(() => (read.data ?? []).filter((s) => s.status !== "running" && s.status !== "parked"), [read.data]);
  const money = useMemo(() => dayMoney(sessions), [sessions]);
  const boards = useMemo(() => {
    const by = new Map<string, { name: string; seconds: number }>();
    for (const s of sessions) {
      if (s.status === "discarded") continue;
      const key = s.private ? "private" : `${s.connection_id}:${s.board_id}`;
      const b = by.get(key) ?? { name: s.private ? T.private : (s.board_name ?? ""), seconds: 0 };
      b.seconds += workedSeconds(s);
      by.set(key, b);
    }
    return [...by.values()].sort((a, b) => b.seconds - a.seconds);
  }, [sessions]);
  const vs = (text: string) => usual && <span className="block text-[11px] text-fg-3">{text}</span>;
  const billed = figures.billed_seconds ?? 0;
  const listed = sessions.filter((s) => s.status !== "discarded");

  return (
    <Section
      title={
        <>
          {weekdayCommaDayMonth(day)}
          {usual && <span className="font-normal text-fg-3"> against your usual day this {grain}</span>}
        </>
      }
      right={
        <Button size="sm" variant="ghost" onClick={close}>
          {T.close}
        </Button>
      }
    >
      <div data-testid="day-detail" className="flex flex-col gap-3">
        {figures.entries > 0 && (
          <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
            <Tile label={wording.label} value={formatDuration(figures.worked_seconds)} sub={plural(figures.entries, "entry", "entries")}>
              {vs(timeAgainstUsual(figures.worked_seconds, usual?.worked_seconds ?? 0))}
            </Tile>
            <Tile
              label={T.blocks}
              value={`${figures.blocks_completed ?? 0} finished`}
              sub={(figures.stopped_early ?? 0) > 0 ? `${figures.stopped_early} stopped early` : T.noneStoppedEarly}
            >
              {vs(countAgainstUsual(figures.blocks_completed ?? 0, usual?.blocks_completed ?? 0))}
            </Tile>
            <Tile
              label={T.interruptions}
              value={String(figures.interruptions ?? 0)}
              sub={(figures.interrupted_seconds ?? 0) > 0 ? `${formatDuration(figures.interrupted_seconds!)} lost` : T.noTimeLost}
            >
              {vs(countAgainstUsual(figures.interruptions ?? 0, usual?.interruptions ?? 0))}
            </Tile>
            <Tile label={T.breaks} value={(figures.break_seconds ?? 0) > 0 ? formatDuration(figures.break_seconds!) : T.none}>
              {vs(timeAgainstUsual(figures.break_seconds ?? 0, usual?.break_seconds ?? 0))}
            </Tile>
            {(billed > 0 || money.billed) && (
              <Tile
                label={T.billed}
                value={read.isPending ? T.addingUp : (money.billed ?? formatDuration(billed))}
                sub={money.billed ? `${formatDuration(billed)} of time` : undefined}
              />
            )}
            {(read.isPending || money.unbilled) && <Tile label={T.toBill} value={read.isPending ? T.addingUp : money.unbilled!} sub={T.notInvoiced} />}
            {(figures.private_seconds ?? 0) > 0 && <Tile label={T.private} value={formatDuration(figures.private_seconds!)} />}
          </div>
        )}
        {boards.length > 1 && (
          <ul className="flex flex-wrap gap-x-4 gap-y-1 text-[12px] text-fg-2">
            {boards.slice(0, 4).map((b) => (
              <li key={b.name}>
                <span className="text-fg">{b.name}</span> {formatDuration(b.seconds)}
              </li>
            ))}
          </ul>
        )}
        {read.isPending ? (
          <p className="text-[12.5px] text-fg-3">{T.readingDay}</p>
        ) : read.isError ? (
          <ErrorText error={read.error} retry={() => void read.refetch()} />
        ) : listed.length === 0 ? (
          <p className="text-[12.5px] text-fg-3">{T.nothingThatDay}</p>
        ) : (
          <ul className="flex flex-col divide-y divide-[var(--vt-border)]" data-testid="day-sessions">
            {listed.map((s) => {
              const from = zonedParts(s.started_at, tz)?.time ?? "";
              const to = s.ended_at ? (zonedParts(s.ended_at, tz)?.time ?? "") : "";
              const open =
                !s.private && s.task_id && s.board_id && s.connection_id !== null
                  ? () => showTask({ connection_id: s.connection_id!, board_id: s.board_id!, task_id: s.task_id!, title: s.task_title ?? "" })
                  : undefined;
              return (
                <li key={s.id}>
                  <button
                    type="button"
                    disabled={!open}
                    onClick={open}
                    className="flex w-full items-baseline justify-between gap-3 py-1.5 text-left text-[12.5px] disabled:cursor-default"
                  >
                    <span className="min-w-0">
                      <span className="block truncate text-fg">{s.private ? T.private : (s.task_title ?? "")}</span>
                      <span className="text-[11.5px] text-fg-3">
                        {from} to {to}
                        {!s.private && s.board_name ? ` · ${s.board_name}` : ""}
                      </span>
                    </span>
                    <span className="shrink-0 tabular-nums text-fg-2">
                      {formatDuration(workedSeconds(s))}
                      {s.status === "billed" ? " · billed" : ""}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </Section>
  );
}

function Tile({ label, value, sub, children }: { label: string; value: string; sub?: string; children?: React.ReactNode }) {
  return (
    <div className="rounded-xl bg-raised px-3 py-2">
      <p className="text-[11px] text-fg-3">{label}</p>
      <p className="text-[15px] font-semibold tabular-nums text-fg">{value}</p>
      {sub && <p className="text-[11.5px] text-fg-2">{sub}</p>}
      {children}
    </div>
  );
}
