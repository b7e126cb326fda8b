// What the sidebar's timer pill says, by the folded phase of the running session.
import { formatClock, sessionStateAt } from "../../sessions/model/index.ts";
import type { Break, Session } from "../../core/hub/records.ts";

export type PillTone = "break" | "coral" | "amber" | "flow" | "focus";
export type PillView = { text: string; tone: PillTone; progress: number; longPause: boolean; title: string | null };

export const longPauseMs = 5 * 60_000;
const clamp = (n: number) => (Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0);

export function pillView(session: Session | null, standalone: Break | null, now: number): PillView | null {
  if (!session) {
    if (!standalone || standalone.until <= now) return null;
    const remaining = standalone.until - now;
    return {
      text: `☕ ${formatClock(remaining)}`,
      tone: "break",
      progress: clamp(remaining / (standalone.minutes * 60_000)),
      longPause: false,
      title: "Break",
    };
  }
  const state = sessionStateAt(session as Parameters<typeof sessionStateAt>[0], now);
  const allotted = state.mode === "allotted";
  switch (state.phase) {
    case "break":
    case "break_over": {
      const remaining = state.breakEndsAt !== null ? state.breakEndsAt - now : 0;
      const over = state.phase === "break_over" || remaining <= 0;
      return {
        text: over ? "Break over" : `☕ ${formatClock(remaining)}`,
        tone: "break",
        progress: over ? 0 : clamp(remaining / (state.breakMs || 1)),
        longPause: false,
        title: null,
      };
    }
    case "paused": {
      const since = state.current?.start_at ?? now;
      return {
        text: `Paused ${formatClock(now - since)}`,
        tone: "coral",
        progress: clamp(state.progress),
        longPause: now - since >= longPauseMs,
        title: null,
      };
    }
    case "overtime": {
      const overtime = state.rhythm ? state.blockOvertimeMs : state.overtimeMs;
      return {
        text: `+${formatClock(overtime)}${allotted ? " over" : ""}`,
        tone: allotted ? "amber" : "flow",
        progress: 1,
        longPause: false,
        title: null,
      };
    }
    case "bell":
      return { text: "Block complete", tone: "focus", progress: 1, longPause: false, title: null };
    default:
      return {
        text: state.mode === "open" ? `↑ ${formatClock(state.activeMs)}` : formatClock(state.remainingMs),
        tone: "focus",
        progress: clamp(state.progress),
        longPause: false,
        title: null,
      };
  }
}

/** The ring's dash length: progress of a 56.5 circumference, at least 0.01. */
export const ringDash = (progress: number) => Math.max(0.01, clamp(progress) * 56.5);
