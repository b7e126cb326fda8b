// @vitest-environment jsdom
// Today's events over a night: the minute's "now", a new query each day, hidden calendars counted
// apart; and the Focus screen's add, start and late-start line on a stand-in hub and timer.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, renderHook, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppleEvent } from "./bridge.ts";
import { calendarDefaults, calendarSettingsStore } from "./calendarSettings.ts";
import { appleDeps } from "./deps.ts";
import { addEventAsTask, calendarLineOf, forgetMadeTasks, focusCalendarDeps, startEventTask, useCalendarToday } from "./focus.ts";
import { isEventCard } from "./eventStarts.ts";
import { todayDeps, todayEventsKey, useTodayEvents } from "./today.ts";
import { eventTimeRange } from "./model/events.ts";
import { CalendarRows } from "../sessions/focus/CalendarRows.tsx";
import { focusLinks } from "../sessions/focus/links.ts";
import { resetAll } from "../core/links/index.ts";

const at = (d: number, h: number, mi = 0) => new Date(2026, 2, d, h, mi).getTime();
const ev = (over: Partial<AppleEvent>): AppleEvent => ({
  id: "e",
  calendar_id: "work",
  calendar_title: "Work",
  colour: "#00f",
  title: "Event",
  notes: null,
  location: null,
  url: null,
  start_at: 0,
  end_at: 0,
  all_day: false,
  ...over,
});

let store: AppleEvent[];
let asked: Array<[number, number]>;

function wrapper() {
  const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return { qc, Wrapper: ({ children }: { children: ReactNode }) => <QueryClientProvider client={qc}>{children}</QueryClientProvider> };
}

