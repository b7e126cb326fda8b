// The receipt of a pomodoro run: one line per task, each billed, kept, converted or discarded on
// its own or all together. Its parts: the figures (./RunFigures.tsx), a line (./RunLine.tsx) and what
// it does (./useRunActions.ts).
import { useState } from "react";
import type { Session } from "../../core/hub/records.ts";
import { Button, classNames } from "../../core/kit/index.ts";
import { SessionFold, formatClock } from "../../sessions/model/index.ts";
import { receiptTexts as T } from "../texts.ts";
import { runInfo, runTotal, type LeaveKind } from "./model.ts";
import { FigureRow, InfoBox, boardOf, settingsNow } from "./parts.tsx";
import { RunFigures } from "./RunFigures.tsx";
import { RunLine } from "./RunLine.tsx";
import { useRunActions } from "./useRunActions.ts";

export type RunReceiptProps = {
  lines: Session[];
  pending: boolean;
  compact?: boolean;
  leave: (kind: LeaveKind) => void;
  changed: (session: Session) => void;
  now?: number;
};

/** Lines shown before "Show all". */
export const linesShownAtFirst = 6;

export function RunReceipt({ lines, pending, compact = false, leave, changed, now }: RunReceiptProps) {
  const { notes, setNotes, minutes, setMinutes, outcomes, errors, action, converting, local, groups, finish, convert, discardAll, discardOne } = useRunActions({
    lines,
    leave,
    changed,
  });
  const [showAll, setShowAll] = useState(false);

  const settings = settingsNow();
  const { visible, open, money, allTimeOnly, billable } = groups;
  const at = (s: Session) => s.ended_at ?? now ?? Date.now();
  const folds = new Map(lines.map((s) => [s.id, SessionFold(s.events, s.work_minutes, at(s), s.mode, s.rhythm)]));
  const busy = action !== null;
  const locked = pending || busy || converting !== null;
  const clock = (seconds: number) => formatClock(seconds * 1000);
  const noteOf = (l: Session) => notes[l.id] ?? l.description ?? l.task_title ?? "";

  const shown = showAll ? visible : visible.slice(0, linesShownAtFirst);
  const hidden = visible.length - shown.length;

  return (
    <div className="flex flex-col gap-3" data-testid="run-receipt">
      <RunFigures lines={lines} folds={folds} clock={clock} billsMoney={money.length > 0} />

      <div className="flex items-center justify-between text-[12px] text-fg-2">
        <span>
          {T.onePerTask}
          {money.length > 0 && (settings.rounding_minutes > 0 ? T.eachRounded(settings.rounding_minutes) : T.eachExact)}
        </span>
        {visible.length > linesShownAtFirst && (
          <button type="button" className="text-focus hover:underline" onClick={() => setShowAll((v) => !v)}>
            {showAll ? T.showFewer : T.showAll(visible.length)}
          </button>
        )}
      </div>

      <ul className="flex flex-col gap-2">
        {shown.map((line) => (
          <RunLine
            key={line.id}
            line={line}
            outcomes={outcomes}
            minutes={minutes}
            setMinutes={setMinutes}
            note={noteOf(line)}
            setNotes={setNotes}
            error={errors[line.id]}
            locked={locked}
            settings={settings}
            clock={clock}
            now={now}
            convert={convert}
            discardOne={discardOne}
            changed={changed}
          />
        ))}
      </ul>
      {hidden > 0 && (
        <button type="button" className="self-start text-[12px] text-fg-3 hover:underline" onClick={() => setShowAll(true)}>
          {T.moreLines(hidden)}
        </button>
      )}

      {money.length > 0 && <FigureRow label={T.total} className="text-[14px]" value={<span data-testid="run-total">{runTotal(lines, local)}</span>} />}

      <InfoBox>{runInfo(lines, local, pending, boardOf)}</InfoBox>

      <div className={classNames("flex gap-2", compact ? "flex-col" : "flex-row flex-wrap")}>
        {allTimeOnly ? (
          <Button variant="primary" disabled={locked} loading={action === "keep"} onClick={() => void finish(false)}>
            {T.done}
          </Button>
        ) : (
          <>
            <Button variant="primary" disabled={pending || billable.length === 0 || locked} loading={action === "bill"} onClick={() => void finish(true)}>
              {T.sendToBilling}
            </Button>
            <Button variant="secondary" disabled={locked} loading={action === "keep"} onClick={() => void finish(false)}>
              {T.keepForLater}
            </Button>
          </>
        )}
      </div>
      {open.length > 0 && (
        <Button variant="danger" size="sm" className="self-start" disabled={locked} onClick={discardAll}>
          {open.length === 1 ? T.discard : T.discardAll(open.length)}
        </Button>
      )}
    </div>
  );
}
