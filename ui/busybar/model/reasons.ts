// The dial while paused: turning it walks "no reason" and then the user's interruption reasons.
import { outcomeTexts } from "../texts.ts";
import { barHandedBack } from "./handback.ts";

/**
 * The reason after turning the dial `step` notches from `current`: the list is no reason followed by
 * the user's reasons, and it wraps both ways (one turn back from no reason gives the last reason).
 * A current reason not in the list counts as no reason.
 */
export function turnReason(reasons: readonly string[], current: string | null, step: number): string | null {
  const list: (string | null)[] = [null, ...reasons];
  const found = current === null ? 0 : list.indexOf(current);
  const index = found < 0 ? 0 : found;
  const n = list.length;
  const next = (((index + Math.trunc(step)) % n) + n) % n;
  return list[next];
}

/** What a bar press comes to, before anything is done about it. */
export function barOutcome(pause: unknown, session: unknown, now: number): string {
  if (barHandedBack(pause, now)) return outcomeTexts.handedBack;
  return session ? outcomeTexts.handled : outcomeTexts.noTimer;
}