beforeEach(() => {
  localStorage.clear();
  calendarSettingsStore.setState({ ...calendarDefaults, enabled: true, hidden: ["home"] });
  appleDeps.set({ status: async () => ({ available: true, reminders: "undetermined", calendar: "granted" }) });
  asked = [];
  store = [
    ev({ id: "night", title: "Night shift", start_at: at(4, 23), end_at: at(5, 1) }),
    ev({ id: "gym", calendar_id: "home", start_at: at(5, 7), end_at: at(5, 8) }),
    ev({ id: "standup", start_at: at(5, 9), end_at: at(5, 9, 15) }),
  ];
  todayDeps.set({
    events: async (from, to) => {
      asked.push([from, to]);
      return store.filter((e) => e.end_at > from && e.start_at < to);
    },
  });
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["setInterval", "clearInterval", "Date"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  resetAll();
  forgetMadeTasks();
});

describe("useTodayEvents", () => {
  it("follows the night: 23:00–01:00 shows until 01:00, a new day asks anew, hidden calendars count apart", async () => {
    vi.setSystemTime(at(4, 23, 30));
    const { Wrapper, qc } = wrapper();
    const { result } = renderHook(() => useTodayEvents(), { wrapper: Wrapper });
    await waitFor(() => expect(result.current.events.map((e) => e.id)).toEqual(["night"]));
    expect(asked).toHaveLength(1);
    expect(asked[0][0] - at(4, 23, 30)).toBeLessThan(1_000); // the clock runs on while the test waits
    expect(asked[0][1]).toBe(at(5, 0));
    expect(qc.getQueryData(todayEventsKey(at(4, 23, 30)))).toBeDefined();

    vi.setSystemTime(at(5, 0, 30));
    act(() => void vi.advanceTimersByTime(60_000));
    await waitFor(() => expect(result.current.events.map((e) => e.id)).toEqual(["night", "standup"]));
    expect(result.current.elsewhere).toBe(1);
    expect(asked).toHaveLength(2);
    expect(asked[1][1]).toBe(at(6, 0));
    expect(qc.getQueryData(todayEventsKey(at(5, 0, 30)))).toBeDefined();

    vi.setSystemTime(at(5, 1, 0));
    act(() => void vi.advanceTimersByTime(60_000));
    await waitFor(() => expect(result.current.events.map((e) => e.id)).toEqual(["standup"]));
  });

  it("is off without Calendar access, and says why a read failed", async () => {
    vi.setSystemTime(at(5, 8));
    appleDeps.set({ status: async () => ({ available: true, reminders: "undetermined", calendar: "denied" }) });
    const off = renderHook(() => useTodayEvents(), { wrapper: wrapper().Wrapper });
    await waitFor(() => expect(off.result.current).toEqual({ on: false, events: [], pending: false, error: null, elsewhere: 0 }));
    expect(asked).toEqual([]);
    cleanup();
    appleDeps.set({ status: async () => ({ available: true, reminders: "undetermined", calendar: "granted" }) });
    todayDeps.set({ events: async () => Promise.reject(new Error("Calendar did not answer.")) });
    const failed = renderHook(() => useTodayEvents(), { wrapper: wrapper().Wrapper });
    await waitFor(() => expect(failed.result.current.error).toBe("Calendar did not answer."));
    expect(failed.result.current.events).toEqual([]);
  });
});

describe("an event on the Focus screen", () => {
  const meeting = () => ev({ id: "m", title: " Design review ", location: "Room 2", start_at: at(5, 10), end_at: at(5, 10, 45) });
  const board = { connection_id: "c1", id: "b1", name: "Studio" };

  it("becomes a task once, then a timer that runs to the event's end and remembers how late it began", async () => {
    const created: Array<[string, string, Record<string, unknown>]> = [];
    const starts: unknown[] = [];
    focusCalendarDeps.set({
      createTask: async (c, b, body) => {
        created.push([c, b, body]);
        return { id: `t${created.length}`, title: String(body.title) } as never;
      },
      startTimer: async (input) => {
        starts.push(input);
        return true;
      },
      now: () => at(5, 10, 12),
    });
    const made = await addEventAsTask(meeting(), board, "Europe/Berlin");
    expect(created).toEqual([
      ["c1", "b1", expect.objectContaining({ title: "Design review", allotted_minutes: 45, start_has_time: true, description: "Location: Room 2" })],
    ]);
    expect(isEventCard({ connection_id: "c1", board_id: "b1", id: made.task_id })).toBe(true);

    await startEventTask(meeting(), board, "Europe/Berlin");
    expect(created).toHaveLength(1);
    expect(starts).toEqual([
      { connection_id: "c1", board_id: "b1", board_name: "Studio", task_id: "t1", task_title: "Design review", mode: "allotted", work_minutes: 33 },
    ]);
    const line = calendarLineOf({ connection_id: "c1", board_id: "b1", task_id: "t1", started_at: at(5, 10, 12) + 2_000 });
    expect(line).toEqual({ start: at(5, 10), end: at(5, 10, 45), range: eventTimeRange(meeting()), lateMinutes: 12 });
    expect(calendarLineOf({ connection_id: "c1", board_id: "b1", task_id: "t1", started_at: at(5, 10, 30) })).toBeNull();
  });

  it("shows the rows' times as the calendar writes them: the hour without a leading zero", async () => {
    vi.setSystemTime(at(5, 6, 30));
    Object.defineProperty(window, "innerHeight", { configurable: true, value: 900 });
    focusLinks.set({ useCalendarToday });
    const { qc, Wrapper } = wrapper();
    qc.setQueryData(["boards"], []);
    render(<CalendarRows available={900} picksContent={100} ringLargest={280} />, { wrapper: Wrapper });
    const row = await screen.findByRole("listitem");
    const standup = store.find((e) => e.id === "standup")!;
    expect(row.textContent).toContain(eventTimeRange(standup));
    // Where the locale writes the hour on its own (the suites' "C" locale does), no leading zero shows.
    if (!new Date(at(5, 9)).toLocaleTimeString(undefined, { hour: "numeric" }).startsWith("0")) expect(row.textContent).not.toContain("09:00");
  });

  it("offers the rows through the Focus slot while the calendar is on", async () => {
    vi.setSystemTime(at(5, 6, 30));
    const { result } = renderHook(() => useCalendarToday(), { wrapper: wrapper().Wrapper });
    await waitFor(() => expect(result.current?.events.map((e) => e.id)).toEqual(["standup"]));
    expect(result.current).toMatchObject({ unticked: 1, error: null });
    expect(result.current!.events[0]).toMatchObject({ start: at(5, 9), end: at(5, 9, 15), allDay: false, task: null });
  });
});
