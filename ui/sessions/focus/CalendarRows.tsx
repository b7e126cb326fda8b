// Today's calendar on the start view: the rows that fit, "+<n> more" for the full list, and adding an
// event as a task or starting it.
import { useLayoutEffect, useRef, useState } from "react";
import { useBoards } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { Button, ColorDot, Dialog } from "../../core/kit/index.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { useTouchMode } from "../../core/theme/touchMode.ts";
import { focusLinks, type CalendarEvent, type CalendarToday } from "./links.ts";
import { nextCalendarRows, type CalendarRowsState } from "./model/calendar.ts";
import { focusTexts as T } from "./texts.ts";

/** "All day" and "Now" as the start label says them; an event still to come by its time range. */
const when = (e: CalendarEvent, now: number): string => (e.allDay || e.start <= now ? e.startLabel(now) : e.range);

function BoardPick({ event, mode, onClose, calendar }: { event: CalendarEvent; mode: "add" | "start"; onClose: () => void; calendar: CalendarToday }) {
  const boards = (useBoards().data ?? []).filter((b) => b.creatable && !b.hidden);
  const quick = useUiStore((s) => s.quickBoard);
  const [chosen, setChosen] = useState<string | null>(quick ?? (boards[0] ? `${boards[0].connection_id}:${boards[0].id}` : null));
  const [busy, setBusy] = useState(false);
  const title = event.title || T.calendarEvent;
  const board = boards.find((b) => `${b.connection_id}:${b.id}` === chosen) ?? null;
  const go = async () => {
    if (!board) return;
    setBusy(true);
    try {
      if (mode === "add" && calendar.addAsTask) {
        const name = await calendar.addAsTask(event, board);
        showToast("success", T.added(title, name));
      } else if (mode === "start") {
        await event.begin(board);
      }
      onClose();
    } catch (error) {
      showToast("error", errorText(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      open
      onClose={onClose}
      title={mode === "add" ? T.addTitle(title) : T.startTitle(title)}
      description={mode === "add" ? T.addBody : T.startBody(event.endLabel)}
    >
      {boards.length === 0 ? (
        <p className="text-[13px] text-fg-2">{T.noBoardTakes}</p>
      ) : (
        <div className="flex flex-col gap-3">
          <select className="h-9 rounded-lg bg-raised px-2 text-[13px] text-fg" value={chosen ?? ""} onChange={(e) => setChosen(e.target.value)}>
            {boards.map((b) => (
              <option key={`${b.connection_id}:${b.id}`} value={`${b.connection_id}:${b.id}`}>
                {b.name}
              </option>
            ))}
          </select>
          <div className="flex justify-end">
            <Button variant="primary" loading={busy} onClick={() => void go()}>
              {mode === "add" ? T.add : T.start}
            </Button>
          </div>
        </div>
      )}
    </Dialog>
  );
}

function EventRow({ event, now, calendar }: { event: CalendarEvent; now: number; calendar: CalendarToday }) {
  const [asking, setAskingNow] = useState<"add" | "start" | null>(null);
  const knownBoard = useUiStore((s) => s.eventBoardKnown);
  const canTake = (useBoards().data ?? []).some((b) => b.creatable && !b.hidden);
  // A new task needs somewhere to live: with no board that takes one, say so instead of asking.
  const setAsking = (mode: "add" | "start" | null) => {
    if (mode !== null && !canTake) showToast("error", T.addBoardFirst);
    else setAskingNow(mode);
  };
  const title = event.title || T.calendarEvent;
  const start = async () => {
    if (event.task || knownBoard) {
      try {
        await event.begin(null);
      } catch (error) {
        showToast("error", errorText(error));
      }
      return;
    }
    setAsking("start");
  };
  return (
    <li className="flex h-9 items-center gap-2 px-1 text-[12.5px] touch:h-12">
      <ColorDot color={event.colour ?? "var(--vt-focus)"} />
      <span className="tnum w-[92px] shrink-0 text-fg-3">{when(event, now)}</span>
      <span className="min-w-0 flex-1 truncate text-fg">{title}</span>
      {event.task ? (
        <Button
          variant="ghost"
          size="sm"
          onClick={() =>
            useUiStore
              .getState()
              .showTask({ connection_id: event.task!.connection_id, board_id: event.task!.board_id, task_id: event.task!.task_id, title: event.task!.title })
          }
        >
          {T.openTask}
        </Button>
      ) : (
        <Button variant="ghost" size="sm" onClick={() => setAsking("add")}>
          {T.addAsTask}
        </Button>
      )}
      <Button size="sm" onClick={() => void start()}>
        {T.start}
      </Button>
      {asking && <BoardPick event={event} mode={asking} calendar={calendar} onClose={() => setAsking(null)} />}
    </li>
  );
}

/** Rows that fit: the container's height decides, measured after each layout. */
export function CalendarRows({ available = 0, picksContent = 0, ringLargest = 280 }: { available?: number; picksContent?: number; ringLargest?: number }) {
  const calendar = focusLinks().useCalendarToday();
  const touch = useTouchMode();
  const [state, setState] = useState<CalendarRowsState>({ rows: 0, removedIn: null });
  const [all, setAll] = useState(false);
  const now = Date.now();
  const events = (calendar?.events ?? []).filter((e) => e.allDay || e.end === null || e.end > now);
  const ref = useRef<HTMLDivElement>(null);
  const height = typeof window !== "undefined" ? window.innerHeight : 800;
  useLayoutEffect(() => {
    if (available <= 0) return;
    const fit = { windowHeight: height, available, ringLargest, picksContent, touch, events: events.length };
    setState((prev) => {
      const next = nextCalendarRows(prev, fit);
      return next.rows === prev.rows && next.removedIn === prev.removedIn ? prev : next;
    });
  }, [height, available, ringLargest, picksContent, touch, events.length]);
  if (!calendar) return null;
  if (calendar.error) return <p className="text-[12px] text-fg-3">{T.calendarUnreadable(calendar.error)}</p>;
  if (events.length === 0) {
    return <p className="text-[12px] text-fg-3">{calendar.unticked > 0 ? T.nothingLeftTicked(calendar.unticked) : T.nothingLeftToday}</p>;
  }
  if (state.rows === 0) return null;
  const shown = events.slice(0, state.rows);
  const more = events.length - shown.length;
  return (
    <div ref={ref} className="w-full" data-testid="calendar-rows">
      <div className="flex h-[30px] items-center text-[11px] font-semibold tracking-[0.1em] text-fg-3 uppercase">{T.today}</div>
      <ul>
        {shown.map((e) => (
          <EventRow key={e.id} event={e} now={now} calendar={calendar} />
        ))}
      </ul>
      {more > 0 && (
        <button type="button" className="h-5 text-[12px] text-fg-3 hover:text-fg" onClick={() => setAll(true)}>
          {T.more(more)}
        </button>
      )}
      <Dialog open={all} onClose={() => setAll(false)} title={T.today}>
        <ul>
          {events.map((e) => (
            <EventRow key={e.id} event={e} now={now} calendar={calendar} />
          ))}
        </ul>
      </Dialog>
    </div>
  );
}
