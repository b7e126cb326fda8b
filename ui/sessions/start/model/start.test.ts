import { describe, expect, it } from "vitest";
import {
  applyStartChoice,
  choiceOf,
  leavesTimerToCard,
  ownTimerInput,
  defaultMode,
  formatMinutes,
  quickKeyAction,
  readAllotment,
  readLength,
  resolveStartInput,
  startCardPlan,
  startInputFromParse,
  stepLength,
  withOverride,
  type Resolved,
  type StartOptions,
  type StartTyped,
} from "./index.ts";
import { lengthField } from "./lengths.ts";

const ref = { connection_id: "1", board_id: "b", task_id: "t", task_title: "Write" };
const pomo: StartOptions = { mode: "pomodoro", minutes: 60 };
const allot: StartOptions = { mode: "allotted", minutes: 120 };
const travel: StartOptions = { mode: "pomodoro", minutes: 60, kind: "travel", private: true };
const withLengths: StartOptions = { mode: "pomodoro", minutes: 60, lengths: { work_minutes: 50 } };

describe("resolveStartInput", () => {
  it.each<[string, Omit<StartTyped, "choice" | "picked"> & { choice?: StartOptions; picked?: boolean }, Resolved]>([
    [
      "1. travel wins over everything",
      { choice: travel, timer: "pomodoro", timerMinutes: 50 },
      { input: { ...ref, mode: "open", kind: "travel", private: true }, canSwitch: false },
    ],
    ["2. /pomo 50 never switches", { timer: "pomodoro", timerMinutes: 50 }, { input: { ...ref, mode: "pomodoro", work_minutes: 50 }, canSwitch: false }],
    ["2. /pomo alone can switch", { timer: "pomodoro" }, { input: { ...ref, mode: "pomodoro" }, canSwitch: true }],
    ["2. /pomo takes a typed length of 5-180", { timer: "pomodoro", minutes: 40 }, { input: { ...ref, mode: "pomodoro", work_minutes: 40 }, canSwitch: false }],
    ["2. /pomo leaves a typed length over 180", { timer: "pomodoro", minutes: 200 }, { input: { ...ref, mode: "pomodoro" }, canSwitch: true }],
    ["2. /allotted with a typed length", { timer: "allotted", minutes: 45 }, { input: { ...ref, mode: "allotted", work_minutes: 45 }, canSwitch: false }],
    [
      "2. /allotted falls to the card's allotment",
      { timer: "allotted", card: { allotted_minutes: 90 } },
      { input: { ...ref, mode: "allotted", work_minutes: 90 }, canSwitch: false },
    ],
    [
      "2. /allotted falls to the choice's allotment",
      { timer: "allotted", choice: allot },
      { input: { ...ref, mode: "allotted", work_minutes: 120 }, canSwitch: false },
    ],
    ["2. /open cannot switch", { timer: "open" }, { input: { ...ref, mode: "open" }, canSwitch: false }],
    ["3. 45 min gives allotted 45", { minutes: 45 }, { input: { ...ref, mode: "allotted", work_minutes: 45 }, canSwitch: false }],
    [
      "3. until 40 minutes away gives a 40-minute pomodoro",
      { minutes: 40, until: true },
      { input: { ...ref, mode: "pomodoro", work_minutes: 40 }, canSwitch: false },
    ],
    ["3. until 200 minutes away is allotted", { minutes: 200, until: true }, { input: { ...ref, mode: "allotted", work_minutes: 200 }, canSwitch: false }],
    [
      "4. a picked pomodoro without lengths can switch",
      { picked: true, card: { allotted_minutes: 90 } },
      { input: { ...ref, mode: "pomodoro" }, canSwitch: true },
    ],
    [
      "4. a picked pomodoro with lengths cannot",
      { picked: true, choice: withLengths },
      { input: { ...ref, mode: "pomodoro", work_minutes: 50 }, canSwitch: false },
    ],
    ["4. a picked allotment cannot", { picked: true, choice: allot }, { input: { ...ref, mode: "allotted", work_minutes: 120 }, canSwitch: false }],
    ["5. a card with 90 allotted minutes keeps its own timer", { card: { allotted_minutes: 90 } }, { input: { ...ref }, canSwitch: false }],
    ["5. a card in open mode keeps its own timer", { card: { mode: "open" } }, { input: { ...ref }, canSwitch: false }],
    ["5. a card in pomodoro mode can switch", { card: { mode: "pomodoro" } }, { input: { ...ref }, canSwitch: true }],
    ["6. otherwise the choice, which can switch", { choice: allot }, { input: { ...ref, mode: "allotted", work_minutes: 120 }, canSwitch: true }],
  ])("%s", (_name, typed, expected) => {
    expect(resolveStartInput(ref, { choice: pomo, picked: false, ...typed })).toEqual(expected);
  });

  it("reads a parsed entry line", () => {
    const parsed = { timer_mode: null, timer_minutes: null, allotted_minutes: 40, until: true };
    expect(startInputFromParse(ref, parsed, pomo, false).input).toEqual({ ...ref, mode: "pomodoro", work_minutes: 40 });
  });

  it("applies a choice by mode", () => {
    expect(applyStartChoice(ref, { ...withLengths, lengths: { work_minutes: 50, short_break_minutes: 10 } })).toEqual({
      ...ref,
      mode: "pomodoro",
      work_minutes: 50,
      short_break_minutes: 10,
    });
    expect(applyStartChoice(ref, { mode: "open", minutes: 60, lengths: { work_minutes: 50 } })).toEqual({ ...ref, mode: "open" });
  });
});

