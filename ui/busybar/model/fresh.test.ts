import { describe, expect, it } from "vitest";
import { freshCount, nextStretch, resetFreshCount, stretchIdleMs, type QueueStretch } from "./fresh.ts";

type Step = [queue: string | null, keys: string[], now: number, count: number];

/** Runs steps through one stretch, giving the counts seen. */
function run(steps: Step[]): number[] {
  let stretch: QueueStretch | null = null;
  return steps.map(([queue, keys, now]) => {
    const next = nextStretch(stretch, queue, keys, now);
    stretch = next.stretch;
    return next.count;
  });
}

describe("the fresh count", () => {
  it.each<[string, Step[]]>([
    ["starts at 0 for a new queue", [["mine", ["a", "b"], 0, 0]]],
    [
      "counts items that joined since the stretch began",
      [
        ["shared:7", ["1", "2"], 0, 0],
        ["shared:7", ["1", "2", "3", "4"], 1_000, 2],
        ["shared:7", ["2", "3", "4"], 2_000, 2],
      ],
    ],
    [
      "starts afresh for another queue",
      [
        ["mine", ["a"], 0, 0],
        ["mine", ["a", "b"], 1_000, 1],
        ["shared:7", ["x"], 2_000, 0],
        ["mine", ["a", "b", "c"], 3_000, 0],
      ],
    ],
    [
      "survives two minutes without a task of the queue",
      [
        ["mine", ["a"], 0, 0],
        [null, [], 10_000, 0],
        [null, [], 10_000 + stretchIdleMs, 0],
        ["mine", ["a", "b"], 10_000 + stretchIdleMs, 1],
      ],
    ],
    [
      "ends after more than two minutes idle, noticed when nothing runs",
      [
        ["mine", ["a"], 0, 0],
        [null, [], 10_000, 0],
        [null, [], 10_001 + stretchIdleMs, 0],
        ["mine", ["a", "b"], 10_002 + stretchIdleMs, 0],
        ["mine", ["a", "b", "c"], 10_003 + stretchIdleMs, 1],
      ],
    ],
    [
      "ends after more than two minutes idle, noticed when the queue runs again",
      [
        ["mine", ["a"], 0, 0],
        [null, [], 10_000, 0],
        ["mine", ["a", "b"], 10_001 + stretchIdleMs, 0],
      ],
    ],
    [
      "a running task of the queue clears the idle time",
      [
        ["mine", ["a"], 0, 0],
        [null, [], 10_000, 0],
        ["mine", ["a", "b"], 20_000, 1],
        [null, [], 100_000, 0],
        ["mine", ["a", "b"], 100_000 + stretchIdleMs, 1],
      ],
    ],
  ])("%s", (_, steps) => {
    expect(run(steps)).toEqual(steps.map((s) => s[3]));
  });

  it("keeps one stretch for the page", () => {
    resetFreshCount(0);
    resetFreshCount(1 + stretchIdleMs * 2);
    expect(freshCount("mine", ["a"], 0)).toBe(0);
    expect(freshCount("mine", ["a", "b", "c"], 1_000)).toBe(2);
    resetFreshCount(2_000);
    expect(freshCount("mine", ["a", "b", "c", "d"], 3_000)).toBe(3);
    resetFreshCount(4_000);
    resetFreshCount(4_001 + stretchIdleMs);
    expect(freshCount("mine", ["a", "b", "c", "d"], 5_000 + stretchIdleMs)).toBe(0);
  });
});
