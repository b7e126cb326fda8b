// The running session's ring: the clock, its caption and the ring. Nothing here runs every frame: the
// face renders when what it shows changes (the clock at its second edge, a caption as its text turns)
// and the ring when it has moved a pixel at the size it is drawn; one timer aims at whichever comes
// first. The clock sits in a box of its own of a fixed size, so its second repaints only its digits.
import { motion, useReducedMotion } from "framer-motion";
import { memo, useCallback, useMemo } from "react";
import { FaceText } from "../FaceText.tsx";
import { currentSettings } from "../../core/cache/reads.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { sessionStateAt } from "../model/fold.ts";
import { useFaceTimes, useTodayBellCount } from "../ticking.ts";
import { ringInstant, ringMoves, ringPeriodMs, ringStepMs } from "./model/ring.ts";
import { clockBoxStyle, ringCaptionStyle, ringFaceText, ringFontSize, ringShape, ringView, type RingTone } from "./model/rules.ts";
import { TimerRing } from "./TimerRing.tsx";

export const toneColour: Record<RingTone, string> = {
  focus: "var(--vt-text)",
  coral: "var(--vt-coral)",
  amber: "var(--vt-amber)",
  flow: "var(--vt-flow)",
  break: "var(--vt-break)",
  muted: "var(--vt-text-3)",
};

export const FocusRing = memo(function FocusRing({ session, size = 280, compact = false }: { session: Session; size?: number; compact?: boolean }) {
  const settings = useSettings() ?? currentSettings();
  const withoutRhythm = session.mode === "pomodoro" && !session.rhythm;
  const bells = useTodayBellCount(withoutRhythm);
  const reduced = useReducedMotion();
  const context = { session, settings, todayBells: bells };
  const at = (t: number) => {
    const state = sessionStateAt(session, t);
    const view = ringView(state, context, t);
    // The ring goes round once a block (an hour for open timers) or once a break.
    const step = ringStepMs(ringPeriodMs(state, view.breakFraction > 0), size);
    return { state, view, step };
  };
  const { now, drawnAt: partsAt } = useFaceTimes(
    (t) => ringFaceText(ringShape(at(t).view)),
    (t) => {
      const { state, step } = at(t);
      return ringMoves(state) ? ringInstant(t, step) + step : null;
    },
  );
  const { state, view, step } = at(now);
  const clockAt = useCallback(
    (t: number) => ringView(sessionStateAt(session, t), { session, settings, todayBells: bells }, t).clock,
    [session, settings, bells],
  );
  // The ring as it was at its last step; from a change of phase on (the bell, a break) as it is now.
  const stepAt = ringInstant(partsAt, step);
  // Kept between the ring's steps, so a turn of the clock leaves the ring's drawing alone.
  const heldState = useMemo(() => sessionStateAt(session, stepAt), [session, stepAt]);
  const stepState = stepAt === now ? state : heldState;
  const drawnAt = stepState.phase === state.phase ? stepAt : now;
  const drawnState = drawnAt === stepAt ? stepState : state;
  const drawnBreak = drawnAt === now ? view.breakFraction : ringView(drawnState, context, drawnAt).breakFraction;
  const largest = compact ? 200 : 280;
  const clockSize = ringFontSize(compact ? (view.small ? 36 : 46) : view.small ? 44 : 58, size, largest);
  const clockClass = "tnum font-semibold tracking-tight";
  const clockStyle = { ...clockBoxStyle(view.clock, clockSize), color: toneColour[view.tone], opacity: view.longPause ? 0.7 : 1 };
  return (
    <TimerRing state={drawnState} breakFraction={drawnBreak} now={drawnAt} size={size}>
      {view.pulse && !reduced ? (
        <motion.span
          className={clockClass}
          data-testid="ring-clock"
          style={clockStyle}
          animate={{ scale: [1, 1.04, 1] }}
          transition={{ duration: 1.8, repeat: Infinity, ease: "easeInOut" }}
        >
          {view.clock}
        </motion.span>
      ) : (
        // The digits turn by themselves; a plain element, as an animated one asks for frames.
        <FaceText className={clockClass} data-testid="ring-clock" style={clockStyle} textAt={clockAt} lead />
      )}
      <span
        className={view.longPause ? "text-coral" : "text-fg-3"}
        style={ringCaptionStyle(size)}
        data-testid="ring-caption"
        data-long-pause={view.longPause || undefined}
      >
        {view.caption}
      </span>
      {view.lap && (
        <span className="text-fg-3" style={ringCaptionStyle(size)}>
          {view.lap}
        </span>
      )}
    </TimerRing>
  );
});
