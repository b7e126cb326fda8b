// The standalone break between sessions: its countdown ring, the next block's task, and ending it.
import { Button } from "../../core/kit/index.ts";
import { skipStandaloneBreak } from "../breaks.ts";
import type { Break } from "../../core/hub/sessionTypes.ts";
import { startTimer } from "../start.ts";
import { useFaceTime } from "../ticking.ts";
import { applyStartChoice, TimerPicker, withStartOptions } from "../start/index.ts";
import { BreakRing, breakLeft } from "./BreakRing.tsx";
import { clockTime } from "./model/rules.ts";
import { RingBox } from "./RingBox.tsx";
import { focusTexts as T } from "./texts.ts";

export function BreakView({ pause, compact = false }: { pause: Break; compact?: boolean }) {
  // The view itself changes only as the break ends; the ring keeps its own time.
  const now = useFaceTime((t) => String(breakLeft(pause.until, t).over));
  const { over } = breakLeft(pause.until, now);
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
          <BreakRing
            until={pause.until}
            minutes={pause.minutes}
            size={size}
            largest={compact ? 200 : 280}
            caption={{ running: T.until(clockTime(pause.until), pause.minutes), over: T.readyWhenYouAre }}
          />
        )}
      </RingBox>
      {hasTask && (
        <div className="flex items-center gap-2">
          <Button variant="primary" onClick={() => void next()}>
            {T.nextBlockOn(pause.task_title)}
          </Button>
          <TimerPicker onStart={(choice) => void startTimer(applyStartChoice(ref, choice))} />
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
