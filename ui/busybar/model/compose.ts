// What the bar's screen shows for a running session or a standalone break, at one instant.
import { hourMs, sessionStateAt, type Break, type Session } from "../../sessions/model/index.ts";
import { barTexts } from "../texts.ts";
import {
  backElements,
  barColours,
  barWidth,
  bitmapElement,
  countdownElement,
  freshIconRows,
  queueIconRows,
  textElement,
  xpmIcon,
  type BarElement,
  type BarScreen,
  type ClockDirection,
} from "./elements.ts";
import { barMinutes, barText } from "./text.ts";

/** The parts of the bar settings the composer reads. */
export interface BarDrawSettings {
  back: boolean;
}

/** How many tasks wait in the queue being worked (this one included), in the queue's colour. */
export interface QueueBadge {
  count: number;
  colour: string;
  fresh?: number;
}

export type BarSession = Pick<Session, "events" | "work_minutes" | "mode" | "rhythm" | "kind" | "task_title" | "board_name">;

interface Clock {
  at: number;
  direction: ClockDirection;
}

interface PhaseLook {
  label: string;
  colour: string;
  clock: Clock;
  end: number | null;
}

function phaseLook(session: BarSession, now: number, labelOverride: string | undefined): PhaseLook | null {
  const s = sessionStateAt(session, now);
  const down = (at: number): PhaseLook["clock"] => ({ at, direction: "time_left" });
  const up = (at: number): PhaseLook["clock"] => ({ at, direction: "time_since" });
  switch (s.phase) {
    case "focus": {
      if (s.mode === "open") {
        const label = session.kind === "travel" ? barTexts.travel : barTexts.working;
        return { label, colour: barColours.focus, clock: up(now - s.activeMs), end: null };
      }
      const end = now + s.remainingMs;
      const label =
        s.rhythm !== null ? barTexts.blockPrefix + s.block : s.mode === "allotted" ? barTexts.allottedPrefix + barMinutes(s.workMs) : barTexts.focus;
      return { label, colour: barColours.focus, clock: down(end), end };
    }
    case "paused":
      return {
        label: labelOverride || s.current?.reason || barTexts.interrupted,
        colour: barColours.paused,
        clock: up(s.current?.start_at ?? now),
        end: null,
      };
    case "bell":
      return { label: barTexts.blockDone, colour: barColours.focus, clock: up(s.bellAt ?? now), end: null };
    case "overtime":
      return {
        label: barTexts.overtimePrefix + barMinutes(s.workMs),
        colour: barColours.overtime,
        clock: up(now - s.overtimeMs),
        end: null,
      };
    case "break": {
      const end = s.breakEndsAt ?? now + s.breakMs;
      return { label: barTexts.break, colour: barColours.break, clock: down(end), end };
    }
    case "break_over":
      return { label: barTexts.breakOver, colour: barColours.break, clock: up(s.breakEndsAt ?? now), end: null };
    default:
      return null;
  }
}

/** Whether the clock shows hours now, and when that will change by itself. */
function hourRule(clock: Clock, now: number): { hours: boolean; changeAt: number | null } {
  const t = Math.round(clock.at / 1000) * 1000;
  const distance = clock.direction === "time_left" ? t - now : now - t;
  const hours = distance >= hourMs;
  if (clock.direction === "time_left") return { hours, changeAt: hours ? t - hourMs : null };
  return { hours, changeAt: hours ? null : t + hourMs };
}

function earlier(a: number | null, b: number | null): number | null {
  if (a === null) return b;
  if (b === null) return a;
  return Math.min(a, b);
}

function digits(n: number): number {
  return String(n).length;
}

/** Width of a text in the tiny font: four pixels a character, less the last gap. */
function tinyWidth(text: string): number {
  return 4 * barText(text).length - 1;
}

function rightLabel(label: string, colour: string): BarElement {
  return textElement("label", label, "tiny", colour, barWidth, 1, undefined, false, "top_right");
}

function badgeElements(badge: QueueBadge, hours: boolean, label: string, colour: string): BarElement[] {
  const x0 = hours ? 31 : 21;
  const k = x0 + 7 + 5 * digits(badge.count) + 2;
  const out: BarElement[] = [
    bitmapElement("queue-icon", xpmIcon(badge.colour, queueIconRows), x0, 2),
    textElement("queue", String(badge.count), "small", badge.colour, x0 + 7, 0, undefined, false, "top_left"),
  ];
  let start = k;
  const fresh = badge.fresh ?? 0;
  if (fresh > 0) {
    out.push(
      bitmapElement("fresh-icon", xpmIcon(barColours.fresh, freshIconRows), k, 2),
      textElement("fresh", String(fresh), "small", barColours.fresh, k + 6, 0, undefined, false, "top_left"),
    );
    start = k + 6 + 5 * digits(fresh) + 2;
  }
  const room = barWidth - start;
  out.push(tinyWidth(label) <= room ? rightLabel(label, colour) : textElement("label", label, "tiny", colour, start, 1, room, true, "top_left"));
  return out;
}

/** The screen for a running session, or null when its phase shows nothing (stopped, idle, parked). */
export function composeTimerScreen(
  session: BarSession,
  now: number,
  settings: BarDrawSettings,
  labelOverride?: string,
  badge?: QueueBadge | null,
  titleOverride?: string,
): BarScreen | null {
  const look = phaseLook(session, now, labelOverride);
  if (look === null) return null;
  const { hours, changeAt } = hourRule(look.clock, now);
  const elements: BarElement[] = [
    countdownElement("clock", look.clock.at, look.clock.direction, look.colour),
    textElement("title", titleOverride ?? session.task_title, "small", barColours.title, 0, 16, barWidth, true, "bottom_left"),
  ];
  if (badge && badge.count > 0) elements.push(...badgeElements(badge, hours, look.label, look.colour));
  else elements.push(rightLabel(look.label, look.colour));
  if (settings.back) elements.push(...backElements(session.board_name, look.label));
  return { elements, nextChangeAt: earlier(look.end, changeAt) };
}

/** "Back at" and the break's end as a local time of day (hour numeric, two-digit minutes). */
export function backAtText(until: number, locale?: string): string {
  const time = new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit" }).format(new Date(until));
  return barTexts.backAtPrefix + time;
}

/** The screen for a standalone break: its clock, when the user is back, and the label. */
export function composeBreakScreen(pause: Pick<Break, "until">, now: number, settings: BarDrawSettings, locale?: string): BarScreen {
  const until = pause.until;
  const over = now >= until;
  const label = over ? barTexts.breakOver : barTexts.break;
  const colour = barColours.break;
  const nextChangeAt = over ? null : until - now >= hourMs ? until - hourMs : until;
  const title = backAtText(until, locale);
  const elements: BarElement[] = [
    countdownElement("clock", until, over ? "time_since" : "time_left", colour),
    textElement("title", title, "small", barColours.title, 0, 16, barWidth, true, "bottom_left"),
    rightLabel(label, colour),
  ];
  if (settings.back) elements.push(...backElements(title, label));
  return { elements, nextChangeAt };
}
