import { describe, expect, it } from "vitest";
import { parseQuickAdd, parseQuickStart, type ParseOptions, type QuickAddResult } from "./parse.ts";
import { zoneClock } from "../../../core/model/dates.ts";

const ZONE = "Europe/London";
/** Wednesday 16 December 2026, 10:00 in London (UTC in winter). */
const WED_10 = Date.UTC(2026, 11, 16, 10, 0);
const at = (y: number, m: number, d: number, h = 0, mi = 0) => new Date(Date.UTC(y, m - 1, d, h, mi)).toISOString();

const boards = [
  { ref: "1:work", name: "Work" },
  { ref: "1:home", name: "Home" },
];
const columns = [
  { ref: "todo", name: "To do" },
  { ref: "doing", name: "Doing" },
];
const opts = (over: Partial<ParseOptions> = {}): ParseOptions => ({ now: WED_10, timezone: ZONE, dayFirst: true, boards, columns, ...over });

type Expect = Partial<Omit<QuickAddResult, "tokens">>;

function check(text: string, expected: Expect, over: Partial<ParseOptions> = {}) {
  const result = parseQuickAdd(text, opts(over));
  const picked = Object.fromEntries(Object.keys(expected).map((k) => [k, result[k as keyof QuickAddResult]]));
  expect(picked).toEqual(expected);
  return result;
}

