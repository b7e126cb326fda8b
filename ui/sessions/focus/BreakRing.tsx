// A standalone break's countdown ring, on the Focus screen and in the mini timer: the clock renders at
// its second edges and the break arc when it has moved a pixel at the size it is drawn, no more.
import { useCallback } from "react";
import { minuteMs, SessionFold } from "../model/fold.ts";
import { clockShape, formatClock } from "../model/format.ts";
import { FaceText } from "../FaceText.tsx";
import { useFaceTimes } from "../ticking.ts";
import { ringInstant, ringStepMs } from "./model/ring.ts";
import { clockBoxStyle, ringCaptionStyle, ringFontSize } from "./model/rules.ts";
import { TimerRing } from "./TimerRing.tsx";

const emptyState = SessionFold([], 0, 0);

/** What the break's ring shows at `t`: the time left and whether the break is over. */
export function breakLeft(until: number, t: number): { left: number; over: boolean } {
  const left = Math.max(0, until - t);
  return { left, over: left <= 0 };
}

export function BreakRing({
  until,
  minutes,
  size,
  largest,
  caption,
}: {
  until: number;
  minutes: number;
  size: number;
  largest: number;
  /** The caption under the clock, while the break runs and once it is over. */
  caption: { running: string; over: string };
}) {
  const total = Math.max(1, minutes) * minuteMs;
  const step = ringStepMs(total, size);
  const { now, drawnAt } = useFaceTimes(
    (t) => {
      const { left, over } = breakLeft(until, t);
      return `${clockShape(formatClock(left))}|${over}`;
    },
    (t) => (breakLeft(until, t).over ? null : ringInstant(t, step) + step),
  );
  const { left, over } = breakLeft(until, now);
  const drawnLeft = Math.max(0, until - ringInstant(drawnAt, step));
  const clockSize = ringFontSize(58, size, largest);
  const clock = clockShape(formatClock(left));
  // The digits turn by themselves; the face renders as the clock's length or the break's end changes.
  const clockAt = useCallback((t: number) => formatClock(breakLeft(until, t).left), [until]);
  return (
    <TimerRing state={emptyState} breakFraction={over ? 0 : drawnLeft / total} now={ringInstant(drawnAt, step)} size={size}>
      <FaceText
        className="tnum font-semibold"
        data-testid="ring-clock"
        style={{ ...clockBoxStyle(clock, clockSize), color: over ? "var(--vt-text-3)" : "var(--vt-break)" }}
        textAt={clockAt}
        lead
      />
      <span className="text-fg-3" style={ringCaptionStyle(size)} data-testid="ring-caption">
        {over ? caption.over : caption.running}
      </span>
    </TimerRing>
  );
}
