import { ageGroup, formatAge, formatDay, formatDue, localeDayFirst, zonedParts, zonedToIso } from "./time";

describe("zonedToIso", () => {
  it.each([
    ["an ordinary winter time", "2024-01-15", "09:30", "Europe/London", "2024-01-15T09:30:00.000Z"],
    ["an ordinary summer time", "2024-07-15", "09:30", "Europe/London", "2024-07-15T08:30:00.000Z"],
    ["the hour before clocks go forward", "2024-03-31", "00:30", "Europe/London", "2024-03-31T00:30:00.000Z"],
    ["a wall time the clocks skip (London) lands just past the gap", "2024-03-31", "01:30", "Europe/London", "2024-03-31T01:30:00.000Z"],
    ["just after the gap", "2024-03-31", "02:00", "Europe/London", "2024-03-31T01:00:00.000Z"],
    ["a wall time the clocks skip (New York)", "2024-03-10", "02:30", "America/New_York", "2024-03-10T06:30:00.000Z"],
    ["a wall time that happens twice (London) is one of its two instants", "2024-10-27", "01:30", "Europe/London", "2024-10-27T01:30:00.000Z"],
    ["a wall time that happens twice (New York) is one of its two instants", "2024-11-03", "01:30", "America/New_York", "2024-11-03T05:30:00.000Z"],
    ["a half-hour change (Lord Howe)", "2024-10-06", "02:15", "Australia/Lord_Howe", "2024-10-05T15:45:00.000Z"],
    ["a date without a time is midnight", "2024-02-29", "", "Asia/Tokyo", "2024-02-28T15:00:00.000Z"],
    ["29 February of a leap year", "2024-02-29", "12:00", "UTC", "2024-02-29T12:00:00.000Z"],
    ["29 February of a century leap year", "2000-02-29", "12:00", "UTC", "2000-02-29T12:00:00.000Z"],
    ["29 February of a year that is not leap", "2023-02-29", "12:00", "UTC", null],
    ["29 February of a century that is not leap", "1900-02-29", "12:00", "Europe/London", null],
    ["31 February", "2024-02-31", "09:30", "Europe/London", null],
    ["31 April", "2024-04-31", "", "Asia/Tokyo", null],
    ["31 December", "2024-12-31", "23:59", "UTC", "2024-12-31T23:59:00.000Z"],
    ["month 13", "2024-13-01", "09:30", "UTC", null],
    ["month 0", "2024-00-10", "09:30", "UTC", null],
    ["day 0", "2024-03-00", "09:30", "UTC", null],
    ["day 32", "2024-01-32", "09:30", "UTC", null],
    ["hour 24", "2024-01-15", "24:00", "UTC", null],
    [
      "an unknown zone reads as the device's",
      "2024-01-15",
      "09:30",
      "Not/AZone",
      zonedToIso("2024-01-15", "09:30", Intl.DateTimeFormat().resolvedOptions().timeZone),
    ],
  ])("%s", (_name, date, time, zone, expected) => {
    expect(zonedToIso(date, time, zone)).toBe(expected);
  });

  it("round-trips every ordinary quarter hour across a day of clock change", () => {
    for (let minutes = 0; minutes < 24 * 60; minutes += 15) {
      const time = `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
      const iso = zonedToIso("2024-03-31", time, "Europe/Berlin");
      expect(iso).not.toBeNull();
      const back = zonedParts(iso, "Europe/Berlin")!;
      // 02:00-02:59 does not exist in Berlin that night; every other wall time comes back as written.
      if (time >= "02:00" && time < "03:00") expect(back.time > "02:59").toBe(true);
      else expect(back).toEqual({ date: "2024-03-31", time });
    }
  });

  it.each([["2024-03"], ["2024--05"], ["2024-13-01"], ["not a date"], [""]])("gives null for the date %j", (date) => {
    expect(zonedToIso(date, "10:00", "UTC")).toBeNull();
  });
});

describe("zonedParts", () => {
  it.each([
    ["a date text", "2024-05-06", "UTC", { date: "2024-05-06", time: "00:00" }],
    ["an instant in the zone", "2024-05-06T23:30:00Z", "Asia/Tokyo", { date: "2024-05-07", time: "08:30" }],
    ["midnight on a 24-hour clock", Date.UTC(2024, 4, 6, 0, 5), "UTC", { date: "2024-05-06", time: "00:05" }],
    ["an invalid time", "yesterday-ish", "UTC", null],
  ])("%s", (_name, time, zone, expected) => {
    expect(zonedParts(time, zone)).toEqual(expected);
  });
});

describe("date texts", () => {
  const now = Date.UTC(2026, 2, 10, 12, 0); // Tue 10 Mar 2026, 12:00 UTC
  it.each([
    ["today with a time", "2026-03-10T15:45:00Z", true, "15:45"],
    ["today without a time", "2026-03-10", false, "Today"],
    ["tomorrow", "2026-03-11", false, "Tomorrow"],
    ["tomorrow with a time", "2026-03-11T08:00:00Z", true, "Tomorrow 08:00"],
    ["within the week", "2026-03-13", false, "Fri 13"],
    ["later", "2026-04-20", false, "20 Apr"],
    ["overdue", "2026-03-02", false, "2 Mar"],
    ["far off", "2027-02-01", false, "1 Feb 2027"],
    ["unreadable", "soon", false, "soon"],
  ])("formatDue: %s", (_name, time, hasTime, expected) => {
    expect(formatDue(time, hasTime, "UTC", now)).toBe(expected);
  });

  it("formatDue reads the day in the given zone", () => {
    expect(formatDue("2026-03-10T23:30:00Z", true, "Asia/Tokyo", now)).toBe("Tomorrow 08:30");
  });

  it.each([
    ["this year", "2026-03-10T15:45:00Z", false, "Tue 10 Mar"],
    ["with its time", "2026-03-10T15:45:00Z", true, "Tue 10 Mar, 15:45"],
    ["another year", "2025-12-31T10:00:00Z", false, "Wed 31 Dec 2025"],
  ])("formatDay: %s", (_name, time, withTime, expected) => {
    expect(formatDay(time, withTime, "UTC", now)).toBe(expected);
  });

  it.each([
    [30 * 1000, "now"],
    [-5 * 60_000, "now"],
    [90 * 60_000, "1h"],
    [59 * 60_000, "59m"],
    [3 * 1440 * 60_000, "3d"],
  ])("formatAge of %i ms ago is %s", (ago, expected) => {
    expect(formatAge(now - ago, now)).toBe(expected);
  });

  it("formatAge gives null for an unreadable time", () => {
    expect(formatAge("never", now)).toBeNull();
  });

  it.each([
    [0, "Today"],
    [-2, "Today"],
    [1, "Yesterday"],
    [6, "This week"],
    [7, "Older"],
  ])("ageGroup %i local days ago is %s", (days, expected) => {
    const local = new Date(now);
    local.setDate(local.getDate() - days);
    expect(ageGroup(local.getTime(), now)).toBe(expected);
  });

  it("tells day-first locales from month-first ones", () => {
    expect(localeDayFirst("en-GB")).toBe(true);
    expect(localeDayFirst("en-US")).toBe(false);
  });
});
