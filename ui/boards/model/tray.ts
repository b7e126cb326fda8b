// The task tray's rules: which links of a description open, ticking a checklist box in a description, which list the tray walks and
// which it offers, a card's place in the sprint, the running task's controls, reading a typed date and
// refusing dates out of order. No React, no clock.
import type { Session, SprintCard } from "../../core/hub/records.ts";
import { macOr } from "../../core/platform.ts";
import type { TimerState } from "../../core/hub/sessionTypes.ts";
import { workedMs, workedSeconds } from "../../core/model/worked.ts";
import { trayTexts } from "../tray/texts.ts";
import { formatDay } from "../../core/cache/time.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { dayNumberOf, weekdayOf, zoneClock, zoneInstant, type CalendarDate, type Clock } from "../../core/model/dates.ts";
import type { CardRef } from "./types.ts";
import type { QueueWalk, TrayWalk } from "../../core/stores/uiStore.ts";

// ---- descriptions ------------------------------------------------------------------------------

/** Only web and mail links open; anything else (javascript:, data:, file:) is left dead. */
export function safeLink(href: string | undefined): string | null {
  if (!href) return null;
  return /^(https?:|mailto:)/i.test(href) ? href : null;
}

// ---- checklists --------------------------------------------------------------------------------

const checklistLine = /^(\s*(?:[-*+]|\d+[.)])\s+\[)([ xX])(\])/;

/**
 * The description with the box on `line` (1-based) ticked or cleared, or null when that line holds
 * no task-list box. Each box is found by its own line, so identical lines tick apart.
 */
export function tickChecklistLine(markdown: string, line: number, checked: boolean): string | null {
  const lines = markdown.split("\n");
  const at = line - 1;
  if (!Number.isInteger(at) || at < 0 || at >= lines.length) return null;
  const source = lines[at]!;
  const match = checklistLine.exec(source);
  if (!match) return null;
  lines[at] = `${match[1]}${checked ? "x" : " "}${match[3]}${source.slice(match[0].length)}`;
  return lines.join("\n");
}

// ---- walking -----------------------------------------------------------------------------------

export type WalkKind = TrayWalk["kind"];
export type { QueueWalk };
export type StoredWalk = TrayWalk | null;

const sameRef = (a: Pick<CardRef, "connection_id" | "board_id" | "task_id">, b: Pick<CardRef, "connection_id" | "board_id" | "task_id">) =>
  String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && String(a.task_id) === String(b.task_id);

/** A queue walk's cards; a walk handed over without its list has none. */
export const queueRefs = (queue: QueueWalk): CardRef[] => (Array.isArray(queue.refs) ? queue.refs : []);

/** The list the tray walks: the stored one where the card is in it, else the sprint, else the column. */
export function chooseWalk(stored: StoredWalk, card: CardRef, sprint: readonly SprintCard[], queue: QueueWalk | null): WalkKind {
  const inSprint = sprint.some((c) => sameRef(c, card));
  if (stored?.kind === "sprint" && inSprint) return "sprint";
  if (stored?.kind === "queue" && queue && queueRefs(queue).some((r) => sameRef(r, card))) return "queue";
  if (stored?.kind === "column") return "column";
  if (inSprint) return "sprint";
  return "column";
}

/** A card's place in a walked list: "<i> of <n>" and its neighbours (null past either end). */
export function walkPlace<T>(list: readonly T[], isCard: (item: T) => boolean): { index: number; total: number; previous: T | null; next: T | null } {
  const at = list.findIndex(isCard);
  return {
    index: at + 1,
    total: list.length,
    previous: at > 0 ? list[at - 1]! : null,
    next: at >= 0 && at < list.length - 1 ? list[at + 1]! : null,
  };
}

/** The sprint's neighbours skip finished cards. */
export function sprintWalkPlace(cards: readonly SprintCard[], card: CardRef) {
  const at = cards.findIndex((c) => sameRef(c, card));
  const previous = [...cards.slice(0, Math.max(0, at))].reverse().find((c) => c.state !== "done") ?? null;
  const next = at < 0 ? null : (cards.slice(at + 1).find((c) => c.state !== "done") ?? null);
  return { index: at + 1, total: cards.length, previous, next };
}

