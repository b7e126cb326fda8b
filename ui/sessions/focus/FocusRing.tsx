// The running session's ring, rendered every animation frame: the clock, its caption and the ring. The
// ring itself is drawn at its own pace (a step of well under a pixel), so the page repaints the
// glowing arc only when it has visibly moved.
import { motion, useReducedMotion } from "framer-motion";
import { currentSettings } from "../../core/cache/helpers.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { Session } from "../model/types.ts";
import { sessionStateAt } from "../model/fold.ts";
import { faceGrainMs, useFrameNow, useTodayBellCount } from "../ticking.ts";
import { ringInstant, ringStepMs } from "./model/ring.ts";
import { ringCaptionStyle, ringFontSize, ringView, type RingTone } from "./model/rules.ts";
import { TimerRing } from "./TimerRing.tsx";

const toneColour: Record<RingTone, string> = {
  focus: "var(--vt-text)",
  coral: "var(--vt-coral)",
  amber: "var(--vt-amber)",
  flow: "var(--vt-flow)",
  break: "var(--vt-break)",
  muted: "var(--vt-text-3)",
};

export function FocusRing({ session, size = 280, compact = false }: { session: Session; size?: number; compact?: boolean }) {
  const now = useFrameNow(true, faceGrainMs);
  const settings = useSettings() ?? currentSettings();
  const withoutRhythm = session.mode === "pomodoro" && !session.rhythm;
  const bells = useTodayBellCount(withoutRhythm);
  const reduced = useReducedMotion();
  const state = sessionStateAt(session, now);
  const view = ringView(state, { session, settings, todayBells: bells }, now);
  // The ring goes round once a block (an hour for open timers) or once a break.
  const inBreak = view.breakFraction > 0;
  const period = inBreak ? state.breakMs : session.mode === "open" ? 3_600_000 : state.workMs;
  const drawnAt = ringInstant(now, ringStepMs(period));
  const drawnState = drawnAt === now ? state : sessionStateAt(session, drawnAt);
  const drawnBreak = !inBreak || drawnAt === now ? view.breakFraction : ringView(drawnState, { session, settings, todayBells: bells }, drawnAt).breakFraction;
  const largest = compact ? 200 : 280;
  const clockSize = ringFontSize(compact ? (view.small ? 36 : 46) : view.small ? 44 : 58, size, largest);
  return (
    <TimerRing state={drawnState} breakFraction={drawnBreak} now={drawnAt} size={size}>
      <motion.span
        className="tnum font-semibold tracking-tight"
        data-testid="ring-clock"
        style={{ fontSize: clockSize, color: toneColour[view.tone], opacity: view.longPause ? 0.7 : 1 }}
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
}
