import { describe, expect, it } from "vitest";
import {
  addDays,
  dateOfDayNumber,
  dateRangeLabel,
  dayNumber,
  dayNumberOf,
  daysInMonth,
  isValidDate,
  localDateTime,
  pad2,
  parseDateText,
  weekdayOf,
  zoneClock,
  zoneInstant,
  intlWallParts,
  wallParts,
} from "./dates.ts";

const London = "Europe/London";
const utc = (s: string) => Date.parse(s);

describe("calendar dates", () => {
  it.each([
    [{ y: 2024, m: 12, d: 31 }, 1, { y: 2025, m: 1, d: 1 }],
    [{ y: 2024, m: 2, d: 28 }, 1, { y: 2024, m: 2, d: 29 }],
    [{ y: 2023, m: 2, d: 28 }, 1, { y: 2023, m: 3, d: 1 }],
    [{ y: 2024, m: 3, d: 30 }, 2, { y: 2024, m: 4, d: 1 }],
    [{ y: 2024, m: 10, d: 27 }, -30, { y: 2024, m: 9, d: 27 }],
  ])("addDays(%o, %d) = %o", (date, n, expected) => {
    expect(addDays(date, n)).toEqual(expected);
  });

  it("numbers days from 1970-01-01 and back", () => {
    expect(dayNumberOf({ y: 1970, m: 1, d: 1 })).toBe(0);
    expect(dayNumberOf({ y: 2024, m: 3, d: 31 })).toBe(19813);
    expect(dateOfDayNumber(19813)).toEqual({ y: 2024, m: 3, d: 31 });
    expect(dateOfDayNumber(-1)).toEqual({ y: 1969, m: 12, d: 31 });
  });

  // Date's own count, carried back over the Gregorian calendar: what dayNumberOf must agree with.
  const dateCount = (y: number, m: number, d: number) => {
    const t = new Date(0);
    t.setUTCFullYear(y, m - 1, d);
    return Math.round(t.getTime() / 86_400_000);
  };

  it.each([
    [-1, 12],
    [0, 2],
    [99, 2],
    [1600, 2],
    [1700, 2],
    [1900, 2],
    [1969, 12],
    [2000, 2],
    [2024, 2],
    [2025, 12],
    [2100, 2],
  ])("counts every day of %d-%d, and the day after it, as Date does", (y, m) => {
    const days = Array.from({ length: daysInMonth(y, m) + 1 }, (_, i) => i + 1);
    expect(days.map((d) => dayNumberOf({ y, m, d }))).toEqual(days.map((d) => dateCount(y, m, d)));
  });

  it.each([
    ["a thirteenth month", { y: 2024, m: 13, d: 1 }, { y: 2025, m: 1, d: 1 }],
    ["a month 0", { y: 2024, m: 0, d: 31 }, { y: 2023, m: 12, d: 31 }],
    ["a day 0", { y: 2024, m: 3, d: 0 }, { y: 2024, m: 2, d: 29 }],
    ["a day past the month", { y: 2023, m: 2, d: 30 }, { y: 2023, m: 3, d: 2 }],
  ])("counts %s as the date it rolls into", (_name, date, same) => {
    expect(dayNumberOf(date)).toBe(dayNumberOf(same));
  });

  it.each([
    ["2025-05-04", { y: 2025, m: 5, d: 4 }],
    ["2025-05-04T10:00:00Z", { y: 2025, m: 5, d: 4 }],
    ["0099-01-01", { y: 99, m: 1, d: 1 }],
    ["2024-02-29", { y: 2024, m: 2, d: 29 }],
    ["2025-02-29", null],
    ["2025-13-01", null],
    ["2025-00-10", null],
    ["2025-5-04", null],
    ["2025-05-4", null],
    ["2025/05/04", null],
    ["20250504", null],
    [" 2025-05-04", null],
    ["-025-05-04", null],
    ["２０２５-05-04", null],
    ["", null],
    [null, null],
    [undefined, null],
  ])("parseDateText(%j) = %o", (text, date) => {
    expect(parseDateText(text)).toEqual(date);
  });

  it.each([
    [{ y: 1970, m: 1, d: 1 }, 4],
    [{ y: 2024, m: 3, d: 31 }, 0],
    [{ y: 2024, m: 10, d: 26 }, 6],
    [{ y: 1969, m: 12, d: 31 }, 3],
  ])("weekdayOf(%o) = %d", (date, weekday) => {
    expect(weekdayOf(date)).toBe(weekday);
  });

  it.each([
    [2023, 2, 29, false],
    [2024, 2, 29, true],
    [1900, 2, 29, false],
    [2000, 2, 29, true],
    [2024, 4, 31, false],
    [2024, 13, 1, false],
    [2024, 0, 1, false],
    [2024, 1, 0, false],
  ])("isValidDate(%d, %d, %d) is %s", (y, m, d, valid) => {
    expect(isValidDate(y, m, d)).toBe(valid);
  });

  it("knows month lengths and pads", () => {
    expect([1, 2, 4, 12].map((m) => daysInMonth(2024, m))).toEqual([31, 29, 30, 31]);
    expect(daysInMonth(2023, 2)).toBe(28);
    expect([pad2(0), pad2(7), pad2(10), pad2(123)]).toEqual(["00", "07", "10", "123"]);
  });
});