export type SprintState = "running" | "start" | "backToCurrent" | "backTo" | "skipTo" | "startPauses";

/** What the tray's main button does for a card, against the sprint and the running session's card. */
export function sprintCardState(card: CardRef, sprint: readonly SprintCard[], running: CardRef | null): SprintState {
  if (running && sameRef(running, card)) return "running";
  const on = sprint.find((c) => c.state === "on") ?? null;
  const onRuns = !!on && !!running && sameRef(on, running);
  const mine = sprint.find((c) => sameRef(c, card));
  if (!on) return "start";
  if (mine) {
    if (sameRef(on, card)) return "backToCurrent";
    if (mine.state === "waiting" || mine.state === "skipped") return onRuns ? "skipTo" : "backTo";
    return onRuns ? "startPauses" : "start";
  }
  return onRuns ? "startPauses" : "start";
}

// ---- the running task's controls ---------------------------------------------------------------

export type RunningTray =
  /** Working or paused: the main button, Stop, and the timer button with its clock. */
  | { live: true; main: "interruption" | "resume"; clock: string; clockTitle: string }
  /** Any other phase (a bell, a break, held): only "Running · go to timer". */
  | { live: false };

type TrayTimer = Pick<TimerState, "phase" | "mode" | "activeMs" | "remainingMs" | "overtimeMs" | "blockOvertimeMs" | "rhythm">;

/**
 * The tray's controls for the task whose timer runs: "Interruption" while working (focus or
 * overtime), "Resume" while paused; the timer button reads what is left of the block or allotment,
 * the time over, an open timer's active time, or "Paused".
 */
export function runningTray(state: TrayTimer, formatClock: (ms: number) => string): RunningTray {
  const unit = state.mode === "pomodoro" ? "block" : state.mode === "allotted" ? "allotment" : null;
  switch (state.phase) {
    case "focus": {
      if (unit === null) return { live: true, main: "interruption", clock: formatClock(state.activeMs), clockTitle: trayTexts.goToTimer };
      const left = formatClock(state.remainingMs);
      return { live: true, main: "interruption", clock: trayTexts.clockLeft(left), clockTitle: trayTexts.goToTimerLeft(left, unit) };
    }
    case "overtime":
      return {
        live: true,
        main: "interruption",
        clock: trayTexts.clockOver(formatClock(state.rhythm ? state.blockOvertimeMs : state.overtimeMs)),
        clockTitle: trayTexts.goToTimer,
      };
    case "paused":
      return { live: true, main: "resume", clock: trayTexts.paused, clockTitle: trayTexts.goToTimer };
    default:
      return { live: false };
  }
}

export interface WalkChoice {
  kind: WalkKind;
  /** The list's name as the menu shows it. */
  name: string;
}

/**
 * The lists a card can be walked in, in the menu's order: the sprint when the card is in it, the
 * queue the tray came from when the card is in it, and always the card's column.
 */
export function walkChoices(card: CardRef, sprint: readonly SprintCard[], queue: QueueWalk | null, columnName: string | null): WalkChoice[] {
  const out: WalkChoice[] = [];
  if (sprint.some((c) => sameRef(c, card))) out.push({ kind: "sprint", name: trayTexts.sprint });
  if (queue && queueRefs(queue).some((r) => sameRef(r, card))) out.push({ kind: "queue", name: queue.name });
  out.push({ kind: "column", name: columnName || trayTexts.column });
  return out;
}

// ---- dates -------------------------------------------------------------------------------------

const monthNames = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const weekdays = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const pad = (n: number) => String(n).padStart(2, "0");

const weekdayOfDate = (d: CalendarDate) => weekdays[weekdayOf(d)]!;

/** A date value as kept: the instant and whether it has a time of day. */
export interface DateValue {
  at: string;
  timed: boolean;
}

/** What a typed text reads as (from the task-entry syntax), read at a given time. */
export interface TypedReading {
  at: number;
  /** The text named a time of day. */
  hasTime: boolean;
  /** The text named a day. */
  hasDay: boolean;
}

export type ReadTyped = (text: string, at: number) => TypedReading | null;

export interface DateReading {
  value: DateValue;
  hint: string | null;
}

const reReadDays = 180;

