// Records of a timed session and of the timer state folded from it. Hub records keep their
// snake_case wire names; the folded `TimerState` is the page's own and uses camelCase.

export type TimerMode = "pomodoro" | "open" | "allotted";

export type Changeover = "manual" | "auto" | "tap" | "smart";

export type Phase = "idle" | "focus" | "paused" | "bell" | "overtime" | "break" | "break_over" | "parked" | "stopped";

export type SessionStatus = "running" | "parked" | "tracked" | "unbilled" | "billed" | "discarded";

export type SessionEventType =
  "start" | "pause" | "resume" | "label" | "overtime" | "break" | "focus" | "kept_working" | "back_late" | "idle" | "park" | "unpark" | "stop";

/** The rhythm of a pomodoro run, fixed when the run starts. */
export interface Rhythm {
  work_minutes: number;
  short_break_minutes: number;
  long_break_minutes: number;
  /** A long break after every Nth block; 0 = never. */
  long_break_every: number;
  /** Minutes worked per minute of break earned by riding the wave; 0 = off. */
  flow_break_ratio: number;
  changeover: Changeover;
  /** Only a space's rhythm carries it. */
  locked?: boolean;
}

/**
 * One entry of a session's event list. `type` stays a plain string on the way in: the hub may
 * know types this build does not, and the fold skips those.
 */
export interface SessionEvent {
  type: SessionEventType | (string & {});
  /** ms since the epoch */
  at: number;
  reason?: string | null;
  block?: number;
  carried_ms?: number;
  seconds?: number;
  back_at?: number;
}

/** Where a billed session went: the billing connection, the client and the invoice. */
export interface SessionBilling {
  connection_id?: string;
  client_id?: string | number;
  client_name: string;
  invoice_id?: string | null;
}

export interface SessionCovered {
  reason: string;
  invoiced_at: number | null;
}

/**
 * A timed stretch on one task, as the hub stores it (snake_case, as on the wire). The hub may send
 * more fields than these; only the ones the page reads are named.
 */
export interface Session {
  id: number;
  connection_id: number | string | null;
  board_id: string | null;
  board_name: string | null;
  task_id: string | null;
  task_title: string | null;
  description: string | null;
  mode: TimerMode;
  /** Block length in pomodoro, allotment in allotted, ignored in open mode. */
  work_minutes: number;
  rhythm: Rhythm | null;
  run_id: string | number | null;
  kind?: "travel" | null;
  events: SessionEvent[];
  status: SessionStatus;
  private: boolean;
  started_at: number;
  ended_at: number | null;
  focus_seconds?: number;
  overtime_seconds?: number;
  billable_minutes?: number | null;
  amount?: number | string | null;
  hourly_rate?: number | string | null;
  currency?: string | null;
  billing?: SessionBilling | null;
  billed_at?: number | null;
  idle_seconds?: number;
  idle_decision?: "removed" | "kept" | null;
  covered?: SessionCovered | null;
  interruptions?: unknown[];
  /** Set when the board's money is kept from the reader: the rate, amount and client come empty. */
  prices_hidden?: boolean;
}

/** A standalone break between sessions. */
export interface Break {
  until: number;
  minutes: number;
  connection_id?: string | null;
  board_id?: string | null;
  board_name?: string | null;
  task_id?: string | null;
  task_title?: string | null;
}

/** The running session, the standalone break and the held session, read and pushed together. */
export interface ActiveState {
  session: Session | null;
  break: Break | null;
  held: Session | null;
}

export interface Interruption {
  start_at: number;
  /** null while open */
  end_at: number | null;
  duration_seconds: number;
  reason: string | null;
  /** The block's time (carried time included) when the interruption began, in seconds. */
  offset_seconds: number;
  block: number;
}

export interface BlockRecord {
  index: number;
  focus_ms: number;
  overtime_ms: number;
  /** Break taken after this block. */
  break_ms: number;
  idle_ms: number;
  bell_at: number | null;
}

/** The timer at one instant. Times are ms since the epoch, lengths ms unless named otherwise. */
export interface TimerState {
  mode: TimerMode;
  phase: Phase;
  workMs: number;
  activeMs: number;
  focusMs: number;
  overtimeMs: number;
  remainingMs: number;
  progress: number;
  bellAt: number | null;
  blocksCompleted: number;
  startedAt: number | null;
  endedAt: number | null;
  overtimeChosen: boolean;
  interruptions: Interruption[];
  current: Interruption | null;
  rhythm: Rhythm | null;
  block: number;
  blockFocusMs: number;
  blockOvertimeMs: number;
  breakStartedAt: number | null;
  breakEndsAt: number | null;
  breakMs: number;
  breakTakenMs: number;
  missedBreakSince: number | null;
  autoStartedAt: number | null;
  blocks: BlockRecord[];
  idleMs: number;
}

/** What starting a timer takes (and what the hub's start receives, with `at`). */
export interface StartInput {
  connection_id: number | string;
  board_id: string;
  board_name?: string | null;
  task_id: string;
  task_title?: string | null;
  mode?: TimerMode;
  /** The allotment, or the block length of a pomodoro. */
  work_minutes?: number;
  short_break_minutes?: number;
  long_break_minutes?: number;
  long_break_every?: number;
  kind?: "travel";
  private?: boolean;
  [field: string]: unknown;
}
