import { billableMinutes } from "./billing.ts";

describe("billableMinutes", () => {
  it.each([
    [59, 15, 0],
    [59, 0, 0],
    [59, 1, 0],
    [60, 15, 15],
    [60, 1, 1],
    [60, 0, 1],
    [900, 15, 15],
    [901, 15, 30],
    [361, 6, 12],
    [89, 0, 1],
    [90, 0, 2],
    [3600, 60, 60],
  ])("%i seconds with unit %i bill %i minutes", (seconds, unit, minutes) => {
    expect(billableMinutes(seconds, unit)).toBe(minutes);
  });
});
