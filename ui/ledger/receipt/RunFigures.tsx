// The top of a run's receipt: how many tasks and when, and the run's figures (blocks, focus, flow
// overtime, interruptions and breaks left out).
import type { Session } from "../../core/hub/records.ts";
import type { SessionFold } from "../../sessions/model/index.ts";
import { receiptTexts as T } from "../texts.ts";
import { FigureRow, timeOfDay } from "./parts.tsx";

export function RunFigures({
  lines,
  folds,
  clock,
  billsMoney,
}: {
  lines: Session[];
  folds: Map<number, ReturnType<typeof SessionFold>>;
  clock: (seconds: number) => string;
  /** Some line bills money: breaks are then marked as not billed. */
  billsMoney: boolean;
}) {
  const starts = lines.map((l) => l.started_at);
  const ends = lines.map((l) => l.ended_at ?? l.started_at);
  const focus = lines.reduce((sum, l) => sum + (l.focus_seconds ?? 0), 0);
  const overtime = lines.reduce((sum, l) => sum + (l.overtime_seconds ?? 0), 0);
  const blocks = lines.reduce((sum, l) => sum + (folds.get(l.id)?.blocksCompleted ?? 0), 0);
  const allInterruptions = lines.flatMap((l) => folds.get(l.id)?.interruptions ?? []);
  const breakSeconds = Math.round(lines.reduce((sum, l) => sum + (folds.get(l.id)?.breakTakenMs ?? 0), 0) / 1000);
  return (
    <>
      <header className="flex flex-col gap-0.5">
        <h2 className="text-[11px] font-semibold tracking-[0.12em] text-fg-3 uppercase">{T.runTitle}</h2>
        <p className="text-[15px] font-medium text-fg">{T.tasksInRun(lines.length)}</p>
        {lines.length > 0 && (
          <p className="text-[12px] text-fg-3">
            {timeOfDay(Math.min(...starts))}–{timeOfDay(Math.max(...ends))}
          </p>
        )}
      </header>

      <section className="flex flex-col gap-1">
        <FigureRow label={T.blocksCompleted} value={blocks} />
        <FigureRow label={T.focus} value={clock(focus)} />
        <FigureRow label={T.flowOvertime} value={clock(overtime)} />
        {allInterruptions.length > 0 && (
          <FigureRow
            label={T.interruptions(allInterruptions.length)}
            tag={T.excluded}
            value={`−${clock(allInterruptions.reduce((sum, i) => sum + i.duration_seconds, 0))}`}
          />
        )}
        {breakSeconds >= 1 && <FigureRow label={T.breaks} tag={billsMoney ? T.notBilled : undefined} value={clock(breakSeconds)} />}
      </section>
    </>
  );
}