describe("parseQuickAdd", () => {
  it("reads the headline line into a title and its fields", () => {
    const r = check("Call Sam tomorrow 2pm, 45 min #home @Home in Doing", {
      title: "Call Sam",
      start_at: at(2026, 12, 17, 14),
      start_has_time: true,
      allotted_minutes: 45,
      until: false,
      labels: ["home"],
      board_key: "1:home",
      column_id: "doing",
    });
    expect(r.tokens.map((t) => [t.kind, t.text, t.label])).toEqual([
      ["start", "tomorrow 2pm", "Tomorrow 14:00"],
      ["duration", "45 min", "45 min"],
      ["label", "#home", "#home"],
      ["board", "@Home", "Home"],
      ["column", "in Doing", "Doing"],
    ]);
  });

  it("leaves a board followed by an unknown column phrase in the title", () => {
    // Without columns "in Doing" is not a token, so nothing can end "@Home" there.
    check("Call Sam @Home in Doing", { title: "Call Sam @Home in Doing", board_key: null }, { columns: [] });
  });

  it.each<[string, number, Expect]>([
    ["Pay rent by friday", Date.UTC(2026, 11, 18, 9), { title: "Pay rent", due_at: at(2026, 12, 25), due_has_time: false, start_at: null }],
    ["Lunch at 3", WED_10, { title: "Lunch", start_at: at(2026, 12, 16, 15), start_has_time: true }],
    ["Lunch at 3", Date.UTC(2026, 11, 16, 16), { title: "Lunch", start_at: at(2026, 12, 17, 15) }],
    ["Lunch at 03", WED_10, { title: "Lunch", start_at: at(2026, 12, 17, 3) }],
    ["Lunch at 7", WED_10, { start_at: at(2026, 12, 16, 19) }],
    ["Lunch at 12", WED_10, { start_at: at(2026, 12, 16, 12) }],
    ["Call at 1430", WED_10, { title: "Call", start_at: at(2026, 12, 16, 14, 30) }],
    ["Call at 3.30", WED_10, { title: "Call", start_at: at(2026, 12, 16, 15, 30) }],
    ["Call 3:30", WED_10, { title: "Call", start_at: at(2026, 12, 16, 15, 30) }],
    ["Call 03:30", WED_10, { title: "Call", start_at: at(2026, 12, 17, 3, 30) }],
    ["Meet at 3 people", WED_10, { title: "Meet at 3 people", start_at: null }],
    ["Standup noon", WED_10, { title: "Standup", start_at: at(2026, 12, 16, 12) }],
    ["Backup midnight", WED_10, { title: "Backup", start_at: at(2026, 12, 17, 0) }],
    ["Party tonight", WED_10, { title: "Party", start_at: at(2026, 12, 16, 20), start_has_time: true }],
    ["Pay 12:75", WED_10, { title: "Pay 12:75", start_at: null }],
    ["Ship 13pm", WED_10, { title: "Ship 13pm", start_at: null }],
  ])("times: %s (at %s)", (text, now, expected) => {
    check(text, expected, { now });
  });

  it.each<[string, boolean, Expect]>([
    ["Meet 12/3", true, { title: "Meet", start_at: at(2027, 3, 12) }],
    ["Meet 12/3", false, { title: "Meet", start_at: at(2027, 12, 3) }],
    ["24/7 support", true, { title: "24/7 support", start_at: null }],
    ["Renew 31/02/2026", true, { title: "Renew 31/02/2026", start_at: null }],
    ["Renew 2026-02-30", true, { title: "Renew 2026-02-30", start_at: null }],
    ["Renew 2027-01-05", true, { title: "Renew", start_at: at(2027, 1, 5) }],
    ["Renew 5-1-2027", true, { title: "Renew", start_at: at(2027, 1, 5) }],
    ["Renew 5/1/27", true, { title: "Renew", start_at: at(2027, 1, 5) }],
    ["Leap day 29 feb", true, { title: "Leap day", start_at: at(2028, 2, 29) }],
    ["Leap day 29 feb 2027", true, { title: "Leap day 29 feb 2027", start_at: null }],
    ["Trip 3rd of March", true, { title: "Trip", start_at: at(2027, 3, 3) }],
    ["Trip march 3rd, 2028", true, { title: "Trip", start_at: at(2028, 3, 3) }],
    ["Trip Dec. 16", true, { title: "Trip", start_at: at(2026, 12, 16) }],
    ["Trip 15 dec", true, { title: "Trip", start_at: at(2027, 12, 15) }],
    ["Pay 50%", true, { title: "Pay 50%", start_at: null }],
  ])("dates: %s (day first %s)", (text, dayFirst, expected) => {
    check(text, expected, { dayFirst });
  });

  it.each<[string, number, Expect]>([
    ["Plan next week", WED_10, { title: "Plan", start_at: at(2026, 12, 21) }],
    ["Plan this week", WED_10, { title: "Plan this week", start_at: null }],
    ["Plan next month", WED_10, { title: "Plan", start_at: at(2027, 1, 1) }],
    ["Plan this month", WED_10, { start_at: null }],
    ["Plan next monday", WED_10, { start_at: at(2026, 12, 21) }],
    ["Plan next monday", Date.UTC(2026, 11, 20, 10), { start_at: at(2026, 12, 21) }],
    ["Plan next sunday", Date.UTC(2026, 11, 20, 10), { start_at: at(2026, 12, 27) }],
    ["Plan this monday", WED_10, { start_at: at(2026, 12, 21) }],
    ["Plan this friday", WED_10, { start_at: at(2026, 12, 18) }],
    ["Plan wednesday", WED_10, { title: "Plan", start_at: at(2026, 12, 23) }],
    ["Plan thu", WED_10, { start_at: at(2026, 12, 17) }],
    ["Plan in 3 days", WED_10, { title: "Plan", start_at: at(2026, 12, 19), start_has_time: false }],
    ["Plan in 2 weeks", WED_10, { start_at: at(2026, 12, 30) }],
    ["Plan in 2 months", WED_10, { start_at: at(2027, 2, 16) }],
    ["Plan in 1 month", Date.UTC(2027, 0, 31, 10), { start_at: at(2027, 2, 28) }],
    ["Plan in 2 hours", Date.UTC(2026, 11, 16, 10, 7, 30), { start_at: at(2026, 12, 16, 12, 7), start_has_time: true }],
    ["Plan in 0 days", WED_10, { title: "Plan in 0 days", start_at: null }],
  ])("relative days: %s", (text, now, expected) => {
    check(text, expected, { now });
  });

  it.each<[string, Expect]>([
    ["Watch the sun set", { title: "Watch the sun set", start_at: null }],
    ["Buy sun cream", { title: "Buy sun cream", start_at: null }],
    ["Black Friday sale", { title: "Black Friday sale", start_at: null }],
    ["Good friday", { start_at: null }],
    ["Fix sat nav", { title: "Fix sat nav", start_at: null }],
    ["Talk to wed planner", { start_at: null }],
    ["Meet Sat Jones", { start_at: null }],
    ["Meet sat at 3pm", { title: "Meet", start_at: at(2026, 12, 19, 15) }],
    ["Meet Saturday Jones", { title: "Meet Jones", start_at: at(2026, 12, 19) }],
  ])("weekday exclusions: %s", (text, expected) => {
    check(text, expected);
  });

  it.each<[string, Expect]>([
    ["Write 45 min", { title: "Write", allotted_minutes: 45 }],
    ["Write for 2 hours", { title: "Write", allotted_minutes: 120 }],
    ["Write 1h30", { title: "Write", allotted_minutes: 90 }],
    ["Write 1.5h", { title: "Write", allotted_minutes: 90 }],
    ["Write 1 hour 15 minutes", { title: "Write", allotted_minutes: 75 }],
    ["Write 1440 min", { title: "Write", allotted_minutes: 1440 }],
    ["Write 24 hours", { allotted_minutes: 1440 }],
    ["Write 1441 min", { title: "Write 1441 min", allotted_minutes: null }],
    ["Write 25 hours", { title: "Write 25 hours", allotted_minutes: null }],
    ["Write next 2 hours", { title: "Write", allotted_minutes: 120, until: true }],
  ])("lengths: %s", (text, expected) => {
    check(text, expected);
  });

  it.each<[string, Expect, string]>([
    ["Think for the next 2 hours", { title: "Think", allotted_minutes: 120, until: true }, "Next 2 h"],
    ["Think the next 20 min", { title: "Think", allotted_minutes: 20, until: true }, "Next 20 min"],
    ["Think for next 3 h", { title: "Think", allotted_minutes: 180, until: true }, "Next 3 h"],
    ["Think next 1h30", { title: "Think", allotted_minutes: 90, until: true }, "Next 1 h 30 min"],
    ["Think for 2 hours", { title: "Think", allotted_minutes: 120, until: false }, "2 h"],
    // Without a length after it, "the next" is no lead-in: the words stay.
    ["Read the next chapter", { title: "Read the next chapter", allotted_minutes: null }, ""],
  ])("a length for the next while: %s", (text, expected, label) => {
    const r = check(text, expected);
    expect(r.tokens.map((t) => t.label).join()).toBe(label);
  });

  it.each<[string, number, Expect, string?]>([
    ["Focus until 5pm", Date.UTC(2026, 11, 16, 16), { title: "Focus", allotted_minutes: 60, until: true, due_at: null }, "Until 17:00 (1 h)"],
    ["Focus until 5pm", Date.UTC(2026, 11, 16, 18), { title: "Focus", due_at: at(2026, 12, 17, 17), allotted_minutes: null }, "Due Tomorrow 17:00"],
    ["Report due now", WED_10, { title: "Report", due_now: true, due_at: at(2026, 12, 16, 10) }, "Due now"],
    ["Report deadline: friday", WED_10, { title: "Report", due_at: at(2026, 12, 18) }, "Due Fri 18 Dec"],
    ["Report before 2027-01-04", WED_10, { title: "Report", due_at: at(2027, 1, 4) }, "Due Mon 4 Jan 2027"],
  ])("due and until: %s", (text, now, expected, label) => {
    const r = check(text, expected, { now });
    if (label) expect(r.tokens[0].label).toBe(label);
  });

  it.each<[string, Expect]>([
    ["now today", { start_now: true, start_at: at(2026, 12, 16, 10), title: "" }],
    ["now tomorrow 9am", { start_now: false, start_at: at(2026, 12, 17, 9), title: "now" }],
    ["Write now", { start_now: true, title: "Write" }],
    ["Write now #x", { start_now: true, title: "Write", labels: ["x"] }],
    ["Do it now please", { start_now: false, title: "Do it now please" }],
    ["tomorrow tomorrow", { title: "tomorrow", start_at: at(2026, 12, 17) }],
    ["Plan #Home #home", { title: "Plan", labels: ["Home"] }],
    ["Write #123 notes", { title: "Write #123 notes", labels: [] }],
    ["Send report for friday", { title: "Send report", start_at: at(2026, 12, 18) }],
    ["Call Sam , tomorrow , ok", { title: "Call Sam, ok" }],
    ["Finish it tomorrow !", { title: "Finish it!" }],
    ["Check in on friday", { title: "Check in" }],
    // A dangling "in" stays: "Log in tomorrow" is a task about logging in.
    ["Log in tomorrow", { title: "Log in", start_at: at(2026, 12, 17) }],
    ["Call the bank at", { title: "Call the bank at" }],
    ["Ring Bob by @Home", { title: "Ring Bob", board_key: "1:home" }],
  ])("choosing and the title: %s", (text, expected) => {
    check(text, expected);
  });

  it.each<[string, Expect]>([
    ["/pomo 50 Write", { timer_mode: "pomodoro", timer_minutes: 50, title: "Write" }],
    ["Write /pomo 3", { timer_mode: "pomodoro", timer_minutes: null, title: "Write 3" }],
    ["Write /open 30", { timer_mode: "open", timer_minutes: null, title: "Write 30" }],
    ["Write /allot 1440", { timer_mode: "allotted", timer_minutes: 1440, title: "Write" }],
    ["Write /allot 1441", { timer_mode: "allotted", timer_minutes: null, title: "Write 1441" }],
    ["Write /allotted 2h", { timer_mode: "allotted", timer_minutes: 120, title: "Write" }],
    ["Write /pomodoro 45 min", { timer_mode: "pomodoro", timer_minutes: 45, title: "Write" }],
  ])("timer types: %s", (text, expected) => {
    check(text, expected);
  });

  it.each<[string, string | null, string]>([
    ["Fix @C++ (dev)", "a", "Fix"],
    ["Fix @c++ (DEV) tomorrow", "a", "Fix"],
    ["Fix @C++ (dev), then test", "a", "Fix, then test"],
    ["Fix on C++ (dev) #build", "a", "Fix"],
    ["Ship @C++ (dev).", "a", "Ship."],
    ["Call @Acme, Inc. in Doing", "g", "Call"],
    ["Plan @R&D: 2027 today", "h", "Plan"],
    ["Plan @Ada's list", "i", "Plan"],
    // A name must end where a word does: "@C++ (devices)" names no board.
    ["Fix @C++ (devices)", null, "Fix @C++ (devices)"],
  ])("recognises a board named with punctuation: %s", (text, board, title) => {
    const named = [
      { ref: "a", name: "C++ (dev)" },
      { ref: "g", name: "Acme, Inc." },
      { ref: "h", name: "R&D: 2027" },
      { ref: "i", name: "Ada's list" },
    ];
    const r = parseQuickAdd(text, opts({ boards: named }));
    expect([r.board_key, r.title]).toEqual([board, title]);
  });

  it("matches names literally, with any white space inside, longest first", () => {
    const odd = [
      { ref: "a", name: "C++ (dev)" },
      { ref: "b", name: "a.*b" },
      { ref: "c", name: "[x" },
      { ref: "d", name: "   " },
      { ref: "e", name: "Home" },
      { ref: "f", name: "Home Office" },
    ];
    const read = (text: string) => parseQuickAdd(text, opts({ boards: odd })).board_key;
    expect(read("Fix @C++ (dev)")).toBe("a");
    expect(read("Fix @a.*b")).toBe("b");
    expect(read("Fix @aXXb")).toBe(null);
    expect(read("Fix @[x")).toBe("c");
    expect(read("Fix @home   office")).toBe("f");
    expect(read("Fix on Home")).toBe("e");
    expect(read("Fix @")).toBe(null);
  });

  it("answers any string without throwing", () => {
    const long = "x".repeat(10_000);
    const cases = [long, "😀 tomorrow \ud800 @Home \udc00", "", "   ", "@Home ".repeat(2000), "at 3 ".repeat(2000)];
    for (const text of cases) {
      const r = parseQuickAdd(text, opts());
      expect(typeof r.title).toBe("string");
    }
    expect(parseQuickAdd("😀 tomorrow", opts()).title).toBe("😀");
    expect(parseQuickAdd("@Home ".repeat(2000), opts()).board_key).toBe("1:home");
  });

  it("reads an unknown zone as UTC", () => {
    check("Call at 3pm", { start_at: at(2026, 12, 16, 15) }, { timezone: "Not/AZone" });
    check("Call at 3pm", { start_at: new Date(Date.UTC(2026, 11, 16, 20)).toISOString() }, { timezone: "America/New_York" });
  });

  it("keeps excluded kinds in the title", () => {
    const r = parseQuickAdd("Call Sam tomorrow 45 min", opts(), ["start"]);
    expect(r.title).toBe("Call Sam tomorrow");
    expect(r.start_at).toBe(null);
    expect(r.allotted_minutes).toBe(45);
  });
});