/**
 * The value a typed date gives: read at `now` and, when `readFrom` lies later, at that time too (the
 * second reading wins unless it lands more than 180 days after the first). A time typed into a field
 * without times keeps the day only; a time alone keeps the current value's day; a day alone keeps
 * a timed value's time.
 */
export function readTypedDate(
  text: string,
  options: { read: ReadTyped; now: number; readFrom?: number | null; timed: boolean; current: DateValue | null; zone: string },
): DateReading | null {
  const { read, now, zone, current } = options;
  if (text.trim() === "") return null;
  let reading = read(text, now);
  if (options.readFrom != null && options.readFrom > now) {
    const later = read(text, options.readFrom);
    if (later && (!reading || later.at - reading.at <= reReadDays * 86_400_000)) reading = later;
  }
  if (!reading) return null;
  const at = zoneClock(reading.at, zone);
  const dayOnly = (date: CalendarDate) => new Date(zoneInstant(date, { h: 0, mi: 0 }, zone)).toISOString();
  if (!options.timed) {
    return { value: { at: dayOnly(at.date), timed: false }, hint: reading.hasTime ? "day only here, time left off" : null };
  }
  if (reading.hasTime && !reading.hasDay && current) {
    const day = zoneClock(Date.parse(current.at), zone).date;
    return {
      value: { at: new Date(zoneInstant(day, at.clock, zone)).toISOString(), timed: true },
      hint: `keeps ${weekdayOfDate(day)} ${day.d} ${monthNames[day.m - 1]}`,
    };
  }
  if (reading.hasDay && !reading.hasTime && current?.timed) {
    const clock: Clock = zoneClock(Date.parse(current.at), zone).clock;
    return { value: { at: new Date(zoneInstant(at.date, clock, zone)).toISOString(), timed: true }, hint: `keeps ${pad(clock.h)}:${pad(clock.mi)}` };
  }
  if (!reading.hasTime) return { value: { at: dayOnly(at.date), timed: false }, hint: null };
  return { value: { at: new Date(reading.at).toISOString(), timed: true }, hint: null };
}

/** The refusal of a start after the due date or a due date before the start, or null when in order. */
export function dateOrderProblem(which: "start" | "due", value: DateValue | null, other: DateValue | null, zone: string, now: number): string | null {
  if (!value || !other) return null;
  const a = Date.parse(value.at);
  const b = Date.parse(other.at);
  // Without times, days are compared; a timed value against a day compares with that day's start.
  const start = which === "start" ? a : b;
  const due = which === "start" ? b : a;
  const startDay = dayNumberOf(zoneClock(start, zone).date);
  const dueDay = dayNumberOf(zoneClock(due, zone).date);
  const bothTimed = value.timed && other.timed;
  const outOfOrder = bothTimed ? start > due : startDay > dueDay;
  if (!outOfOrder) return null;
  const shown = formatDay(other.at, other.timed, zone, now);
  return which === "start"
    ? `That is after the due date (${shown}). Give the start an earlier day or time, or change the due date first.`
    : `That is before the start (${shown}). Give the due date a later day or time, or change the start first.`;
}

/** Allotted minutes as typed: a whole number from 1 to 1440, empty for none, else refused (undefined). */
export function readAllotted(text: string): number | null | undefined {
  const t = text.trim();
  if (t === "") return null;
  if (!/^\d+$/.test(t)) return undefined;
  const n = Number(t);
  return n >= 1 && n <= 1440 ? n : undefined;
}

/** A new label checked against the board's limits; the refusal's sentence, or null. */
export function labelProblem(label: string, labels: readonly string[], limits: { maxLength: number; max: number }): string | null {
  const clean = label.trim();
  if (clean.length > limits.maxLength) return `${limits.maxLength} characters at most.`;
  if (labels.includes(clean)) return `“${clean}” is already on this task.`;
  if (labels.length >= limits.max) return `${limits.max} labels at most.`;
  return null;
}

// ---- the time logged on a task ------------------------------------------------------------------

/** A session as the task's time lists it. */
export interface TimeEntry {
  id: number;
  status: string;
  mode?: string;
  kind?: string | null;
  started_at: number;
  focus_seconds?: number;
  overtime_seconds?: number;
  interruptions?: unknown[];
  idle_seconds?: number;
  idle_decision?: "removed" | "kept" | null;
  billable_minutes?: number | null;
  amount?: number | string | null;
  billing?: { invoice_id?: string | null } | null;
  events?: Session["events"];
  work_minutes?: number;
  rhythm?: Session["rhythm"];
}

