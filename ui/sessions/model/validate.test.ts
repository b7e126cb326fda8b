import { describe, expect, it } from "vitest";
import type { Rhythm, SessionEvent, TimerMode } from "../../core/hub/sessionTypes.ts";
import { SessionEventError, validateSessionEvent } from "./validate.ts";

const t = Date.UTC(2026, 2, 2, 14, 0, 0);
const M = 60_000;
const at = (min: number) => t + min * M;
const ev = (type: string, min: number, extra: Partial<SessionEvent> = {}): SessionEvent => ({ type, at: at(min), ...extra });
const rhythm = (changeover: Rhythm["changeover"]): Rhythm => ({
  work_minutes: 25,
  short_break_minutes: 5,
  long_break_minutes: 15,
  long_break_every: 4,
  flow_break_ratio: 5,
  changeover,
});
const tap = rhythm("tap");
const auto = rhythm("auto");
const start = ev("start", 0);

type Case = [string, SessionEvent[], SessionEvent, TimerMode, Rhythm | null, string];

describe("validateSessionEvent refuses", () => {
  it.each<Case>([
    [
      "an event earlier than the last one",
      [start, ev("pause", 5)],
      { type: "resume", at: at(5) - 1 },
      "pomodoro",
      null,
      "Events must be in chronological order.",
    ],
    ["an event without a usable time", [start], { type: "pause", at: Number.NaN }, "pomodoro", null, "Events must be in chronological order."],
    ["a first event whose time is text", [], { type: "start", at: "12" as unknown as number }, "pomodoro", null, "Events must be in chronological order."],
    ["a second start", [start], ev("start", 1), "pomodoro", null, "This session has already started."],
    ["a pause while paused", [start, ev("pause", 5)], ev("pause", 6), "pomodoro", null, "Only a running timer can be paused."],
    ["a pause in a break", [start], ev("pause", 27), "pomodoro", tap, "Only a running timer can be paused."],
    ["a pause once the break is over", [start], ev("pause", 31), "pomodoro", tap, "Only a running timer can be paused."],
    ["a resume while running", [start], ev("resume", 5), "pomodoro", null, "The timer is not paused."],
    ["a label without any interruption", [start], ev("label", 3, { reason: "Call" }), "pomodoro", null, "There is no interruption to label."],
    ["overtime on an open timer", [start], ev("overtime", 5), "open", null, "Flow overtime only applies to pomodoro blocks."],
    ["overtime on an allotted timer past its allotment", [start], ev("overtime", 40), "allotted", null, "Flow overtime only applies to pomodoro blocks."],
    ["overtime before the bell without a rhythm", [start], ev("overtime", 10), "pomodoro", null, "Flow overtime is only available once the block is complete."],
    ["overtime in a break", [start], ev("overtime", 27), "pomodoro", tap, "Flow overtime is only available once the block is complete."],
    ["a break without a rhythm, even at the bell", [start], ev("break", 30), "pomodoro", null, "Breaks only apply to pomodoro runs."],
    ["a break before the bell", [start], ev("break", 10), "pomodoro", tap, "A break starts once the block is complete."],
    ["focus outside a break", [start], ev("focus", 10), "pomodoro", tap, "The next block starts from a break."],
    ["kept_working in a block started by hand", [start], ev("kept_working", 10), "pomodoro", tap, "Only a break can be turned back into work."],
    [
      "back_late in a block started by hand",
      [start, ev("focus", 30)],
      ev("back_late", 35, { back_at: at(32) }),
      "pomodoro",
      tap,
      "Only a block that began by itself after a break can start again from when you got back.",
    ],
    [
      "back_late while paused",
      [start, ev("pause", 32)],
      ev("back_late", 33, { back_at: at(31) }),
      "pomodoro",
      auto,
      "Only a block that began by itself after a break can start again from when you got back.",
    ],
    ["back_late without a time", [start], ev("back_late", 35), "pomodoro", auto, "Say when you got back."],
    ["back_late with a time that is not a number", [start], ev("back_late", 35, { back_at: Number.NaN }), "pomodoro", auto, "Say when you got back."],
    ["back_late before the block began", [start], ev("back_late", 35, { back_at: at(29) }), "pomodoro", auto, "That is before this block began."],
    ["back_late after the event", [start], ev("back_late", 35, { back_at: at(36) }), "pomodoro", auto, "That time hasn’t happened yet."],
    [
      "back_late past an interruption of the block",
      [start, ev("pause", 31), ev("resume", 32)],
      ev("back_late", 35, { back_at: at(33) }),
      "pomodoro",
      auto,
      "Pick a time after your last interruption.",
    ],
    ["idle before the start", [], ev("idle", 1, { seconds: 60 }), "pomodoro", null, "Idle time can only be reported on an active session."],
    ["idle after the stop", [start, ev("stop", 5)], ev("idle", 6, { seconds: 60 }), "pomodoro", null, "Idle time can only be reported on an active session."],
    ["idle without seconds", [start], ev("idle", 5), "pomodoro", null, "An idle report needs its length in seconds."],
    ["idle of 0 seconds", [start], ev("idle", 5, { seconds: 0 }), "pomodoro", null, "An idle report needs its length in seconds."],
    ["idle of negative seconds", [start], ev("idle", 5, { seconds: -30 }), "pomodoro", null, "An idle report needs its length in seconds."],
    ["a park without a rhythm", [start], ev("park", 5), "pomodoro", null, "Only a pomodoro run can switch task."],
    ["a park while parked", [start, ev("park", 5)], ev("park", 6), "pomodoro", tap, "Only an active session can be set aside."],
    ["an unpark of a running session", [start], ev("unpark", 5), "pomodoro", tap, "This session has not been set aside."],
    ["a stop before the start", [], ev("stop", 1), "pomodoro", null, "Only an active session can be stopped."],
    ["a second stop", [start, ev("stop", 5)], ev("stop", 6), "pomodoro", null, "Only an active session can be stopped."],
    ["an unknown type", [start], ev("snooze", 5), "pomodoro", null, "Unknown event type."],
  ])("%s", (_name, events, event, mode, r, message) => {
    const before = structuredClone(events);
    let thrown: unknown;
    try {
      validateSessionEvent(events, event, 25, mode, r);
    } catch (e) {
      thrown = e;
    }
    expect(thrown).toBeInstanceOf(SessionEventError);
    expect(thrown).toBeInstanceOf(Error);
    expect((thrown as Error).message).toBe(message);
    expect(events).toEqual(before);
  });
});