describe("parseQuickStart", () => {
  const base = { now: WED_10, timezone: ZONE, dayFirst: true };
  it.each<[string, { at: string; has_time: boolean } | null, ReturnType<typeof parseQuickStart>]>([
    ["now", null, { at: at(2026, 12, 16, 10), has_time: true, label: "Today 10:00", filled: "both" }],
    ["  due friday", null, { at: at(2026, 12, 18), has_time: false, label: "Fri 18 Dec", filled: "date" }],
    ["friday", { at: at(2026, 12, 16, 9, 30), has_time: true }, { at: at(2026, 12, 18, 9, 30), has_time: true, label: "Fri 18 Dec 09:30", filled: "date" }],
    ["3", null, { at: at(2026, 12, 16, 15), has_time: true, label: "Today 15:00", filled: "both" }],
    ["9", null, { at: at(2026, 12, 17, 9), has_time: true, label: "Tomorrow 09:00", filled: "both" }],
    ["9", { at: at(2026, 12, 24), has_time: false }, { at: at(2026, 12, 24, 9), has_time: true, label: "Thu 24 Dec 09:00", filled: "time" }],
    ["tomorrow 5pm.", null, { at: at(2026, 12, 17, 17), has_time: true, label: "Tomorrow 17:00", filled: "both" }],
    ["tomorrow please", null, null],
    ["", null, null],
  ])("reads %j", (text, current, expected) => {
    expect(parseQuickStart(text, base, current)).toEqual(expected);
  });

  it("moves a clock the zone skips by the zone's offset", () => {
    const reading = parseQuickStart("28 march 2027 1:30am", base, null)!;
    expect(reading.label).toBe("Sun 28 Mar 2027 02:30");
    expect(zoneClock(Date.parse(reading.at), ZONE).clock).toEqual({ h: 2, mi: 30 });
  });
});