export interface TimeRow {
  /** The icon: the timer's mode, or travel. */
  icon: "pomodoro" | "open" | "allotted" | "travel";
  /** Worked so far, in ms (live for the running session). */
  workMs: number;
  interruptions: number;
  /** "Mac idle for <m> min of this entry" ("Computer idle" away from macOS), with what was decided. */
  idle: string | null;
  badge: string;
  /** Shown with the money of billed, unbilled or billable entries. */
  money: boolean;
  /** The running session's line: its time and where its block or allotment stands. */
  line: string | null;
}

export const timeRowTexts = {
  running: "Running",
  billed: "Billed",
  unbilled: "Unbilled",
  timeOnly: "Time only",
  inThisRun: "In this run",
  idle: (minutes: number) => `${macOr("Mac", "Computer")} idle for ${minutes} min of this entry`,
  idleRemoved: " (removed from the time)",
  idleKept: " (kept)",
  onThisCard: (time: string) => `${time} on this card · `,
  block: (n: number) => `block ${n}, `,
  left: (clock: string) => `${clock} left`,
  over: (clock: string) => `${clock} over`,
  done: "done",
  timesUp: "time’s up",
  onABreak: "on a break",
} as const;

const badgeOf = (entry: TimeEntry): string => {
  switch (entry.status) {
    case "running":
      return timeRowTexts.running;
    case "billed":
      return entry.billing?.invoice_id ? `${timeRowTexts.billed} #${entry.billing.invoice_id}` : timeRowTexts.billed;
    case "unbilled":
      return timeRowTexts.unbilled;
    case "tracked":
      return timeRowTexts.timeOnly;
    case "parked":
      return timeRowTexts.inThisRun;
    default:
      return entry.status;
  }
};

/**
 * One session of the task's time: its mode icon, time, interruptions, idle minutes, badge and, for
 * the running session (not an open timer, not parked, stopped or idle), where its block stands.
 */
export function timeRow(entry: TimeEntry, now: number, formatDuration: (seconds: number) => string, formatClock: (ms: number) => string): TimeRow {
  const mode = entry.mode === "pomodoro" || entry.mode === "allotted" || entry.mode === "open" ? entry.mode : "open";
  const running = entry.status === "running" && Array.isArray(entry.events);
  const state = running ? sessionStateAt({ events: entry.events!, work_minutes: entry.work_minutes ?? 25, mode, rhythm: entry.rhythm ?? null }, now) : null;
  const workMs = state ? workedMs(state) : workedSeconds(entry) * 1000;
  const idleMinutes = Math.round((entry.idle_seconds ?? 0) / 60);
  const idle =
    idleMinutes >= 1
      ? timeRowTexts.idle(idleMinutes) +
        (entry.idle_decision === "removed" ? timeRowTexts.idleRemoved : entry.idle_decision === "kept" ? timeRowTexts.idleKept : "")
      : null;
  let line: string | null = null;
  if (state && mode !== "open" && !["parked", "stopped", "idle"].includes(state.phase)) {
    const head = timeRowTexts.onThisCard(formatDuration(workMs / 1000));
    if (state.phase === "break" || state.phase === "break_over") line = head + timeRowTexts.onABreak;
    else {
      const block = mode === "pomodoro" ? timeRowTexts.block(state.block) : "";
      const where =
        state.phase === "bell"
          ? mode === "pomodoro"
            ? timeRowTexts.done
            : timeRowTexts.timesUp
          : state.phase === "overtime"
            ? timeRowTexts.over(formatClock(state.blockOvertimeMs || state.overtimeMs))
            : timeRowTexts.left(formatClock(state.remainingMs));
      line = head + block + where;
    }
  }
  return {
    icon: entry.kind === "travel" ? "travel" : mode,
    workMs,
    interruptions: Array.isArray(entry.interruptions) ? entry.interruptions.length : state ? state.interruptions.length : 0,
    idle,
    badge: badgeOf(entry),
    money: entry.status === "billed" || entry.status === "unbilled" || (entry.billable_minutes ?? 0) > 0,
    line,
  };
}