describe("validateSessionEvent accepts", () => {
  it.each<[string, SessionEvent[], SessionEvent, TimerMode, Rhythm | null]>([
    ["an event at the same millisecond as the last", [start, ev("pause", 5)], ev("resume", 5), "pomodoro", null],
    ["the first start", [], start, "pomodoro", null],
    ["a pause at the bell", [start], ev("pause", 30), "pomodoro", null],
    ["overtime at the bell without a rhythm", [start], ev("overtime", 30), "pomodoro", null],
    ["overtime chosen before the bell with a rhythm", [start], ev("overtime", 10), "pomodoro", tap],
    ["a break in overtime", [start, ev("overtime", 10)], ev("break", 40), "pomodoro", tap],
    ["focus once the break is over", [start], ev("focus", 40), "pomodoro", tap],
    ["kept_working in a break", [start], ev("kept_working", 27), "pomodoro", tap],
    ["kept_working in a block that began by itself", [start], ev("kept_working", 35), "pomodoro", auto],
    ["kept_working while that block is paused", [start, ev("pause", 33)], ev("kept_working", 35), "pomodoro", auto],
    ["back_late at the moment the block began", [start], ev("back_late", 35, { back_at: at(30) }), "pomodoro", auto],
    ["back_late at the event's own time", [start], ev("back_late", 35, { back_at: at(35) }), "pomodoro", auto],
    ["back_late at the start of an interruption", [start, ev("pause", 31), ev("resume", 32)], ev("back_late", 35, { back_at: at(31) }), "pomodoro", auto],
    ["idle of half a second", [start], ev("idle", 5, { seconds: 0.5 }), "pomodoro", null],
    ["idle while paused", [start, ev("pause", 3)], ev("idle", 5, { seconds: 60 }), "pomodoro", null],
    ["idle in a break", [start], ev("idle", 27, { seconds: 60 }), "pomodoro", tap],
    ["idle while parked", [start, ev("park", 3)], ev("idle", 5, { seconds: 60 }), "pomodoro", tap],
    ["a label after the only interruption was resumed", [start, ev("pause", 1), ev("resume", 2)], ev("label", 3, { reason: "Call" }), "pomodoro", null],
    ["a park in a break", [start], ev("park", 27), "pomodoro", tap],
    ["an unpark of a parked session", [start, ev("park", 3)], ev("unpark", 5), "pomodoro", tap],
    ["a stop while parked", [start, ev("park", 3)], ev("stop", 5), "pomodoro", tap],
    ["a stop while paused", [start, ev("pause", 3)], ev("stop", 5), "open", null],
  ])("%s", (_name, events, event, mode, r) => {
    const before = structuredClone(events);
    const next = validateSessionEvent(events, event, 25, mode, r);
    expect(next).toEqual([...before, event]);
    expect(next).not.toBe(events);
    expect(events).toEqual(before);
  });
});
