import { describe, expect, it } from "vitest";
import { changeReasonLabel, groupByColumn, latestReleaseId, mergeAssignees, parseTaskPath, restoreHeldCards, sameTask, usualTimeNote } from "./rules.ts";

describe("parseTaskPath", () => {
  it.each([
    ["/task/12/abc%2F1/t9?x=1", { connection_id: 12, board_id: "abc/1", task_id: "t9" }],
    ["/task/3/board/task", { connection_id: 3, board_id: "board", task_id: "task" }],
    ["/task/3/b%20c/%E2%9C%93", { connection_id: 3, board_id: "b c", task_id: "✓" }],
    ["/task/x12/abc/t9", null],
    ["/task/12/abc", null],
    ["/task/12/abc/t9/extra", null],
    ["/task/12/abc/t9#frag", null],
    ["task/12/abc/t9", null],
    ["/task/12//t9", null],
    ["", null],
    ["/task/12/abc%/t9", null],
    ["/task/12/abc/%E0%A4%A", null],
    ["/task/12/%ZZ/t9?x=%", null],
    ["/task/99999999999999999999/abc/t9", null],
  ])("%j", (path, ref) => {
    expect(parseTaskPath(path)).toEqual(ref);
  });

  it("takes anything that is not a text as no path", () => {
    expect(parseTaskPath(undefined)).toBeNull();
    expect(parseTaskPath(null)).toBeNull();
  });
});

describe("usualTimeNote", () => {
  const stats = (actual: number | null, usual: number | null) => ({
    totals: { actual_seconds: actual },
    compare: { usual_seconds: usual },
  });

  it.each([
    ["under ten minutes off", stats(3_500, 3_000), null],
    ["longer than usual", stats(4_000, 3_000), "Took 17m longer than usual."],
    ["shorter than usual", stats(1_800, 3_600), "Under the usual by 30m."],
    ["ten minutes but under 20 % of a long usual", stats(10_800 + 900, 10_800), null],
    ["no usual time", stats(4_000, null), null],
    ["a usual time of 0", stats(4_000, 0), null],
    ["no actual time", stats(null, 3_000), null],
    ["hours longer", stats(9_000, 3_600), "Took 1h 30m longer than usual."],
  ])("%s", (_name, s, note) => {
    expect(usualTimeNote(s)).toBe(note);
  });

  it("reads missing records as no note", () => {
    expect(usualTimeNote({})).toBeNull();
    expect(usualTimeNote(null)).toBeNull();
  });
});

describe("task references", () => {
  const ref = (connection_id: number | string | null, board_id: string | null, task_id: string | null) => ({
    connection_id,
    board_id,
    task_id,
  });

  it.each([
    [ref(1, "b", "t"), ref(1, "b", "t"), true],
    [ref(1, "b", "t"), ref("1", "b", "t"), true],
    [ref(1, "b", "t"), ref(2, "b", "t"), false],
    [ref(1, "b", "t"), ref(1, "c", "t"), false],
    [ref(1, "b", "t"), ref(1, "b", "u"), false],
    [ref(null, "b", "t"), ref(null, "b", "t"), true],
  ])("sameTask(%o, %o) is %s", (a, b, same) => {
    expect(sameTask(a, b)).toBe(same);
  });

  it.each([
    ["adds the new ids after the old", [{ id: 1 }, { id: 2 }], [3, 2], [1, 2, 3]],
    ["null when none is new", [{ id: 1 }, { id: 2 }], [2, 1], null],
    ["starts from no assignees", undefined, [5], [5]],
    ["adds an id once", [], [4, 4], [4]],
  ])("mergeAssignees %s", (_name, assignees, ids, merged) => {
    expect(mergeAssignees({ assignees }, ids)).toEqual(merged);
  });

  it("groupByColumn keeps column order and drops tasks of unknown columns", () => {
    const columns = [{ id: "todo" }, { id: "doing" }, { id: "done" }];
    const tasks = [
      { id: "a", column_id: "done" },
      { id: "b", column_id: "todo" },
      { id: "c", column_id: "gone" },
      { id: "d", column_id: "todo" },
    ];
    expect(groupByColumn(columns, tasks).map((g) => [g.column.id, g.tasks.map((t) => t.id)])).toEqual([
      ["todo", ["b", "d"]],
      ["doing", []],
      ["done", ["a"]],
    ]);
  });
});

describe("restoreHeldCards", () => {
  const item = (task_id: string) => ({ connection_id: 1, board_id: "b", task_id, task_title: task_id });
  const card = (task_id: string, state: string) => ({ ...item(task_id), state });

  it("puts held items back at their old places, in order of those places", () => {
    const queue = [item("x"), item("y")];
    const held = [
      { item: item("c"), index: 3 },
      { item: item("a"), index: 0 },
      { item: item("b"), index: 2 },
    ];
    const cards = [card("a", "waiting"), card("b", "skipped"), card("c", "on")];
    expect(restoreHeldCards(queue, cards, held).map((i) => i.task_id)).toEqual(["a", "x", "b", "c", "y"]);
    expect(queue.map((i) => i.task_id)).toEqual(["x", "y"]);
  });

  it("leaves out done cards and items already queued, gives back a card no longer in the sprint, and caps the place at the end", () => {
    const queue = [item("x"), item("q")];
    const held = [
      { item: item("done"), index: 0 },
      { item: item("gone"), index: 0 },
      { item: item("q"), index: 0 },
      { item: item("far"), index: 40 },
    ];
    const cards = [card("done", "done"), card("q", "waiting"), card("far", "waiting")];
    expect(restoreHeldCards(queue, cards, held).map((i) => i.task_id)).toEqual(["gone", "x", "q", "far"]);
  });
});

describe("small texts", () => {
  it.each([
    ["scope", "Scope changed"],
    ["interrupted", "Interrupted"],
    ["method", "New method"],
    ["client", "Client"],
    ["one_off", "One-off"],
    ["toString", null],
    ["", null],
    [null, null],
  ])("changeReasonLabel(%j) = %j", (value, label) => {
    expect(changeReasonLabel(value)).toBe(label);
  });

  it("latestReleaseId is the first note's id, or empty", () => {
    expect(latestReleaseId([{ id: "2026-11-10b" }, { id: "2026-11-10a" }])).toBe("2026-11-10b");
    expect(latestReleaseId([])).toBe("");
  });
});
