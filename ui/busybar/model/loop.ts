// When the drawing loop looks at the screen again: at the screen's next change of its own (a phase
// end or the clock's hour rule), a little after it, and at least every 10 s.

/** The longest the loop goes without looking at the screen again. */
export const LOOK_AGAIN_MS = 10_000;
/** The shortest wait between two steps. */
export const MIN_STEP_MS = 250;
/** How long after a change of the clock the loop looks again, so that the change has happened. */
export const AFTER_CHANGE_MS = 500;

/** When to look again, from the screen's next change. */
export function nextStepDelay(nextChangeAt: number | null, now: number): number {
  if (nextChangeAt === null) return LOOK_AGAIN_MS;
  return Math.max(MIN_STEP_MS, Math.min(nextChangeAt - now + AFTER_CHANGE_MS, LOOK_AGAIN_MS));
}