describe("time zones", () => {
  it.each([
    ["before the spring change", "2024-03-31T00:59:00Z", { y: 2024, m: 3, d: 31 }, { h: 0, mi: 59 }],
    ["after the spring change", "2024-03-31T01:00:00Z", { y: 2024, m: 3, d: 31 }, { h: 2, mi: 0 }],
    ["first pass of the autumn hour", "2024-10-27T00:30:00Z", { y: 2024, m: 10, d: 27 }, { h: 1, mi: 30 }],
    ["second pass of the autumn hour", "2024-10-27T01:30:00Z", { y: 2024, m: 10, d: 27 }, { h: 1, mi: 30 }],
    ["midnight in summer", "2024-06-30T23:00:00Z", { y: 2024, m: 7, d: 1 }, { h: 0, mi: 0 }],
  ])("zoneClock %s", (_name, instant, date, clock) => {
    expect(zoneClock(utc(instant), London)).toEqual({ date, clock });
  });

  it.each([
    ["winter", { y: 2024, m: 1, d: 15 }, { h: 9, mi: 0 }, "2024-01-15T09:00:00Z"],
    ["summer", { y: 2024, m: 7, d: 15 }, { h: 9, mi: 0 }, "2024-07-15T08:00:00Z"],
    ["just before the spring gap", { y: 2024, m: 3, d: 31 }, { h: 0, mi: 59 }, "2024-03-31T00:59:00Z"],
    ["just after the spring gap", { y: 2024, m: 3, d: 31 }, { h: 2, mi: 0 }, "2024-03-31T01:00:00Z"],
    ["inside the spring gap, read one hour on", { y: 2024, m: 3, d: 31 }, { h: 1, mi: 30 }, "2024-03-31T01:30:00Z"],
    ["the repeated autumn hour, its later pass", { y: 2024, m: 10, d: 27 }, { h: 1, mi: 30 }, "2024-10-27T01:30:00Z"],
    ["after the autumn change", { y: 2024, m: 10, d: 27 }, { h: 2, mi: 0 }, "2024-10-27T02:00:00Z"],
    ["before the autumn change", { y: 2024, m: 10, d: 27 }, { h: 0, mi: 30 }, "2024-10-26T23:30:00Z"],
  ])("zoneInstant in %s", (_name, date, clock, instant) => {
    expect(zoneInstant(date, clock, London)).toBe(utc(instant));
  });

  it.each([
    ["spring 2026", "2026-03-28T20:00:00Z"],
    ["autumn 2026", "2026-10-24T20:00:00Z"],
  ])("zoneInstant then zoneClock gives back every existing quarter hour around the %s change", (_name, from) => {
    const spring = _name.startsWith("spring");
    for (let q = 0; q < 4 * 12; q++) {
      const { date, clock } = zoneClock(utc(from) + q * 15 * 60_000, London);
      const back = zoneClock(zoneInstant(date, clock, London), London);
      expect(back).toEqual({ date, clock });
    }
    // The hour that never happens in spring still maps forward onto a real reading.
    if (spring) expect(zoneClock(zoneInstant({ y: 2026, m: 3, d: 29 }, { h: 1, mi: 15 }, London), London).clock).toEqual({ h: 2, mi: 15 });
  });

  it("reads other zones the same way", () => {
    expect(zoneInstant({ y: 2024, m: 3, d: 10 }, { h: 3, mi: 0 }, "America/New_York")).toBe(utc("2024-03-10T07:00:00Z"));
    expect(zoneClock(utc("2024-06-01T12:00:00Z"), "Asia/Kolkata").clock).toEqual({ h: 17, mi: 30 });
  });

  it.each(["Not/AZone", ""])("reads an unknown zone %j as UTC", (zone) => {
    expect(zoneClock(utc("2024-07-01T12:34:00Z"), zone)).toEqual({ date: { y: 2024, m: 7, d: 1 }, clock: { h: 12, mi: 34 } });
    expect(zoneInstant({ y: 2024, m: 7, d: 1 }, { h: 12, mi: 34 }, zone)).toBe(utc("2024-07-01T12:34:00Z"));
  });

  it.each([
    ["2024-03-31T00:30:00Z", "2024-03-31T00:30"],
    ["2024-03-31T01:30:00Z", "2024-03-31T02:30"],
    ["2024-10-27T00:05:00Z", "2024-10-27T01:05"],
    ["2024-10-27T01:05:00Z", "2024-10-27T01:05"],
  ])("localDateTime of %s in London is %s", (instant, text) => {
    expect(localDateTime(utc(instant), London)).toBe(text);
  });
});

