import { describe, expect, it } from "vitest";
import { barTaskKey, rememberTrail, splitByTrail, type BarTrail } from "./trail.ts";

const e = (...keys: string[]) => keys.map((key) => ({ key }));
const keysOf = (list: { key: string }[]) => list.map((x) => x.key);

describe("splitByTrail", () => {
  it.each<[string, BarTrail | null, string, string[], string[], string[]]>([
    ["no trail", null, "a", ["b", "c"], ["b", "c"], []],
    ["trail elsewhere", { keys: ["a", "b", "c"], at: "b" }, "x", ["c", "a"], ["c", "a"], []],
    ["along the trail", { keys: ["a", "b", "c", "d"], at: "c" }, "c", ["a", "b", "d"], ["d"], ["b", "a"]],
    ["trail order first, new ones after", { keys: ["a", "b", "c", "d"], at: "b" }, "b", ["n", "d", "c", "a"], ["c", "d", "n"], ["a"]],
    ["at the start", { keys: ["a", "b"], at: "a" }, "a", ["b"], ["b"], []],
  ])("%s", (_, trail, current, entries, next, back) => {
    const split = splitByTrail(trail, current, e(...entries));
    expect(keysOf(split.next)).toEqual(next);
    expect(keysOf(split.back)).toEqual(back);
  });
});

describe("rememberTrail", () => {
  it.each<[string, BarTrail | null, string, string[], string, BarTrail | null]>([
    ["starts from the current task and those ahead", null, "a", ["b", "c"], "c", { keys: ["a", "b", "c"], at: "c" }],
    ["continues a trail it stands on", { keys: ["a", "b", "c"], at: "c" }, "c", ["x"], "a", { keys: ["a", "b", "c"], at: "a" }],
    ["leaves a trail for a task off it", { keys: ["a", "b", "c"], at: "c" }, "c", ["x"], "x", null],
    ["starts afresh when the trail is elsewhere", { keys: ["a", "b"], at: "b" }, "z", ["y"], "y", { keys: ["z", "y"], at: "y" }],
  ])("%s", (_, trail, current, ahead, chosen, expected) => {
    expect(rememberTrail(trail, current, e(...ahead), chosen)).toEqual(expected);
  });

  it("goes back along the trail it made", () => {
    const trail = rememberTrail(null, "a", e("b", "c", "d"), "c");
    const split = splitByTrail(trail, "c", e("a", "b", "d", "n"));
    expect(keysOf(split.next)).toEqual(["d", "n"]);
    expect(keysOf(split.back)).toEqual(["b", "a"]);
  });
});

describe("barTaskKey", () => {
  it.each([
    [{ board_id: "b1", task_id: "t9" }, "b1:t9"],
    [{ board_id: null, task_id: "t9" }, ":t9"],
  ])("%j", (task, key) => {
    expect(barTaskKey(task)).toBe(key);
  });
});
