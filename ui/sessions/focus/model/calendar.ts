// How many of today's calendar rows the start view shows: as many as fit beside the ring and the
// picks, at most 3 (2 in a window at most 780 px high, none at most 660 px). Pure.

export const CALENDAR_ROWS_MAX = 3;
export const ROW_PX = 36;
export const ROW_PX_TOUCH = 48;
/** The list's heading and its "+<n> more" line. */
export const LIST_CHROME_PX = 30 + 20;
export const RING_GIVES_DOWN_TO = 150;
export const RING_KEEPS = 128;
export const PICKS_KEEP = 132;

export interface CalendarFit {
  windowHeight: number;
  /** Height shared by the ring, the calendar list and the picks list. */
  available: number;
  /** The start ring's largest size: 280 px, 200 px compact. */
  ringLargest: number;
  /** The height the picks list needs to show without scrolling. */
  picksContent: number;
  touch: boolean;
  events: number;
}

/** The most rows the window's height allows. */
export function rowCap(windowHeight: number): number {
  if (windowHeight <= 660) return 0;
  if (windowHeight <= 780) return 2;
  return CALENDAR_ROWS_MAX;
}

export function listHeight(rows: number, touch: boolean): number {
  return rows <= 0 ? 0 : LIST_CHROME_PX + rows * (touch ? ROW_PX_TOUCH : ROW_PX);
}

/** The ring's and the picks list's heights with `rows` rows: the ring gives first, the picks the rest. */
export function layoutWith(rows: number, fit: CalendarFit): { ring: number; picks: number } {
  const deficit = fit.ringLargest + fit.picksContent + listHeight(rows, fit.touch) - fit.available;
  const ringFloor = Math.min(RING_GIVES_DOWN_TO, fit.ringLargest);
  const ringGives = Math.min(Math.max(0, deficit), fit.ringLargest - ringFloor);
  let ring = fit.ringLargest - ringGives;
  let picks = fit.picksContent - Math.max(0, deficit - ringGives);
  if (picks < 0) {
    ring += picks;
    picks = 0;
  }
  return { ring, picks };
}

/** Whether `rows` rows leave the ring and the picks list large enough. */
export function rowsFit(rows: number, fit: CalendarFit): boolean {
  const { ring, picks } = layoutWith(rows, fit);
  return ring >= Math.min(RING_KEEPS, fit.ringLargest) && (picks >= PICKS_KEEP || picks >= fit.picksContent);
}

export interface CalendarRowsState {
  rows: number;
  /** The layout in which a row was last removed: the same layout does not add it back. */
  removedIn: string | null;
}

const layoutKey = (fit: CalendarFit) => [fit.windowHeight, fit.available, fit.ringLargest, fit.picksContent, fit.touch, fit.events].join("|");

/** The next row count: rows come off while they do not fit and go on while one more does. */
export function nextCalendarRows(prev: CalendarRowsState, fit: CalendarFit): CalendarRowsState {
  const cap = Math.min(rowCap(fit.windowHeight), Math.max(0, fit.events));
  const key = layoutKey(fit);
  let rows = Math.min(prev.rows, cap);
  let removedIn = prev.removedIn;
  while (rows > 0 && !rowsFit(rows, fit)) {
    rows -= 1;
    removedIn = key;
  }
  while (rows < cap && removedIn !== key && rowsFit(rows + 1, fit)) rows += 1;
  return { rows, removedIn };
}

/** The calendar hint's event: not all-day, starting within 15 minutes or on now, not ended, titled unlike the task. */
export function calendarHintEvent<E extends { title: string; start: number; end: number | null; allDay: boolean }>(
  events: readonly E[],
  now: number,
  taskTitle: string | null | undefined,
  withinMs = 900_000,
): E | null {
  const task = (taskTitle ?? "").trim().toLowerCase();
  for (const e of events) {
    if (e.allDay) continue;
    if (e.end !== null && e.end <= now) continue;
    if (e.start > now + withinMs) continue;
    if (e.title.trim().toLowerCase() === task) continue;
    return e;
  }
  return null;
}