describe("a card's own timer", () => {
  it.each([
    ["an allotment alone is an allotted timer", { allotted_minutes: 45 }, { mode: "allotted", work_minutes: 45 }],
    ["a mode alone is that mode", { mode: "open" as const }, { mode: "open" }],
    ["a mode and an allotment keep both", { mode: "pomodoro" as const, allotted_minutes: 50 }, { mode: "pomodoro", work_minutes: 50 }],
    ["an allotted mode without minutes has no length", { mode: "allotted" as const, allotted_minutes: null }, { mode: "allotted" }],
    ["nothing of its own is none", { mode: null, allotted_minutes: null }, null],
    ["an unknown card is none", null, null],
  ])("%s", (_name, card, expected) => {
    expect(ownTimerInput(card)).toEqual(expected);
  });

  it.each([
    ["a card with an allotment", { card: { allotted_minutes: 90 } }, true],
    ["a card in open mode", { card: { mode: "open" as const } }, true],
    ["a picked mode", { card: { allotted_minutes: 90 }, picked: true }, false],
    ["a typed length", { card: { allotted_minutes: 90 }, minutes: 20 }, false],
    ["travel", { card: { allotted_minutes: 90 }, choice: travel }, false],
    ["a card without a timer", { card: null }, false],
  ])("what the start path sends for %s leaves the timer to the card: %s", (_name, typed, leaves) => {
    const { input } = resolveStartInput(ref, { choice: pomo, picked: false, ...typed });
    expect(leavesTimerToCard(input)).toBe(leaves);
  });
});

describe("startCardPlan", () => {
  const run = { mode: "pomodoro" as const, rhythm: { work_minutes: 25 } };
  const allotRun = { mode: "allotted" as const, rhythm: null };
  it.each<[string, Parameters<typeof startCardPlan>, ReturnType<typeof startCardPlan>]>([
    ["switches into a pomodoro run", [ref, null, run, pomo, false], { action: "switch", input: { ...ref } }],
    [
      "a card with its own allotment ends the run",
      [ref, { allotted_minutes: 90 }, run, pomo, false],
      { action: "stopAndStart", input: { ...ref }, carry: false },
    ],
    [
      "carries the running allotment along",
      [ref, null, allotRun, allot, false],
      { action: "stopAndStart", input: { ...ref, mode: "allotted", work_minutes: 120 }, carry: true },
    ],
    [
      "a set start mode carries nothing",
      [ref, null, allotRun, allot, true],
      { action: "stopAndStart", input: { ...ref, mode: "allotted", work_minutes: 120 }, carry: false },
    ],
    [
      "travel carries nothing",
      [ref, null, null, travel, false],
      { action: "start", input: { ...ref, mode: "open", kind: "travel", private: true }, carry: false },
    ],
    ["nothing running starts", [ref, null, null, pomo, false], { action: "start", input: { ...ref, mode: "pomodoro" }, carry: true }],
  ])("%s", (_name, args, expected) => {
    expect(startCardPlan(...args)).toEqual(expected);
  });
});

