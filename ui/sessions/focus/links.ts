// What the Focus screen shows of other areas (queues and sprints, task requests, up next, today's
// calendar, an extra's customer answer, the receipt and why time is not billed, the start UI,
// shortcuts). Each area fills its slot or link here when it loads, so this folder never imports it;
// an empty slot shows nothing, an empty link answers "none".
import type { Board } from "../../core/hub/records.ts";
import type { Session } from "../../core/hub/sessionTypes.ts";
import { linkSet, slotSet } from "../../core/links/index.ts";

/** The queue or sprint the user is working, as the header button, the strip and the start view show it. */
export interface QueueSummary {
  kind: "queue" | "sprint";
  /** Items or cards left. */
  left: number;
  next: { title: string } | null;
  /** The sprint's place: card `index` of `total`. */
  index?: number;
  total?: number;
  /** The sprint card that is paused. */
  paused?: string | null;
  /** A followed column being watched while the queue is empty. */
  watching?: string | null;
  skipped?: number;
  /** Moves on in the queue (or back to the sprint). */
  takeNext: () => void | Promise<void>;
  /** Shows the next card on its board. */
  showNext?: () => void;
}

/** One row of the start view's or the switch dialog's picks. */
export interface StartPick {
  key: string;
  title: string;
  hint: string;
  /** The section it shows under ("Next in <queue>"). */
  section?: string;
  /** Starts it (a shared item is taken). */
  start: () => void | Promise<unknown>;
  /** Opens the task. */
  open?: () => void;
}

/** The step the job chain or a request would move on to. */
export interface UpNext {
  title: string;
  clear: () => void;
}

/** One event of today's calendar. */
export interface CalendarEvent {
  id: string;
  title: string;
  start: number;
  end: number | null;
  allDay: boolean;
  colour: string | null;
  /** The task made from it, when there is one. */
  task?: { connection_id: string | number; board_id: string; task_id: string; title: string } | null;
  /** "All day", "Now" once it has begun, else its start time, at the given time. */
  startLabel: (now: number) => string;
  /** "All day", or its start and end times joined by an en dash. */
  range: string;
  /** Its end time; null for an all-day event or one without an end. */
  endLabel: string | null;
  /** Makes the event a task (once) on the board given, or the one it already has, and starts a timer to its end. */
  begin: (board: { connection_id: string | number; id: string } | null) => Promise<void>;
}

export interface CalendarToday {
  events: CalendarEvent[];
  /** Events left today in calendars the user has not ticked. */
  unticked: number;
  error: string | null;
  /** Adds the event as a task to a board; answers the board's name. */
  addAsTask?: (event: CalendarEvent, board: { connection_id: string | number; id: string }) => Promise<string>;
}

/** The calendar line of the running session's event. */
export interface CalendarLine {
  start: number;
  end: number;
  /** Its start and end times joined by an en dash. */
  range: string;
  lateMinutes: number;
}

/** Where other areas draw on the Focus screen; an empty slot draws nothing. */
export interface FocusSlotProps {
  /** The quick box; `quiet` while something else fills the screen. */
  quickBox: { compact?: boolean; quiet?: boolean };
  requestBanners: { compact?: boolean };
  startPrompts: Record<never, never>;
  /** The billing mark of the running task's card on a quoted job. */
  billingMark: { session: Session };
  /** The customer's answer control of an extra not agreed yet. */
  extraAnswer: { session: Session };
  /** Why the running session's board does not bill, beside its chips. */
  notBilledBadge: { board: Board; kind?: string | null };
  /** The receipt of the session that stopped, with its ring and its paper. */
  receiptStage: { compact?: boolean };
}

export const focusSlots = slotSet<FocusSlotProps>();

/** What the Focus screen reads of other areas: hooks, filled at load before the screen first renders. */
export interface FocusLinks {
  useQueue: () => QueueSummary | null;
  useSharedPicks: () => StartPick[];
  useUpNext: () => UpNext | null;
  /** Whether task requests wait for the user. */
  useRequestsWaiting: () => boolean;
  /** Today's calendar for the start view's rows: the events, how many are left elsewhere, a failed read. */
  useCalendarToday: () => CalendarToday | null;
  /** Today's events alone, for the calendar hint and the switch dialog. */
  useCalendarEvents: () => CalendarEvent[];
  useCalendarLine: (session: Session) => CalendarLine | null;
  /** Whether the running task is an extra its customer has not agreed to. */
  useUnagreedExtra: (session: Session) => boolean;
  /** The default key text of each shortcut action. */
  shortcutDefaults: Readonly<Record<string, string>>;
}

const none = () => null;
export const focusLinks = linkSet<FocusLinks>({
  useQueue: none,
  useSharedPicks: () => [],
  useUpNext: none,
  useRequestsWaiting: () => false,
  useCalendarToday: none,
  useCalendarEvents: () => [],
  useCalendarLine: none,
  useUnagreedExtra: () => false,
  shortcutDefaults: {},
});
