// Handing the bar back to its own screens for a while, until the timer stops, or until turned on.
import { handBackTexts } from "../texts.ts";

export type BarPause = { until: number } | { untilStop: true } | { held: true };

/**
 * A stored pause read back: anything not of the three shapes counts as none, so a damaged record
 * cannot hand the bar back for ever.
 */
export function readBarPause(value: unknown): BarPause | null {
  if (value === null || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (typeof v.until === "number" && Number.isFinite(v.until)) return { until: v.until };
  if (v.untilStop === true) return { untilStop: true };
  if (v.held === true) return { held: true };
  return null;
}

export function barHandedBack(pause: unknown, now: number): boolean {
  const p = readBarPause(pause);
  if (p === null) return false;
  return "until" in p ? p.until > now : true;
}

/** Minutes left of a timed hand-back, rounded up, at least 1. */
export function handBackMinutesLeft(until: number, now: number): number {
  return Math.max(1, Math.ceil((until - now) / 60_000));
}

export function handBackStatus(pause: unknown, now: number): string | null {
  const p = readBarPause(pause);
  if (p === null || !barHandedBack(p, now)) return null;
  if ("until" in p) return handBackTexts.offFor(handBackMinutesLeft(p.until, now));
  return "untilStop" in p ? handBackTexts.offUntilStop : handBackTexts.off;
}

const onCommand = /^(?:busy )?bar on$/;
const offCommand =
  /^(?:busy )?bar off(?:\s+(?:(?:for\s+)?(a|an|\d+(?:\.\d+)?)\s*(hours|hour|h|minutes|minute|mins|min|m)|(until (?:the )?(?:timer )?stops?|until stop)))?$/;

/** A "bar on" / "bar off …" command of the quick box, or null when the text is not one. */
export function parseBarCommand(text: string, now: number): { pause: BarPause | null; label: string } | null {
  const t = text.trim().toLowerCase();
  if (onCommand.test(t)) return { pause: null, label: handBackTexts.showAgain };
  const m = offCommand.exec(t);
  if (m === null) return null;
  if (m[3] !== undefined) return { pause: { untilStop: true }, label: handBackTexts.untilStop };
  if (m[1] === undefined) return { pause: { held: true }, label: handBackTexts.held };
  const n = m[1] === "a" || m[1] === "an" ? 1 : Number(m[1]);
  const minutes = Math.round(m[2].startsWith("h") ? n * 60 : n);
  if (minutes === 0) return null;
  const hours = minutes / 60;
  const span = minutes >= 60 && Number.isInteger(hours) ? `${hours} hour${hours === 1 ? "" : "s"}` : `${minutes} min`;
  return { pause: { until: now + minutes * 60_000 }, label: handBackTexts.forPrefix + span };
}
