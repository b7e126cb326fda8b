import { describe, expect, it } from "vitest";
import { SessionFold } from "./fold.ts";
import { allowedModes, focusBlocksOn, nextBreakMinutes } from "./modes.ts";
import type { SessionEvent, TimerMode } from "../../core/hub/sessionTypes.ts";

const M = 60_000;
const settings = { short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5 };

describe("nextBreakMinutes", () => {
  const plain: SessionEvent[] = [{ type: "start", at: 0 }];
  const rode: SessionEvent[] = [...plain, { type: "overtime", at: 30 * M }];
  const state = (events: SessionEvent[], nowMin: number, mode: TimerMode = "pomodoro") => SessionFold(events, 25, nowMin * M, mode);

  it.each([
    ["a short break after block 1", state(plain, 25), settings, 1, 5],
    ["the long break after block 4", state(plain, 25), settings, 4, 15],
    ["the long break after block 8", state(plain, 25), settings, 8, 15],
    ["no long break for block 0", state(plain, 25), settings, 0, 5],
    ["never a long break with long_break_every 0", state(plain, 25), { ...settings, long_break_every: 0 }, 4, 5],
    ["the flow break when it beats the normal one", state(rode, 60), settings, 1, 12],
    ["the normal break when it beats the flow break", state(rode, 60), settings, 4, 15],
    ["no flow break with a ratio of 0", state(rode, 60), { ...settings, flow_break_ratio: 0 }, 1, 5],
    ["nothing outside pomodoro mode", state(plain, 60, "allotted"), settings, 1, 0],
  ])("%s", (_name, s, given, block, minutes) => {
    expect(nextBreakMinutes(s, given, block)).toBe(minutes);
  });
});

describe("allowedModes and focusBlocksOn", () => {
  it.each([
    [true, null, ["pomodoro", "open", "allotted"]],
    [false, "pomodoro", ["pomodoro", "open", "allotted"]],
    [false, "open", ["open", "allotted"]],
    [false, null, ["open", "allotted"]],
  ] as const)("blocks on %s, chosen %s", (on, chosen, modes) => {
    expect(allowedModes(on, chosen)).toEqual(modes);
  });

  it.each([
    ["the user's choice without a space", { blocks: true }, null, true],
    ["off while the user has not answered", { blocks: null }, null, false],
    ["the team space's own choice wins", { blocks: true }, { blocks: false }, false],
    ["the user's choice when the space has none", { blocks: true }, { blocks: null }, true],
  ])("%s", (_name, user, space, on) => {
    expect(focusBlocksOn(user, space)).toBe(on);
  });
});
