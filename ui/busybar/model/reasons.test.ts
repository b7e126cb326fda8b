import { describe, expect, it } from "vitest";
import { barOutcome, turnReason } from "./reasons.ts";

const reasons = ["Call", "Slack", "Client", "Coffee"];

describe("turnReason", () => {
  it.each<[string, string | null, number, string | null]>([
    ["forward from none", null, 1, "Call"],
    ["back from none wraps to the last", null, -1, "Coffee"],
    ["forward from the last wraps to none", "Coffee", 1, null],
    ["two back from Call", "Call", -2, "Coffee"],
    ["a full turn and one", "Slack", 6, "Client"],
    ["many turns back", "Call", -12, "Coffee"],
    ["whole turns back land on none", "Call", -11, null],
    ["an unknown reason counts as none", "Lunch", 1, "Call"],
    ["no move", "Client", 0, "Client"],
  ])("%s", (_, current, step, expected) => {
    expect(turnReason(reasons, current, step)).toBe(expected);
  });

  it("stays on none without reasons", () => {
    expect(turnReason([], null, -3)).toBeNull();
  });
});

describe("barOutcome", () => {
  const now = 1_000_000;
  it.each([
    ["handed back", { held: true }, { id: 1 }, "ignored: the bar is handed back"],
    ["timed hand-back over", { until: now }, { id: 1 }, "handled"],
    ["session running", null, { id: 1 }, "handled"],
    ["no session", null, null, "ignored: no timer on this computer"],
    ["a broken pause", {}, null, "ignored: no timer on this computer"],
  ])("%s", (_, pause, session, expected) => {
    expect(barOutcome(pause, session, now)).toBe(expected);
  });
});
