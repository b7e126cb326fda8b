import { describe, expect, it } from "vitest";
import { barHandedBack, handBackStatus, parseBarCommand, readBarPause } from "./handback.ts";

const now = Date.UTC(2026, 0, 12, 9, 0, 0);
const M = 60_000;

describe("handing the bar back", () => {
  it.each([
    ["none", null, false, null],
    ["15 min left", { until: now + 15 * M }, true, "Off for 15 min"],
    ["14 min 1 s left rounds up", { until: now + 14 * M + 1000 }, true, "Off for 15 min"],
    ["1 min left", { until: now + M }, true, "Off for 1 min"],
    ["seconds left show 1 min", { until: now + 5000 }, true, "Off for 1 min"],
    ["timed, over", { until: now }, false, null],
    ["until the timer stops", { untilStop: true }, true, "Off until the timer stops"],
    ["held", { held: true }, true, "Off"],
    ["an empty object", {}, false, null],
    ["held false", { held: false }, false, null],
    ["until as text", { until: String(now + M) }, false, null],
    ["a number", 5, false, null],
  ])("%s", (_, pause, handedBack, status) => {
    expect(barHandedBack(pause, now)).toBe(handedBack);
    expect(handBackStatus(pause, now)).toBe(status);
  });

  it("reads only the three shapes", () => {
    expect(readBarPause({ until: 5, held: true })).toEqual({ until: 5 });
    expect(readBarPause({ untilStop: 1 })).toBeNull();
    expect(readBarPause({ until: Infinity })).toBeNull();
  });
});

describe("parseBarCommand", () => {
  const forMin = (min: number, label: string) => ({ pause: { until: now + min * M }, label: "Hand the BUSY Bar back for " + label });
  it.each([
    ["bar on", { pause: null, label: "Show the timer on the BUSY Bar again" }],
    ["  Busy Bar ON ", { pause: null, label: "Show the timer on the BUSY Bar again" }],
    ["bar off", { pause: { held: true }, label: "Hand the BUSY Bar back until you turn it on again" }],
    ["busy bar off", { pause: { held: true }, label: "Hand the BUSY Bar back until you turn it on again" }],
    ["bar off until stop", { pause: { untilStop: true }, label: "Hand the BUSY Bar back until this timer stops" }],
    ["bar off until the timer stops", { pause: { untilStop: true }, label: "Hand the BUSY Bar back until this timer stops" }],
    ["bar off until timer stop", { pause: { untilStop: true }, label: "Hand the BUSY Bar back until this timer stops" }],
    ["bar off until the stops", { pause: { untilStop: true }, label: "Hand the BUSY Bar back until this timer stops" }],
    ["bar off 15m", forMin(15, "15 min")],
    ["bar off for 30 min", forMin(30, "30 min")],
    ["bar off   for   45 minutes", forMin(45, "45 min")],
    ["bar off an hour", forMin(60, "1 hour")],
    ["bar off for a h", forMin(60, "1 hour")],
    ["bar off 2 hours", forMin(120, "2 hours")],
    ["bar off 1.5h", forMin(90, "90 min")],
    ["bar off 0.25 hours", forMin(15, "15 min")],
    ["bar off 90 mins", forMin(90, "90 min")],
    ["bar off 120 minute", forMin(120, "2 hours")],
    ["bar off 0.4 min", null],
    ["bar off 0m", null],
    ["bar off for", null],
    ["bar off 15", null],
    ["bar off 15 days", null],
    ["bar off until tomorrow", null],
    ["bar off -5m", null],
    ["bar offline", null],
    ["bar", null],
    ["foo bar off", null],
    ["", null],
  ])("%s", (text, expected) => {
    expect(parseBarCommand(text, now)).toEqual(expected);
  });
});
