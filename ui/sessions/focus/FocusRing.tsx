// The running session's ring: the clock, its caption and the ring. Nothing here runs every frame: the
// face renders when what it shows changes (the clock at its second edge, a caption as its text turns)
// and the ring when it has moved a pixel at the size it is drawn; one timer aims at whichever comes
// first. The clock sits in a box of its own of a fixed size, so its second repaints only its digits.
import { motion, useReducedMotion } from "framer-motion";
import { memo } from "react";
import { currentSettings } from "../../core/cache/helpers.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { sessionStateAt } from "../model/fold.ts";
import { useFaceTime, useTodayBellCount } from "../ticking.ts";
import { ringInstant, ringMoves, ringPeriodMs, ringStepMs } from "./model/ring.ts";
import { clockBoxStyle, ringCaptionStyle, ringFaceText, ringFontSize, ringView, type RingTone } from "./model/rules.ts";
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
  const now = useFaceTime(
    (t) => ringFaceText(at(t).view),
    (t) => {
      const { state, step } = at(t);
      return ringMoves(state) ? ringInstant(t, step) + step : null;
    },
  );
  const { state, view, step } = at(now);
  // The ring as it was at its last step; from a change of phase on (the bell, a break) as it is now.
  const stepAt = ringInstant(now, step);
  const stepState = stepAt === now ? state : sessionStateAt(session, stepAt);
  const drawnAt = stepState.phase === state.phase ? stepAt : now;
  const drawnState = drawnAt === stepAt ? stepState : state;
  const drawnBreak = drawnAt === now ? view.breakFraction : ringView(drawnState, context, drawnAt).breakFraction;
  const largest = compact ? 200 : 280;
  const clockSize = ringFontSize(compact ? (view.small ? 36 : 46) : view.small ? 44 : 58, size, largest);
  return (
    <TimerRing state={drawnState} breakFraction={drawnBreak} now={drawnAt} size={size}>
      <motion.span
        className="tnum font-semibold tracking-tight"
        data-testid="ring-clock"
        style={{ ...clockBoxStyle(view.clock, clockSize), color: toneColour[view.tone], opacity: view.longPause ? 0.7 : 1 }}
        animate={view.pulse && !reduced ? { scale: [1, 1.04, 1] } : { scale: 1 }}
        transition={view.pulse && !reduced ? { duration: 1.8, repeat: Infinity, ease: "easeInOut" } : { duration: 0 }}
      >
        {view.clock}
      </motion.span>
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
