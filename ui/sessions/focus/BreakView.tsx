// The standalone break between sessions: its countdown ring, the next block's task, and ending it.
import { Button } from "../../core/kit/index.ts";
import { skipStandaloneBreak } from "../breaks.ts";
import { minuteMs, SessionFold } from "../model/fold.ts";
import { formatClock } from "../model/format.ts";
import type { Break } from "../model/types.ts";
import { startTimer } from "../start.ts";
import { faceGrainMs, useFrameNow } from "../ticking.ts";
import { applyStartChoice, TimerPicker } from "../start/index.ts";
import { clockTime, ringCaptionStyle, ringFontSize } from "./model/rules.ts";
import { withStartOptions } from "./picks.ts";
import { ringInstant, ringStepMs } from "./model/ring.ts";
import { RingBox } from "./RingBox.tsx";
import { TimerRing } from "./TimerRing.tsx";
import { focusTexts as T } from "./texts.ts";

const emptyState = SessionFold([], 0, 0);

export function BreakView({ pause, compact = false }: { pause: Break; compact?: boolean }) {
  const now = useFrameNow(true, faceGrainMs);
  const left = Math.max(0, pause.until - now);
  const over = left <= 0;
  const total = Math.max(1, pause.minutes) * minuteMs;
  const hasTask = !!(pause.task_id && pause.board_id && pause.connection_id);
  const ref = {
    connection_id: pause.connection_id as string,
    board_id: pause.board_id as string,
    board_name: pause.board_name,
    task_id: pause.task_id as string,
    task_title: pause.task_title,
  };
  const next = async () => {
    if (hasTask) await startTimer(withStartOptions(ref));
  };
  return (
    <div className="flex h-full w-full flex-col items-center gap-3 overflow-y-auto px-4 py-6" data-testid="break-view">
      <p className="text-[12px] tracking-[0.08em] text-fg-3 uppercase">{T.breakTitle(pause.minutes)}</p>
      <h2 className="text-[18px] font-semibold text-fg">{over ? T.breaksOver : T.stepAwayFromScreen}</h2>
      <RingBox largest={compact ? 200 : 280}>
        {(size) => (
          <TimerRing state={emptyState} breakFraction={over ? 0 : Math.max(0, pause.until - ringInstant(now, ringStepMs(total))) / total} now={now} size={size}>
            <span className="tnum font-semibold" style={{ fontSize: ringFontSize(58, size, compact ? 200 : 280), color: over ? "var(--vt-text-3)" : "var(--vt-break)" }}>
              {formatClock(left)}
            </span>
            <span className="text-fg-3" style={ringCaptionStyle(size)}>
              {over ? T.readyWhenYouAre : T.until(clockTime(pause.until), pause.minutes)}
            </span>
          </TimerRing>
        )}
      </RingBox>
      {hasTask && (
        <div className="flex items-center gap-2">
          <Button variant="primary" onClick={() => void next()}>
            {T.nextBlockOn(pause.task_title)}
          </Button>
          <TimerPicker onStart={(choice) => void startTimer({ ...ref, ...applyStartChoice(ref, choice) })} />
        </div>
      )}
      {over ? (
        <Button variant="ghost" onClick={() => void skipStandaloneBreak()}>
          {hasTask ? T.pickAnother : T.backToIt}
        </Button>
      ) : (
        <Button variant="ghost" onClick={() => void skipStandaloneBreak()}>
          {T.skipBreak}
        </Button>
      )}
    </div>
  );
}
