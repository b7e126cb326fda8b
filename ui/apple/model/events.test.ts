// Event helpers under two device time zones (Node follows TZ as it changes).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { AppleEvent } from "../bridge.ts";
import {
  eventStartLabel,
  eventTimeRange,
  lateStartMinutes,
  minutesLeftInEvent,
  nextLocalMidnight,
  taskFieldsFromEvent,
  taskFromEvent,
  todayEventsFrom,
} from "./events.ts";

const at = (y: number, m: number, d: number, h = 0, mi = 0) => new Date(y, m - 1, d, h, mi).getTime();
const ev = (over: Partial<AppleEvent>): AppleEvent => ({
  id: "e",
  calendar_id: "work",
  calendar_title: "Work",
  colour: "#ff0000",
  title: "Standup",
  notes: null,
  location: null,
  url: null,
  start_at: at(2026, 3, 5, 10),
  end_at: at(2026, 3, 5, 10, 45),
  all_day: false,
  ...over,
});
const startingZone = process.env.TZ;

describe.each(["Europe/Berlin", "America/Los_Angeles"])("event helpers on a device in %s", (zone) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (startingZone === undefined) delete process.env.TZ;
    else process.env.TZ = startingZone;
  });

  it("runs in that zone", () => {
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
  });

  it("labels the start: all day, now once started, else the clock time", () => {
    const e = ev({});
    expect(eventStartLabel(ev({ all_day: true }), 0)).toBe("All day");
    expect(eventStartLabel(e, e.start_at)).toBe("Now");
    expect(eventStartLabel(e, e.start_at - 1)).toBe(new Date(e.start_at).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" }));
    expect(eventTimeRange(ev({ all_day: true }))).toBe("All day");
    expect(eventTimeRange(e)).toMatch(/^\S.* – \S.*$/);
  });

  it.each([
    ["two minutes before the end", 2 * 60_000, 5],
    ["ten and a half minutes left", 10.5 * 60_000, 11],
    ["three days left", 3 * 86_400_000, 1440],
    ["at the end", 0, null],
    ["after the end", -1, null],
  ])("minutes left %s", (_what, left, expected) => {
    const e = ev({ start_at: 0, end_at: 1_000_000_000 });
    expect(minutesLeftInEvent(e, e.end_at - left)).toBe(expected);
  });

  it("gives an all-day event no minutes left", () => {
    expect(minutesLeftInEvent(ev({ all_day: true }), at(2026, 3, 5, 1))).toBeNull();
  });

  it.each([
    ["a 45-minute meeting", () => ev({}), { start_has_time: true, allotted_minutes: 45, due_at: null }],
    ["a 0-minute event", () => ev({ end_at: at(2026, 3, 5, 10) }), { allotted_minutes: null }],
    ["an event ending before it starts", () => ev({ end_at: at(2026, 3, 5, 9) }), { allotted_minutes: null }],
  ])("timed fields of %s", (_what, make, expected) => {
    const e = make();
    const fields = taskFieldsFromEvent(e, "Europe/Berlin");
    expect(fields).toMatchObject({ ...expected, start_at: new Date(e.start_at).toISOString(), due_has_time: false });
  });

  it.each([
    ["one day on 5 March", [5, 6], "2026-03-05", "2026-03-05"],
    ["5 to 7 March", [5, 8], "2026-03-05", "2026-03-07"],
    ["an end before its start", [5, 1], "2026-03-05", "2026-03-05"],
  ])("all-day %s gives dates at midnight in the user's zone", (_what, [from, to], first, last) => {
    const e = ev({ all_day: true, start_at: at(2026, 3, from), end_at: at(2026, 3, to) });
    const fields = taskFieldsFromEvent(e, "America/New_York");
    // Midnight in New York is 05:00 UTC in March before the change (8 March 2026 moves to 04:00).
    expect(fields.start_at).toBe(`${first}T05:00:00.000Z`);
    expect(fields.due_at).toBe(`${last}T05:00:00.000Z`);
    expect(fields).toMatchObject({ start_has_time: false, due_has_time: false, allotted_minutes: null });
  });

  it("titles and describes the task from the event", () => {
    const fields = taskFieldsFromEvent(ev({}), "Europe/Berlin");
    expect(taskFromEvent(ev({ title: "   " }), fields)).toEqual({ title: "Calendar event", fields });
    expect(
      taskFromEvent(
        ev({ title: " Review ", notes: " Bring the draft \n", location: " Room 4 \n 2nd floor\r\nBerlin ", url: " https://meet.example/x " }),
        fields,
      ),
    ).toEqual({
      title: "Review",
      fields: { ...fields, description: "Bring the draft\n\nLocation: Room 4, 2nd floor, Berlin  \nhttps://meet.example/x" },
    });
    expect(taskFromEvent(ev({ url: "https://a.example" }), fields).fields.description).toBe("https://a.example");
    expect(taskFromEvent(ev({ notes: "Agenda" }), fields).fields.description).toBe("Agenda");
  });

  it.each([
    ["on time", 0, 0],
    ["59 seconds late", 59_000, 0],
    ["a minute late", 60_000, 1],
    ["7.6 minutes late", 456_000, 8],
    ["early", -300_000, 0],
  ])("late start %s", (_what, late, minutes) => {
    expect(lateStartMinutes({ start_at: 1_000_000, end_at: 2_000_000, started_at: 1_000_000 + late })).toBe(minutes);
  });

  it("keeps today's events: running ones, shown calendars, timed before all-day", () => {
    const now = at(2026, 3, 5, 0, 30);
    const midnight = nextLocalMidnight(now);
    expect(midnight).toBe(at(2026, 3, 6));
    const overnight = ev({ id: "night", start_at: at(2026, 3, 4, 23), end_at: at(2026, 3, 5, 1) });
    const allDay = ev({ id: "day", all_day: true, start_at: at(2026, 3, 5), end_at: at(2026, 3, 6) });
    const late = ev({ id: "late", start_at: at(2026, 3, 5, 15), end_at: at(2026, 3, 5, 16) });
    const early = ev({ id: "early", start_at: at(2026, 3, 5, 9), end_at: at(2026, 3, 5, 9, 30) });
    const hidden = ev({ id: "hidden", calendar_id: "home", start_at: at(2026, 3, 5, 12), end_at: at(2026, 3, 5, 13) });
    const ended = ev({ id: "ended", start_at: at(2026, 3, 4, 22), end_at: at(2026, 3, 5, 0, 30) });
    const tomorrow = ev({ id: "tomorrow", start_at: at(2026, 3, 6), end_at: at(2026, 3, 6, 1) });
    const result = todayEventsFrom([allDay, late, hidden, early, overnight, ended, tomorrow], now, midnight, ["home"]);
    expect(result.events.map((e) => e.id)).toEqual(["night", "early", "late", "day"]);
    expect(result.elsewhere).toBe(1);
    // At 01:00 the overnight event has ended.
    expect(todayEventsFrom([overnight], at(2026, 3, 5, 1), midnight, []).events).toEqual([]);
  });
});
