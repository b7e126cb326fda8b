// The top of a session's receipt: the task, its board and times, the timer it ran with, and the
// figures of what was worked, with breaks and interruptions left out.
import { Hourglass, Infinity as InfinityIcon } from "lucide-react";
import type { Session } from "../../core/hub/records.ts";
import { Chip, Spinner } from "../../core/kit/index.ts";
import { workedSeconds } from "../../core/model/worked.ts";
import type { SessionFold } from "../../sessions/model/index.ts";
import { receiptTexts as T } from "../texts.ts";
import { FigureRow, timeOfDay } from "./parts.tsx";

const modeLabels: Record<string, string> = { open: "Open", allotted: "Allotted", pomodoro: "Pomodoro" };

export function SessionHeader({ session, pending, at }: { session: Session; pending: boolean; at: number }) {
  return (
    <header className="flex flex-col gap-0.5">
      <div className="flex items-center gap-2">
        <h2 className="text-[11px] font-semibold tracking-[0.12em] text-fg-3 uppercase">{T.receipt}</h2>
        {pending && <Spinner size={12} />}
      </div>
      <p className="text-[15px] font-medium text-fg">{session.task_title}</p>
      <p className="text-[12px] text-fg-3">
        {session.board_name} · {timeOfDay(session.started_at)}–{timeOfDay(session.ended_at ?? at)}
      </p>
      {session.mode !== "pomodoro" && (
        <Chip className="self-start" active>
          {session.mode === "open" ? <InfinityIcon size={12} aria-hidden /> : <Hourglass size={12} aria-hidden />}
          {T.modeTimer(modeLabels[session.mode] ?? session.mode)}
        </Chip>
      )}
    </header>
  );
}

export function SessionFigures({
  session,
  fold,
  clock,
  timeOnly,
}: {
  session: Session;
  fold: ReturnType<typeof SessionFold>;
  clock: (seconds: number) => string;
  timeOnly: boolean;
}) {
  const focus = session.focus_seconds ?? 0;
  const overtime = session.overtime_seconds ?? 0;
  const worked = workedSeconds(session);
  const allotment = session.mode === "allotted" ? session.work_minutes * 60 : 0;
  const breakSeconds = Math.round(fold.breakTakenMs / 1000);
  const interruptions = fold.interruptions;
  return (
    <section className="flex flex-col gap-1">
      {session.mode === "allotted" ? (
        <>
          <FigureRow label={T.allotted} value={clock(allotment)} />
          <FigureRow label={T.actual} value={clock(worked)} />
          {overtime > 0 ? (
            <FigureRow label={T.overBy} value={`+${clock(overtime)}`} />
          ) : (
            <FigureRow label={T.underBy} value={clock(Math.max(0, allotment - worked))} />
          )}
        </>
      ) : (
        <>
          <FigureRow label={session.kind === "travel" ? T.travelRow : session.mode === "open" ? T.workedRow : T.focus} value={clock(focus)} />
          {overtime > 0 && <FigureRow label={T.flowOvertime} value={`+${clock(overtime)}`} />}
        </>
      )}
      {session.rhythm && (
        <>
          <FigureRow label={T.blocksCompleted} value={fold.blocksCompleted} />
          {breakSeconds >= 1 && <FigureRow label={T.breaks} tag={timeOnly ? undefined : T.notBilled} value={clock(breakSeconds)} />}
        </>
      )}
      {interruptions.map((i, n) => (
        <FigureRow key={`${i.start_at}-${n}`} label={i.reason || T.interruption} tag={T.excluded} value={`−${clock(i.duration_seconds)}`} />
      ))}
      {interruptions.length > 1 && (
        <FigureRow label={T.interruptionsInAll} value={`−${clock(interruptions.reduce((sum, i) => sum + i.duration_seconds, 0))}`} />
      )}
    </section>
  );
}