describe("date texts", () => {
  it.each([
    [null, "2024-05-02", null],
    ["2024-05-01", null, 1],
    ["2024-05-01", "2024-05-01", 1],
    ["2024-05-01", "2024-04-20", 1],
    ["2024-05-01", "2024-05-03", 3],
    ["2024-03-30", "2024-04-01", 3],
    ["2024-10-26", "2024-10-28", 3],
    ["2024-12-31", "2025-01-01", 2],
  ])("dayNumber(%s, %s) = %s", (start, day, n) => {
    expect(dayNumber(start, day)).toBe(n);
  });

  it.each([
    ["no start", null, null, "2024-12-02", null],
    ["today", "2024-12-02", null, "2024-12-02", "Today"],
    ["tomorrow", "2024-12-03", null, "2024-12-02", "Tomorrow"],
    ["a plain date", "2024-12-06", null, "2024-12-02", "Fri 6 Dec"],
    ["an end not after the start", "2024-12-06", "2024-12-06", "2024-12-02", "Fri 6 Dec"],
    ["a range inside one month", "2024-12-09", "2024-12-13", "2024-12-02", "Mon 9 – Fri 13 Dec"],
    ["a range across months", "2024-11-29", "2024-12-03", "2024-11-01", "Fri 29 Nov – Tue 3 Dec"],
    ["a range from today", "2024-12-02", "2024-12-06", "2024-12-02", "Today – Fri 6 Dec"],
    ["a range over the autumn change", "2024-10-26", "2024-10-28", "2024-10-01", "Sat 26 – Mon 28 Oct"],
    ["a range over the spring change", "2024-03-30", "2024-04-01", "2024-03-01", "Sat 30 Mar – Mon 1 Apr"],
    ["tomorrow across the year end", "2025-01-01", null, "2024-12-31", "Tomorrow"],
  ])("dateRangeLabel: %s", (_name, start, end, today, label) => {
    expect(dateRangeLabel(start, end, today)).toBe(label);
  });
});

describe("wall-clock readings by quarter-hour offsets", () => {
  const step = 37 * 60_000 + 11_000 + 7; // odd minutes, seconds and milliseconds
  it.each([
    ["Europe/London", "2026-03-01", "2026-11-15"],
    ["America/New_York", "2026-03-01", "2026-11-15"],
    ["Australia/Lord_Howe", "2026-03-20", "2026-10-15"], // half-hour shifts
    ["Asia/Kathmandu", "2026-01-01", "2026-02-01"], // +05:45
    ["Pacific/Chatham", "2026-03-20", "2026-10-15"], // +12:45 / +13:45
    ["Africa/Casablanca", "2026-01-15", "2026-04-15"],
    ["Africa/Monrovia", "1971-06-01", "1972-06-01"], // an offset with seconds
    ["Not/AZone", "2026-01-01", "2026-01-10"],
  ])("reads %s exactly as Intl does from %s to %s", (zone, from, to) => {
    const wrong: string[] = [];
    for (let t = Date.parse(from); t < Date.parse(to) && wrong.length < 3; t += step) {
      const fast = wallParts(t, zone);
      const slow = intlWallParts(t, zone);
      if (JSON.stringify(fast) !== JSON.stringify(slow)) wrong.push(`${new Date(t).toISOString()}: ${JSON.stringify(fast)} vs ${JSON.stringify(slow)}`);
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    ["Monrovia's change from -00:44:30, off the quarter hour", "Africa/Monrovia", "1972-01-07T00:00:00Z"],
    ["London's autumn change", "Europe/London", "2026-10-25T00:30:00Z"],
  ])("reads %s second by second as Intl does", (_name, zone, from) => {
    const wrong: string[] = [];
    for (let t = Date.parse(from); t < Date.parse(from) + 3_600_000 && wrong.length < 3; t += 1000) {
      if (JSON.stringify(wallParts(t, zone)) !== JSON.stringify(intlWallParts(t, zone))) wrong.push(new Date(t).toISOString());
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    ["the second before London's spring change", Date.UTC(2026, 2, 29, 0, 59, 59, 999), { y: 2026, m: 3, d: 29, h: 0, mi: 59, s: 59 }],
    ["London's spring change", Date.UTC(2026, 2, 29, 1, 0, 0), { y: 2026, m: 3, d: 29, h: 2, mi: 0, s: 0 }],
    ["a millisecond before 1970", -1, { y: 1969, m: 12, d: 31, h: 23, mi: 59, s: 59 }],
  ])("reads %s", (_name, instant, parts) => {
    expect(wallParts(instant, instant === -1 ? "UTC" : "Europe/London")).toEqual(parts);
  });
});
