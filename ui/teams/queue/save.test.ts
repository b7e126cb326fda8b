// The queue's parent lookups over the cached task lists: a board's list fetched again, with its
// subtasks as they were or changed, answers from the new list.
import type { Task } from "../../core/hub/records.ts";
import { cachedParents } from "./save.ts";
import { task } from "./test/bed.ts";

const sub = (id: string, parent: string) => task(id, { parent_id: parent });
// The answers below are for these tasks, in this order.
const ids = ["p", "q", "p1", "p2", "q1", "x", "x1"];
const parentsIn = (list: Task[]) => {
  const parentOf = cachedParents((c, b) => (c === "1" && b === "b1" ? list : undefined));
  return ids.map((id) => parentOf({ connection_id: "1", board_id: "b1", board_name: "B", task_id: id, task_title: "" }));
};

describe("cachedParents", () => {
  const first = () => [task("p"), task("q"), sub("p1", "p"), sub("p2", "p"), sub("q1", "q"), task("x")];

  it.each([
    [
      "the same subtasks under the same parents",
      [task("p"), task("q"), sub("p1", "p"), sub("p2", "p"), sub("q1", "q"), task("x")],
      [null, null, "1:b1:p", "1:b1:p", "1:b1:q", null, null],
    ],
    [
      "a subtask moved to another parent",
      [task("p"), task("q"), sub("p1", "p"), sub("p2", "q"), sub("q1", "q"), task("x")],
      [null, null, "1:b1:p", "1:b1:q", "1:b1:q", null, null],
    ],
    [
      "a subtask made a task of its own",
      [task("p"), task("q"), sub("p1", "p"), task("p2"), sub("q1", "q"), task("x")],
      [null, null, "1:b1:p", null, "1:b1:q", null, null],
    ],
    ["a subtask gone from the board", [task("p"), task("q"), sub("p1", "p"), sub("q1", "q"), task("x")], [null, null, "1:b1:p", null, "1:b1:q", null, null]],
    [
      "a task made a subtask",
      [task("p"), task("q"), sub("p1", "p"), sub("p2", "p"), sub("q1", "q"), sub("x", "q")],
      [null, null, "1:b1:p", "1:b1:p", "1:b1:q", "1:b1:q", null],
    ],
    [
      "one subtask gone and another come",
      [task("p"), task("q"), sub("p1", "p"), sub("q1", "q"), task("x"), sub("x1", "x")],
      [null, null, "1:b1:p", null, "1:b1:q", null, "1:b1:x"],
    ],
    [
      "a parent given as a number",
      [task("p"), task("q"), sub("p1", "p"), { ...sub("p2", "p"), parent_id: 7 as unknown as string }, sub("q1", "q"), task("x")],
      [null, null, "1:b1:p", "1:b1:7", "1:b1:q", null, null],
    ],
  ])("after %s, answers from the list fetched again", (_name, again, expected) => {
    expect(parentsIn(first())).toEqual([null, null, "1:b1:p", "1:b1:p", "1:b1:q", null, null]);
    expect(parentsIn(again as Task[])).toEqual(expected);
  });

  it("reads no list for a board the cache does not hold", () => {
    const parentOf = cachedParents(() => undefined);
    expect(parentOf({ connection_id: "1", board_id: "b1", board_name: "B", task_id: "p1", task_title: "" })).toBeNull();
  });
});