describe("small rules", () => {
  it.each([
    [0, "0m"],
    [45, "45m"],
    [60, "1h"],
    [90, "1h 30m"],
    [120, "2h"],
    [1440, "24h"],
    [61, "1h 1m"],
  ])("formatMinutes(%s) = %s", (n, text) => {
    expect(formatMinutes(n)).toBe(text);
  });

  it.each<[Parameters<typeof quickKeyAction>[0], ReturnType<typeof quickKeyAction>]>([
    [{ key: "Escape" }, "close"],
    [{ key: "Enter" }, "add"],
    [{ key: "Enter", metaKey: true }, "start"],
    [{ key: "Enter", ctrlKey: true }, "start"],
    [{ key: "Enter", shiftKey: true }, null],
    [{ key: "Enter", altKey: true }, null],
    [{ key: "a" }, null],
  ])("quickKeyAction %j", (e, action) => {
    expect(quickKeyAction(e)).toBe(action);
  });

  it.each<[string, number, 1 | -1, number]>([
    ["work_minutes", 25, 1, 30],
    ["work_minutes", 25, -1, 20],
    ["work_minutes", 27, 1, 30],
    ["work_minutes", 27, -1, 25],
    ["work_minutes", 180, 1, 180],
    ["work_minutes", 5, -1, 5],
    ["short_break_minutes", 1, -1, 1],
    ["long_break_every", 12, 1, 12],
    ["long_break_every", 0, 1, 1],
  ])("stepping %s from %s by %s gives %s", (key, value, dir, expected) => {
    expect(stepLength(lengthField(key as never), value, dir)).toBe(expected);
  });

  it.each<[string, string, number, ReturnType<typeof readLength>]>([
    ["work_minutes", "50", 25, { value: 50 }],
    ["work_minutes", "4", 25, { error: "Block: 5–180 min. Still 25." }],
    ["work_minutes", "2.5", 25, { error: "Block: 5–180 min. Still 25." }],
    ["long_break_every", "13", 4, { error: "Long break every: 0–12 blocks. Still 4." }],
    ["long_break_every", "0", 4, { value: 0 }],
  ])("reading %s %j", (key, text, current, expected) => {
    expect(readLength(lengthField(key as never), text, current)).toEqual(expected);
  });

  it.each<[string, number, ReturnType<typeof readAllotment>]>([
    ["5", 60, { value: 5 }],
    ["1440", 60, { value: 1440 }],
    ["1441", 60, { error: "5–1440 minutes. Still 1h." }],
    ["4", 90, { error: "5–1440 minutes. Still 1h 30m." }],
    ["", 90, { error: "5–1440 minutes. Still 1h 30m." }],
  ])("custom allotment %j", (text, current, expected) => {
    expect(readAllotment(text, current)).toEqual(expected);
  });

  it("drops an override equal to the default", () => {
    const defaults = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4 };
    expect(withOverride({ work_minutes: 50 }, "work_minutes", 25, defaults)).toEqual({});
    expect(withOverride({}, "short_break_minutes", 10, defaults)).toEqual({ short_break_minutes: 10 });
  });

  it.each<[Parameters<typeof defaultMode>, string]>([
    [["pomodoro", ["pomodoro", "open", "allotted"]], "pomodoro"],
    [["pomodoro", ["open", "allotted"]], "open"],
    [["allotted", ["open", "allotted"]], "allotted"],
    [[null, ["open", "allotted"]], "open"],
  ])("default mode %j", (args, mode) => {
    expect(defaultMode(...args)).toBe(mode);
  });

  it("builds the choice from the stored options", () => {
    const state = { startMode: null, allotment: 90, startPrivate: true, startTravel: false, lengths: { work_minutes: 50 } };
    expect(choiceOf(state, "pomodoro", ["pomodoro", "open", "allotted"], false)).toEqual({ mode: "pomodoro", minutes: 90, lengths: { work_minutes: 50 } });
    expect(choiceOf({ ...state, startMode: "allotted", startTravel: true }, "pomodoro", ["pomodoro", "open", "allotted"], true)).toEqual({
      mode: "allotted",
      minutes: 90,
      private: true,
      kind: "travel",
    });
    expect(choiceOf({ ...state, startMode: "pomodoro" }, "open", ["open", "allotted"], false).mode).toBe("open");
  });
});
