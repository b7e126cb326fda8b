import { QueryClient } from "@tanstack/react-query";
import {
  boardCreation,
  containerWord,
  hasAnyValue,
  numericNeighbours,
  parentHeadingAt,
  parentOfTask,
  providerColor,
  rhythmOf,
} from "./helpers";

describe("parentOfTask", () => {
  it("finds the parent in the first cached list of the task's board that holds the task", () => {
    const qc = new QueryClient();
    qc.setQueryData(["tasks", "1", "other"], [{ id: "s", parent_id: "p", title: "S" }, { id: "p", title: "Wrong board" }]);
    qc.setQueryData(["tasks", "1", "b"], [{ id: "s", parent_id: "p", title: "S" }, { id: "p", parent_id: null, title: "Parent" }]);
    qc.setQueryData(["tasks", "1", "c"], [{ id: "x", parent_id: "gone", title: "X" }]);
    expect(parentOfTask({ connection_id: "1", board_id: "b", task_id: "s" }, qc)).toEqual({ id: "p", title: "Parent" });
    expect(parentOfTask({ connection_id: "1", board_id: "c", task_id: "x" }, qc)).toBeNull();
    expect(parentOfTask({ connection_id: "1", board_id: "b", task_id: "missing" }, qc)).toBeNull();
  });
});

describe("small rules", () => {
  it.each([
    [[{ id: "10" }, { id: "9" }, { id: "100" }], "10", { at: 2, of: 3 }],
    [[{ id: "1" }], "1", null],
    [[{ id: "1" }, { id: "a2" }], "1", null],
    [[{ id: "1" }, { id: "2" }], "3", null],
  ])("numericNeighbours(%j, %s)", (records, id, expected) => {
    expect(numericNeighbours(records, id)).toEqual(expected);
  });

  it.each([
    [{ kinds: ["tasks"], provider: "clickup", board_creation: "pick_location" }, "pick_location"],
    [{ kinds: ["tasks"], provider: "native" }, "direct"],
    [{ kinds: ["tasks"], provider: "trello" }, "none"],
    [{ kinds: ["billing"], provider: "native", board_creation: "direct" }, "none"],
  ] as const)("boardCreation(%j) is %s", (connection, expected) => {
    expect(boardCreation(connection as never)).toBe(expected);
  });

  it("names provider colours and containers", () => {
    expect([providerColor("clickup"), providerColor("unknown"), providerColor(null)]).toEqual(["#F0618B", "#A09FAE", "#A09FAE"]);
    expect([containerWord("clickup"), containerWord("trello")]).toEqual(["list", "board"]);
  });

  it("takes each rhythm length from the rhythm when set, else from the settings", () => {
    const settings = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4 };
    expect(rhythmOf({ work_minutes: 50, short_break_minutes: null, long_break_every: 0 }, settings)).toEqual({
      work_minutes: 50,
      short_break_minutes: 5,
      long_break_minutes: 15,
      long_break_every: 0,
    });
    expect([hasAnyValue({ a: null, b: undefined }), hasAnyValue({ a: 0 }), hasAnyValue(null)]).toEqual([false, true, false]);
  });

  it("shows a parent heading only where the parent changes", () => {
    const p = { id: 1, title: "P" };
    const q = { id: 2, title: "Q" };
    const items = [{ parent: p }, { parent: p }, { parent: null }, { parent: q }, { parent: p }];
    expect(items.map((_, i) => parentHeadingAt(items, i))).toEqual(["P", null, null, "Q", "P"]);
  });
});
