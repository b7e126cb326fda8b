import { describe, expect, it } from "vitest";
import { SessionFold } from "../../model/fold.ts";
import type { Changeover, Rhythm, SessionEvent, TimerMode } from "../../../core/hub/sessionTypes.ts";
import { ringBoxSize } from "../RingBox.tsx";
import { calendarHintEvent, nextCalendarRows, rowCap, rowsFit, type CalendarFit } from "./calendar.ts";
import { ageText, providerAppLink, shortcutHint, shortListName } from "./helpers.ts";
import {
  backLateChoices,
  backLateOffered,
  blockDots,
  blockLine,
  breakEarnedNow,
  earliestReturn,
  focusMode,
  forgotChoices,
  heldHeading,
  keptWorkingOffered,
  missedBreakPrompt,
  overBreakPrompt,
  parseBackTime,
  ringCaptionStyle,
  ringFontSize,
  ringView,
  runControls,
  sessionControls,
  type FocusInputs,
} from "./rules.ts";

const t = new Date(2026, 0, 12, 9, 0, 0).getTime();
const M = 60_000;
const at = (min: number) => t + min * M;
const ev = (type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent => ({ type, at: at(min), ...extra });
const rhythm = (changeover: Changeover, over: Partial<Rhythm> = {}): Rhythm => ({
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover,
  ...over,
});
const fold = (events: SessionEvent[], nowMin: number, r: Rhythm | null = null, mode: TimerMode = "pomodoro", work = 25) =>
  SessionFold(events, work, at(nowMin), mode, r);
const start = ev("start", 0);
const settings = { short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5 };

describe("screen mode", () => {
  const none: FocusInputs = { running: false, held: false, receipt: false, standaloneBreak: false, loading: false };
  it.each([
    ["timer", { running: true, held: true, receipt: true, standaloneBreak: true, loading: true }],
    ["held", { held: true, receipt: true, standaloneBreak: true, loading: true }],
    ["receipt", { receipt: true, standaloneBreak: true, loading: true }],
    ["break", { standaloneBreak: true, loading: true }],
    ["loading", { loading: true }],
    ["idle", {}],
  ] as const)("shows %s first when it applies", (mode, inputs) => {
    expect(focusMode({ ...none, ...inputs })).toBe(mode);
  });
});

describe("run controls by phase", () => {
  it.each([
    ["manual, 1 min left: no ride offer before the bell", [start], 24, "manual", ["interrupt", "switch", "end"]],
    ["tap, 3 min left: not yet", [start], 22, "tap", ["interrupt", "switch", "end"]],
    ["tap, 2 min left: offered", [start], 23, "tap", ["interrupt", "switch", "end", "rideTheWave"]],
    ["tap, chosen: the riding note instead", [start, ev("overtime", 23.5)], 24, "tap", ["interrupt", "switch", "end", "riding"]],
    ["auto, 1 min left: offered", [start], 24, "auto", ["interrupt", "switch", "end", "rideTheWave"]],
    ["paused", [start, ev("pause", 5)], 8, "tap", ["reasons", "resume", "switch", "end", "forgot"]],
    ["bell (manual)", [start], 27, "manual", ["takeBreak", "rideTheWave", "smallEnd"]],
    ["overtime", [start, ev("overtime", 26)], 30, "manual", ["interrupt", "takeBreak", "end"]],
    ["break, 1 min in", [start], 26, "tap", ["startBlock", "switch", "keptWorking", "smallEnd"]],
    ["break over", [start], 31, "tap", ["breakOverText", "startBlock", "switch", "workedThroughBreak", "smallEnd"]],
  ] as const)("%s", (_name, events, now, changeover, want) => {
    const state = fold([...events], now, rhythm(changeover));
    expect(runControls(state, { chain: false }, at(now))).toEqual(want);
  });

  it("puts the chain button in place of the end while a job chain runs", () => {
    expect(runControls(fold([start], 10, rhythm("tap")), { chain: true }, at(10))).toEqual(["interrupt", "switch", "chain"]);
    expect(runControls(fold([start, ev("pause", 5)], 8, rhythm("tap")), { chain: true }, at(8))).toContain("chain");
  });
});

describe("controls without a rhythm", () => {
  it.each([
    ["focus", [start], 10, false, ["interrupt", "stop"]],
    ["focus in a chain", [start], 10, true, ["interrupt", "chain"]],
    ["overtime", [start, ev("overtime", 26)], 30, false, ["interrupt", "stopTearOff"]],
    ["paused", [start, ev("pause", 5)], 8, false, ["reasons", "resume", "stop", "forgot"]],
    ["bell", [start], 30, false, ["rideCard", "tearOffCard"]],
    ["bell in a chain", [start], 30, true, ["rideCard", "chainCard"]],
  ] as const)("%s", (_name, events, now, chain, want) => {
    expect(sessionControls(fold([...events], now), { chain })).toEqual(want);
  });
});

describe("I kept working", () => {
  it.each([
    ["15-min break, 4 min in", 15, 4, true],
    ["15-min break, 5 min in", 15, 5, false],
    ["15-min break, 6 min in", 15, 6, false],
    ["4-min break, just begun", 4, 0.1, true],
    ["4-min break, 3.9 min in", 4, 3.9, true],
  ])("%s: offered %s", (_name, breakMinutes, minutesIn, offered) => {
    const r = rhythm("tap", { short_break_minutes: breakMinutes });
    const now = 25 + minutesIn;
    expect(keptWorkingOffered(fold([start], now, r), at(now))).toBe(offered);
  });

  it("is not offered once the break is over", () => {
    const r = rhythm("tap", { short_break_minutes: 4 });
    expect(keptWorkingOffered(fold([start], 30, r), at(30))).toBe(false);
  });
});

describe("forgot to resume", () => {
  it.each([
    ["12:00", 12 * M, [2, 5, 10]],
    ["10:20", 10 * M + 20_000, [2, 5]],
    ["2:30 exactly", 150_000, []],
    ["2:31", 151_000, [2]],
    ["an hour", 60 * M, [2, 5, 10, 20, 30]],
  ])("paused for %s offers %j", (_name, paused, want) => {
    expect(forgotChoices(t, t + paused)).toEqual(want);
  });
});

describe("prompts after a block that began by itself", () => {
  const r = rhythm("auto");
  // Block 1 rang at 25, its 5-minute break ran to 30, block 2 began by itself at 30.
  it.each([
    ["1 min into the auto block", 31, true],
    ["19 min in", 49, true],
    ["20 min in", 50, false],
    ["25 min in", 55, false],
  ])("back-late prompt %s: %s", (_name, now, offered) => {
    expect(backLateOffered(fold([start], now, r), at(now))).toBe(offered);
  });

  it("offers the missed-break question while the block's focus is under 15 minutes, counting the minutes since the break began", () => {
    expect(missedBreakPrompt(fold([start], 44, r), at(44))).toEqual({ minutes: 19, block: 1, since: at(25) });
    expect(missedBreakPrompt(fold([start], 45, r), at(45))).toBeNull();
    expect(missedBreakPrompt(fold([start], 10, r), at(10))).toBeNull();
  });

  it("offers the same question after a break is over, for the current block", () => {
    expect(overBreakPrompt(fold([start], 33, rhythm("tap")), at(33))).toEqual({ minutes: 8, block: 1 });
    expect(overBreakPrompt(fold([start], 28, rhythm("tap")), at(28))).toBeNull();
  });

  it("offers only the quick back times not before the earliest return, raised past the block's interruptions", () => {
    const choices = (events: SessionEvent[], now: number) => backLateChoices(fold(events, now, r), at(now)).map((c) => c.minutes);
    expect(choices([start], 37)).toEqual([0, 5]);
    expect(choices([start], 41)).toEqual([0, 5, 10]);
    expect(choices([start, ev("pause", 32), ev("resume", 38)], 41)).toEqual([0]);
    expect(earliestReturn(fold([start, ev("pause", 32), ev("resume", 38)], 41, r))).toBe(at(38));
    expect(earliestReturn(fold([start, ev("pause", 32)], 41, r))).toBeNull();
  });

  it.each([
    ["a time between the earliest return and now", "09:35", at(35)],
    ["a minute before the earliest return, clamped to it", "09:29", at(30)],
    ["two minutes before it", "09:28", null],
    ["now", "09:40", at(40)],
    ["a minute ahead, clamped to now", "09:41", at(40)],
    ["far ahead (yesterday, so too early)", "10:30", null],
    ["25:99", "25:99", null],
    ["empty", "", null],
    ["words", "soon", null],
  ])("reads a typed back time: %s", (_name, text, want) => {
    expect(parseBackTime(text, at(40), at(30))).toBe(want);
  });
});

describe("ring captions and clocks", () => {
  const ctx = (events: SessionEvent[], r: Rhythm | null = null, mode: TimerMode = "pomodoro", work = 25, kind: "travel" | null = null) => ({
    session: { events, work_minutes: work, mode, rhythm: r, kind },
    settings,
    todayBells: 0,
  });
  const view = (events: SessionEvent[], now: number, r: Rhythm | null = null, mode: TimerMode = "pomodoro", work = 25, kind: "travel" | null = null) =>
    ringView(fold(events, now, r, mode, work), ctx(events, r, mode, work, kind), at(now));

  it.each([
    ["focus", [start], 10, null, "pomodoro", 25, null, { clock: "15:00", caption: "Focus", tone: "focus" }],
    ["travel", [start], 10, null, "pomodoro", 25, "travel", { caption: "Travel" }],
    ["open timer", [start], 10, null, "open", 25, null, { clock: "10:00", caption: "Open timer", lap: null }],
    ["open past an hour", [start], 75, null, "open", 25, null, { clock: "1:15:00", small: true, lap: "lap 2 · 1h on the ring" }],
    ["allotted", [start], 10, null, "allotted", 45, null, { clock: "35:00", caption: "45m allotted" }],
    ["paused, short", [start, ev("pause", 10)], 12, null, "pomodoro", 25, null, { clock: "02:00", caption: "15:00 left", tone: "coral", longPause: false }],
    ["paused, long", [start, ev("pause", 10)], 15, null, "pomodoro", 25, null, { longPause: true }],
    ["paused, open", [start, ev("pause", 10)], 12, null, "open", 25, null, { caption: "Interrupted · 10:00 worked" }],
    ["bell", [start], 30, null, "pomodoro", 25, null, { clock: "00:00", caption: "Block complete", pulse: true }],
    ["allotted overrun", [start], 55, null, "allotted", 45, null, { clock: "+10:00", caption: "over the 45m allotment", tone: "amber" }],
    ["riding before the bell", [start, ev("overtime", 20)], 22, rhythm("tap"), "pomodoro", 25, null, { caption: "Riding the wave past the bell" }],
    ["break", [start], 27, rhythm("tap"), "pomodoro", 25, null, { clock: "03:00", caption: "Step away · back at 09:30", tone: "break" }],
    ["break over", [start], 31, rhythm("tap"), "pomodoro", 25, null, { caption: "Ready when you are", tone: "muted", breakFraction: 0 }],
  ] as const)("%s", (_name, events, now, r, mode, work, kind, want) => {
    expect(view([...events], now, r, mode, work, kind)).toMatchObject(want);
  });

  it("earns a rhythm's break by folding a break taken now, and a break without a rhythm by today's bells", () => {
    const r = rhythm("tap", { flow_break_ratio: 5 });
    // Riding from before the bell: 25 focus + 25 overtime = 50 minutes of work, 10 minutes earned at 1 in 5.
    const riding = view([start, ev("overtime", 24)], 50, r);
    expect(riding).toMatchObject({ clock: "+25:00", caption: "Riding the wave · break 10m earned", tone: "flow" });
    expect(breakEarnedNow({ events: [start, ev("overtime", 24)], work_minutes: 25, mode: "pomodoro", rhythm: r }, at(30))).toBe(6);
    expect(breakEarnedNow({ events: [start, ev("overtime", 24)], work_minutes: 25, mode: "pomodoro", rhythm: r }, at(26))).toBe(5);
    const plain = [start, ev("overtime", 26)];
    const third = ringView(fold(plain, 30), { ...ctx(plain), todayBells: 3 }, at(30));
    expect(third.caption).toBe("Riding the wave · break 15m earned");
  });

  it("scales fonts with the ring and keeps captions readable", () => {
    expect(ringFontSize(58, 280)).toBe(58);
    expect(ringFontSize(58, 140)).toBe(29);
    expect(ringFontSize(58, 400)).toBe(58);
    expect(ringCaptionStyle(280).fontSize).toBeCloseTo(11.2, 6);
    expect(ringCaptionStyle(100).fontSize).toBeCloseTo(6.67, 2);
    expect(ringCaptionStyle(400).fontSize).toBe(12.5);
    expect(ringCaptionStyle(200)).toEqual({ fontSize: 10, whiteSpace: "nowrap" });
  });
});

describe("block line and dots", () => {
  it.each([
    ["block 1 in focus", [start], 10, [false], "Block 1"],
    ["block 1 at the bell", [start], 26, [true], "Block 1"],
    ["block 1's break", [start, ev("break", 26)], 27, [true], "Block 1 done 5 minute break"],
    ["break over", [start, ev("break", 26)], 40, [true], "Block 1 done"],
    ["block 2", [start, ev("break", 26), ev("focus", 31)], 35, [true, false], "Block 2"],
    ["block 1 paused before the bell", [start, ev("pause", 10)], 12, [false], "Block 1"],
    ["block 1 paused in overtime", [start, ev("overtime", 26), ev("pause", 30)], 32, [true], "Block 1"],
    ["block 2 paused before its bell", [start, ev("break", 26), ev("focus", 31), ev("pause", 40)], 45, [true, false], "Block 2"],
  ] as const)("%s", (_name, events, now, dots, line) => {
    const state = fold([...events], now, rhythm("manual"));
    expect(blockDots(state)).toEqual(dots);
    expect(blockLine(state)).toBe(line);
  });

  it("shows at most 12 dots, the latest", () => {
    const events: SessionEvent[] = [start];
    for (let b = 0; b < 20; b++) events.push(ev("break", 25 + b * 30 + 1), ev("focus", 25 + b * 30 + 5));
    const state = fold(events, 20 * 30 + 10, rhythm("manual"));
    expect(state.block).toBe(21);
    expect(blockDots(state)).toHaveLength(12);
  });
});

describe("helpers", () => {
  it.each([
    ["Work / Clients / Acme", "Acme"],
    ["Work / Tasks", "Work / Tasks"],
    ["Home / Errands / inbox", "Errands / inbox"],
    ["Inbox", "Inbox"],
    ["", ""],
    [null, ""],
  ])("shortens the list path %j to %j", (path, want) => {
    expect(shortListName(path)).toBe(want);
  });

  it.each([
    ["missive", "https://mail.missiveapp.com/#inbox/conversations/abc", "missive://mail.missiveapp.com/#inbox/conversations/abc"],
    ["clickup", "https://app.clickup.com/t/86abc", "clickup://t/86abc"],
    ["clickup", "https://app.clickup.com.evil.example/t/1", null],
    ["missive", "http://mail.missiveapp.com/x", null],
    ["github", "https://github.com/o/r/issues/1", null],
    ["clickup", "javascript:alert(1)", null],
    ["missive", "not a link", null],
    ["trello", null, null],
  ])("gives %s's link %j the app link %j", (provider, link, want) => {
    expect(providerAppLink(provider, link)).toBe(want);
  });

  it("reads a shortcut's key text from the choice, then the default, empty when cleared or unset", () => {
    const defaults = { toggle: "Space", stop: "S" };
    expect(shortcutHint("toggle", {}, defaults)).toBe("Space");
    expect(shortcutHint("toggle", { toggle: "T" }, defaults)).toBe("T");
    expect(shortcutHint("stop", { stop: "" }, defaults)).toBe("");
    expect(shortcutHint("quickBox", {}, defaults)).toBe("");
  });

  it.each([
    [10_000, "1m ago"],
    [59 * M, "59m ago"],
    [60 * M, "1h ago"],
    [23 * 60 * M, "23h ago"],
    [25 * 60 * M, "yesterday"],
    [3 * 24 * 60 * M, "3d ago"],
  ])("says a session %s ms old is %s", (age, want) => {
    expect(ageText(t, t + age)).toBe(want);
  });
});

describe("today's calendar rows", () => {
  const fit = (over: Partial<CalendarFit> = {}): CalendarFit => ({
    windowHeight: 900,
    available: 800,
    ringLargest: 280,
    picksContent: 200,
    touch: false,
    events: 5,
    ...over,
  });

  it.each([
    [900, 3],
    [781, 3],
    [780, 2],
    [700, 2],
    [661, 2],
    [660, 0],
  ])("a window %s px high allows %s rows", (height, cap) => {
    expect(rowCap(height)).toBe(cap);
    expect(nextCalendarRows({ rows: 0, removedIn: null }, fit({ windowHeight: height })).rows).toBe(cap);
  });

  it("shows no more rows than events", () => {
    expect(nextCalendarRows({ rows: 0, removedIn: null }, fit({ events: 1 })).rows).toBe(1);
  });

  it("adds rows only while the ring and the picks keep their least sizes", () => {
    // In 420 px the ring gives down to 150 first; then two rows (122 px) leave the picks 148 px, three
    // rows (158 px) only 112.
    expect(nextCalendarRows({ rows: 0, removedIn: null }, fit({ available: 420 })).rows).toBe(2);
    expect(nextCalendarRows({ rows: 0, removedIn: null }, fit({ available: 800 })).rows).toBe(3);
    expect(rowsFit(1, fit({ available: 300, picksContent: 400 }))).toBe(false);
    expect(rowsFit(1, fit({ available: 300, picksContent: 100, ringLargest: 200 }))).toBe(false);
    // A short picks list that still shows whole fits however small it is.
    expect(rowsFit(1, fit({ available: 400, picksContent: 100, ringLargest: 200 }))).toBe(true);
  });

  it("takes the last row off when it no longer fits and does not add it back in the same layout", () => {
    const tight = fit({ available: 420 });
    const removed = nextCalendarRows({ rows: 3, removedIn: null }, tight);
    expect(removed.rows).toBe(2);
    expect(nextCalendarRows(removed, tight).rows).toBe(2);
    // A layout where the row does not fit, then the same again: still not added.
    const smaller = nextCalendarRows({ rows: 2, removedIn: null }, fit({ available: 400 }));
    expect(nextCalendarRows(smaller, fit({ available: 400 })).rows).toBe(smaller.rows);
    // A roomier layout adds it again.
    expect(nextCalendarRows(removed, fit({ available: 900 })).rows).toBe(3);
  });

  it("uses 48 px rows in touch mode", () => {
    expect(rowsFit(3, fit({ available: 560 }))).toBe(true);
    expect(rowsFit(3, fit({ available: 560, touch: true, ringLargest: 150 }))).toBe(true);
    expect(rowsFit(3, fit({ available: 420, touch: true, ringLargest: 150, picksContent: 300 }))).toBe(false);
  });
});

describe("the calendar hint", () => {
  const event = (title: string, startMin: number, endMin: number | null, allDay = false) => ({
    title,
    start: at(startMin),
    end: endMin === null ? null : at(endMin),
    allDay,
  });
  it.each([
    ["an event on now", [event("Standup", -5, 10)], "Standup"],
    ["one starting in 15 minutes", [event("Review", 15, 45)], "Review"],
    ["one starting in 16 minutes", [event("Review", 16, 45)], null],
    ["an ended one", [event("Standup", -30, -1)], null],
    ["an all-day one", [event("Holiday", -60, 600, true)], null],
    ["one titled like the task", [event("write the report ", -5, 10)], null],
    ["the first that fits", [event("Holiday", -60, 600, true), event("Call Acme", 5, 20), event("Review", 10, 40)], "Call Acme"],
    ["one without an end", [event("Open house", -5, null)], "Open house"],
  ])("%s", (_name, events, want) => {
    expect(calendarHintEvent(events, at(0), "Write the report")?.title ?? null).toBe(want);
  });
});

describe("the held run's heading", () => {
  const held = (events: SessionEvent[]) => ({ events, work_minutes: 25, mode: "pomodoro" as const, rhythm: rhythm("manual") });
  it.each([
    ["held 10 minutes into block 1", [start, ev("park", 10, { reason: "hold" })], "Run on hold · block 1, 10:00 into it"],
    ["held while paused", [start, ev("pause", 8), ev("park", 12, { reason: "hold" })], "Run on hold · block 1, 08:00 into it"],
    ["held in block 1's break", [start, ev("break", 26), ev("park", 28, { reason: "hold" })], "Run on hold · block 2 starts with the card you pick"],
    ["held at the bell", [start, ev("park", 27, { reason: "hold" })], "Run on hold · block 2 starts with the card you pick"],
  ])("%s", (_name, events, want) => {
    expect(heldHeading(held(events))).toBe(want);
  });
});

describe("ring box", () => {
  it.each([
    ["the smaller side", 400, 220, false, 220],
    ["no larger than the largest", 900, 700, false, 280],
    ["no smaller than the smallest", 100, 120, false, 150],
    ["hidden when giving way in a short box", 400, 140, true, null],
    ["kept when giving way in a box tall enough", 400, 160, true, 160],
  ])("sizes the ring to %s", (_name, width, height, giveWay, size) => {
    expect(ringBoxSize(width, height, 280, 150, giveWay)).toBe(size);
  });
});
