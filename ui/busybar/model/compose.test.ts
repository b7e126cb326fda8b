import { describe, expect, it } from "vitest";
import type { Rhythm, SessionEvent, TimerMode } from "../../sessions/model/index.ts";
import { composeBreakScreen, composeTimerScreen, type BarSession, type QueueBadge } from "./compose.ts";
import type { BarElement } from "./elements.ts";

const t0 = Date.UTC(2026, 0, 12, 9, 0, 0);
const M = 60_000;
const at = (min: number) => t0 + min * M;
const ev = (type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent => ({ type, at: at(min), ...extra });
const start = ev("start", 0);
const secs = (ms: number) => String(Math.round(ms / 1000));

const rhythm: Rhythm = {
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover: "tap",
};

function session(events: SessionEvent[], over: Partial<BarSession> = {}): BarSession {
  return {
    events,
    work_minutes: 25,
    mode: "pomodoro" as TimerMode,
    rhythm: null,
    kind: null,
    task_title: "Write the report",
    board_name: "Clients",
    ...over,
  };
}

const front = { back: false };
const byId = (els: BarElement[], id: string) => els.find((e) => e.id === id);

describe("composeTimerScreen phases", () => {
  it.each([
    // name, session, now (min), label, colour, direction, clock at (min), next change (min or null)
    ["pomodoro focus", session([start]), 0.8333, "Focus", "#8B83F0FF", "time_left", 25, 25],
    ["open focus", session([start], { mode: "open" }), 10, "Working", "#8B83F0FF", "time_since", 0, 60],
    ["open travel", session([start], { mode: "open", kind: "travel" }), 10, "Travel", "#8B83F0FF", "time_since", 0, 60],
    ["rhythm block", session([start], { rhythm }), 10, "Block 1", "#8B83F0FF", "time_left", 25, 25],
    ["allotted", session([start], { mode: "allotted", work_minutes: 90 }), 10, "Of 1h30", "#8B83F0FF", "time_left", 90, 30],
    ["paused, no reason", session([start, ev("pause", 5)]), 10, "Interrupted", "#F07A4FFF", "time_since", 5, 65],
    ["paused, reason", session([start, ev("pause", 5, { reason: "Call" })]), 10, "Call", "#F07A4FFF", "time_since", 5, 65],
    ["bell", session([start]), 30, "Block done", "#8B83F0FF", "time_since", 25, 85],
    ["overtime 25m", session([start, ev("overtime", 26)]), 30, "Past 25m", "#F0B34FFF", "time_since", 25, 85],
    ["overtime 90m", session([start, ev("overtime", 91)], { work_minutes: 90 }), 95, "Past 1h30", "#F0B34FFF", "time_since", 90, 150],
    ["break", session([start], { rhythm }), 27, "Break", "#5BB2F0FF", "time_left", 30, 30],
    ["break over", session([start], { rhythm }), 31, "Break over", "#5BB2F0FF", "time_since", 30, 90],
  ] as const)("%s", (_, s, nowMin, label, colour, direction, clockMin, nextMin) => {
    const screen = composeTimerScreen(s, at(nowMin), front);
    expect(screen).not.toBeNull();
    const els = screen!.elements;
    expect(els.map((e) => e.id)).toEqual(["clock", "title", "label"]);
    expect(els[0]).toEqual({
      id: "clock",
      type: "countdown",
      display: "front",
      timestamp: secs(at(clockMin)),
      direction,
      show_hours: "when_non_zero",
      color: colour,
      align: "top_left",
      x: 0,
      y: 0,
    });
    expect(els[2]).toEqual({
      id: "label",
      type: "text",
      display: "front",
      text: label,
      font: "tiny",
      color: colour,
      x: 72,
      y: 1,
      align: "top_right",
    });
    expect(screen!.nextChangeAt).toBe(nextMin === null ? null : at(nextMin));
  });

  it("shows the label override while paused", () => {
    const screen = composeTimerScreen(session([start, ev("pause", 5, { reason: "Call" })]), at(10), front, "Coffee");
    expect(byId(screen!.elements, "label")!.text).toBe("Coffee");
  });

  it.each([
    ["stopped", [start, ev("stop", 10)], 20],
    ["idle", [], 20],
    ["parked", [start, ev("park", 10)], 20],
  ])("draws nothing when %s", (_, events, nowMin) => {
    expect(composeTimerScreen(session(events, { rhythm }), at(nowMin), front)).toBeNull();
  });

  it("writes the title, then the back screen, with keys in order", () => {
    const s = session([start], { task_title: "\u201CQ4\u201D review \u2013 ACME\u2026", board_name: "Clients \u00A3" });
    const screen = composeTimerScreen(s, at(1), { back: true }, undefined, undefined, undefined);
    const els = screen!.elements;
    expect(els.map((e) => e.id)).toEqual(["clock", "title", "label", "back-board", "back-label"]);
    expect(JSON.stringify(els[1])).toBe(
      JSON.stringify({
        id: "title",
        type: "text",
        display: "front",
        text: '"Q4" review - ACME...',
        font: "small",
        color: "#FFFFFFFF",
        x: 0,
        y: 16,
        width: 72,
        scroll_rate: 800,
        scroll_start_delay: 1500,
        scroll_repeat_delay: 2500,
        align: "bottom_left",
      }),
    );
    expect(JSON.stringify(els.slice(3))).toBe(
      JSON.stringify([
        { id: "back-board", type: "text", display: "back", text: "Clients GBP", font: "large", color: "#FFFFFFFF", x: 4, y: 30, width: 152, scroll_rate: 800 },
        { id: "back-label", type: "text", display: "back", text: "Focus", font: "normal", color: "#A09FAEFF", x: 4, y: 8 },
      ]),
    );
  });

  it("uses the title override, and a dash for a missing title", () => {
    expect(byId(composeTimerScreen(session([start]), at(1), front, undefined, null, "Next up")!.elements, "title")!.text).toBe("Next up");
    expect(byId(composeTimerScreen(session([start], { task_title: null }), at(1), front)!.elements, "title")!.text).toBe("-");
  });
});

describe("the hour rule", () => {
  const open = session([start], { mode: "open" });
  const badge: QueueBadge = { count: 4, colour: "#8B83F0FF" };

  it("moves the badge from x 21 to 31 when the clock crosses an hour", () => {
    const before = composeTimerScreen(open, at(59), front, undefined, badge)!;
    expect(byId(before.elements, "queue-icon")!.x).toBe(21);
    expect(before.nextChangeAt).toBe(at(60));
    const after = composeTimerScreen(open, before.nextChangeAt!, front, undefined, badge)!;
    expect(byId(after.elements, "queue-icon")!.x).toBe(31);
    expect(byId(after.elements, "queue")!.x).toBe(38);
    expect(after.nextChangeAt).toBeNull();
  });

  it("counting down, the hour mark comes before the end", () => {
    const long = session([start], { mode: "allotted", work_minutes: 150 });
    expect(composeTimerScreen(long, at(10), front)!.nextChangeAt).toBe(at(90));
    const shown = composeTimerScreen(long, at(90), front, undefined, badge)!;
    expect(byId(shown.elements, "queue-icon")!.x).toBe(31);
    const past = composeTimerScreen(long, at(90) + 1000, front, undefined, badge)!;
    expect(byId(past.elements, "queue-icon")!.x).toBe(21);
    expect(past.nextChangeAt).toBe(at(150));
  });
});

describe("the queue badge", () => {
  const focus = session([start]);
  const iconRows = (colour: string, rows: string[]) => ["! XPM2", "5 5 2 1", `# c ${colour}`, ". c none", ...rows].join("\n");

  it("draws the three-bar icon, the count and a right-aligned label that fits", () => {
    const els = composeTimerScreen(focus, at(1), front, undefined, { count: 4, colour: "#F0B34FFF" })!.elements;
    expect(els.map((e) => e.id)).toEqual(["clock", "title", "queue-icon", "queue", "label"]);
    expect(els[2]).toEqual({
      id: "queue-icon",
      type: "xpmbitmap",
      display: "front",
      data: iconRows("#F0B34F", ["#####", ".....", "#####", ".....", "#####"]),
      align: "top_left",
      x: 21,
      y: 2,
    });
    expect(els[3]).toEqual({ id: "queue", type: "text", display: "front", text: "4", font: "small", color: "#F0B34FFF", x: 28, y: 0, align: "top_left" });
    expect(els[4]).toMatchObject({ id: "label", x: 72, align: "top_right", color: "#8B83F0FF" });
    expect(els[4]).not.toHaveProperty("width");
  });

  it("leaves the badge out at a count of 0", () => {
    const els = composeTimerScreen(focus, at(1), front, undefined, { count: 0, colour: "#8B83F0FF", fresh: 2 })!.elements;
    expect(els.map((e) => e.id)).toEqual(["clock", "title", "label"]);
  });

  it("draws the green arrow and the fresh count after the count", () => {
    const els = composeTimerScreen(focus, at(1), front, undefined, { count: 12, colour: "#8B83F0FF", fresh: 2 })!.elements;
    expect(els.map((e) => e.id)).toEqual(["clock", "title", "queue-icon", "queue", "fresh-icon", "fresh", "label"]);
    // k = 21 + 7 + 5 × 2 + 2
    expect(els[4]).toMatchObject({ x: 40, y: 2, data: iconRows("#5ED6A0", ["..#..", ".###.", "#####", "..#..", "..#.."]) });
    expect(els[5]).toEqual({ id: "fresh", type: "text", display: "front", text: "2", font: "small", color: "#5ED6A0FF", x: 46, y: 0, align: "top_left" });
  });

  // Room after a one-digit count and no fresh mark: 72 − 35 = 37 pixels, so 9 tiny characters fit.
  it.each([
    ["fits exactly", "Call dad!", { count: 4 }, null],
    ["one too many", "Call dad!!", { count: 4 }, { x: 35, width: 37 }],
    ["with a fresh mark", "Interrupted", { count: 4, fresh: 3 }, { x: 48, width: 24 }],
    ["short with a fresh mark", "Call", { count: 4, fresh: 3 }, null],
  ])("label %s", (_, label, b, scrolls) => {
    const screen = composeTimerScreen(session([start, ev("pause", 0.5)]), at(1), front, label, { colour: "#8B83F0FF", ...b })!;
    const el = byId(screen.elements, "label")!;
    expect(el.text).toBe(label);
    expect(el.color).toBe("#F07A4FFF");
    if (scrolls === null) {
      expect(el).toMatchObject({ x: 72, y: 1, align: "top_right" });
      expect(el).not.toHaveProperty("scroll_rate");
    } else {
      expect(el).toMatchObject({ ...scrolls, y: 1, scroll_rate: 800, align: "top_left" });
    }
  });
});

describe("composeBreakScreen", () => {
  const until = at(90);
  const back = (locale: string) => "Back at " + new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit" }).format(new Date(until));

  it.each([
    ["more than an hour left", 10, "Break", "time_left", at(30)],
    ["under an hour left", 40, "Break", "time_left", until],
    ["over", 90, "Break over", "time_since", null],
  ] as const)("%s", (_, nowMin, label, direction, next) => {
    const screen = composeBreakScreen({ until }, at(nowMin), { back: true }, "en-GB");
    expect(screen.nextChangeAt).toBe(next);
    expect(screen.elements.map((e) => e.id)).toEqual(["clock", "title", "label", "back-board", "back-label"]);
    expect(screen.elements[0]).toMatchObject({ timestamp: secs(until), direction, color: "#5BB2F0FF" });
    expect(screen.elements[1]).toMatchObject({ text: back("en-GB"), font: "small", width: 72, align: "bottom_left" });
    expect(screen.elements[2]).toMatchObject({ text: label, font: "tiny", x: 72, align: "top_right", color: "#5BB2F0FF" });
    expect(screen.elements[3]).toMatchObject({ display: "back", text: back("en-GB") });
    expect(screen.elements[4]).toMatchObject({ display: "back", text: label });
  });

  it("writes the time of day in the user's locale", () => {
    const title = composeBreakScreen({ until }, at(0), front, "en-US").elements[1].text as string;
    expect(title).toBe(barTextOf(back("en-US")));
    expect(title).toMatch(/^Back at \d{1,2}:\d{2}/);
  });
});

// The US form carries a narrow no-break space before AM/PM, which the bar sees as a plain space.
function barTextOf(s: string): string {
  return s.replace(/[\s\u202F]+/g, " ");
}
