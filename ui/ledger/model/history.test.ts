import { allowancesFromUsual, chartBox, historyGeometry, hoursLabel, usualWorth, type HistoryPoint } from "./history.ts";

const point = (worked: number, over: Partial<HistoryPoint> = {}): HistoryPoint => ({ worked, allowed: 3600, over: 0, completed: true, note: false, ...over });

describe("the history chart", () => {
  it("draws one job as a single point in the middle and no lines", () => {
    const g = historyGeometry([point(1800)], null);
    const middle = chartBox.left + (chartBox.width - chartBox.left - chartBox.right) / 2;
    expect(g.dots).toHaveLength(1);
    expect(g.dots[0]!.x).toBe(middle);
    expect(g.workedLine).toBeNull();
    expect(g.allowanceLine).toBeNull();
    expect(g.allowanceDot).toEqual({ x: middle, y: g.dots[0]!.allowedY });
  });

  it.each([
    [8, [0, 1, 2, 3, 4, 5, 6, 7]],
    [9, [0, 2, 4, 6, 8]],
    [17, [0, 3, 6, 9, 12, 15]],
  ])("labels %i points every ceil(n/8)-th", (n, labelled) => {
    expect(
      historyGeometry(
        Array.from({ length: n }, (_, i) => point(600 * (i + 1))),
        null,
      ).labelled,
    ).toEqual(labelled);
  });

  it("scales to 1.15 times the largest time, usual included, and colours by over, completed and open", () => {
    const g = historyGeometry([point(3600, { over: 0 }), point(7200, { over: 3600 }), point(1800, { completed: false, note: true })], 9000);
    expect(g.top).toBeCloseTo(2.5 * 1.15);
    expect(g.dots.map((d) => d.colour)).toEqual(["green", "amber", "accent"]);
    expect(g.dots.map((d) => d.ring)).toEqual([false, false, true]);
    expect(g.grid.map((l) => l.label)).toEqual(["0m", "1.5h", "3h"]);
    expect(g.workedLine?.startsWith("M36.0,")).toBe(true);
  });

  it.each([
    [0.25, "15m"],
    [1, "1h"],
    [1.25, "1.3h"],
    [2, "2h"],
  ])("labels %f hours as %s", (hours, text) => {
    expect(hoursLabel(hours)).toBe(text);
  });
});

describe("allowances from what jobs take", () => {
  const step = (key: string, allotted: number | null) => ({
    key,
    title: key,
    description: null,
    mode: null,
    section: "Fit",
    per_area: true,
    allotted_minutes: allotted,
  });
  it.each([
    ["a usual time rounds to whole minutes", [step("a", 30)], [{ key: "a", usual_seconds: 50 * 60 + 29 }], 1, [50]],
    ["a few seconds still allow a minute", [step("a", 30)], [{ key: "a", usual_seconds: 10 }], 1, [1]],
    ["a step no job touched keeps its allowance", [step("a", 30), step("b", null)], [{ key: "a", usual_seconds: null }], 0, [30, null]],
    ["a usual time equal to the allowance changes nothing", [step("a", 30)], [{ key: "a", usual_seconds: 30 * 60 + 20 }], 0, [30]],
    ["a step without an allowance gets one", [step("a", null)], [{ key: "a", usual_seconds: 900 }], 1, [15]],
  ] as const)("%s", (_what, steps, usual, differ, minutes) => {
    const answer = allowancesFromUsual([...steps], [...usual]);
    expect(answer.differ).toBe(differ);
    expect(answer.steps.map((s) => s.allotted_minutes)).toEqual(minutes);
    // Every step goes with exactly the fields sent, its place kept.
    expect(Object.keys(answer.steps[0]!).sort()).toEqual(["allotted_minutes", "description", "key", "mode", "per_area", "section", "title"]);
  });

  it.each([
    [5400, 80, 120],
    [5400, 0, null],
    [null, 80, null],
    [1000, 33.3, 9],
  ])("a usual %s s at %s/h is worth about %s", (usual, rate, worth) => {
    expect(usualWorth(usual, rate)).toBe(worth);
  });
});
