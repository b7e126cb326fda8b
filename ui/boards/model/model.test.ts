import { board, cols, task } from "../test/fixtures.ts";
import {
  applyParentHeadings,
  autoFinishPlan,
  boardDates,
  cardsPerColumn,
  boardKeyOf,
  boardSortChoices,
  capabilitiesOf,
  cardKey,
  columnColor,
  completionArchives,
  firstTodoColumn,
  hashColor,
  isOverdue,
  isSharedMissiveInbox,
  isTempTask,
  nestSubtasks,
  nextCards,
  orderBoard,
  parentPlan,
  quickBoardOf,
  placeInList,
  previousCardId,
  providerName,
  sortTasks,
  startMoveTarget,
  subtasksMovingAlong,
  taskWriteKey,
  completeLockKey,
  workingColumns,
  boardStoresDate,
  dateOnlyValue,
  type Provider,
} from "./index.ts";
import type { Board, Task } from "../../core/hub/records.ts";

const ids = (tasks: readonly Task[]) => tasks.map((t) => t.id);

describe("keys", () => {
  it("builds board, card and write keys from ids", () => {
    expect(boardKeyOf({ connection_id: "4", id: "label:x/y" })).toBe("4:label:x/y");
    expect(cardKey({ connection_id: 4, board_id: "b", task_id: "t:1" })).toBe("4:b:t:1");
    expect(taskWriteKey(task("7"))).toBe("task:1:b1:7");
    expect(completeLockKey(task("7"))).toBe("complete:task:1:b1:7");
    expect(isTempTask(task("tmp-1700000000000"))).toBe(true);
    expect(isTempTask(task("1700000000000"))).toBe(false);
  });
});

describe("provider capabilities", () => {
  type Row = [Provider, Partial<Board>, Record<string, unknown>];
  it.each<Row>([
    [
      "native",
      {},
      {
        editTitle: true,
        labels: { maxLength: 24, max: 10 },
        colourLabels: true,
        assignees: true,
        allottedTime: true,
        description: true,
        statusesEditor: true,
        startKeepsTime: false,
        boardAdmin: true,
        conversation: false,
        appLink: null,
      },
    ],
    [
      "native",
      { statuses_editable: false, assignable: false, dates: { start: true, due: true, time: true } },
      { colourLabels: false, statusesEditor: false, assignees: false, startKeepsTime: true },
    ],
    [
      "trello",
      { dates: { start: true, due: true, time: true } },
      {
        editTitle: false,
        labels: null,
        colourLabels: false,
        assignees: false,
        allottedTime: false,
        description: false,
        statusesEditor: false,
        startKeepsTime: false,
        boardAdmin: false,
        appLink: null,
      },
    ],
    [
      "clickup",
      { dates: { start: true, due: true, time: true } },
      { editTitle: false, labels: null, description: true, startKeepsTime: true, appLink: "clickup://", commentPlaceholder: "Write a comment in ClickUp…" },
    ],
    ["github", {}, { editTitle: false, labels: { maxLength: 50, max: 100 }, description: true, startKeepsTime: false, statusesEditor: false, appLink: null }],
    ["missive", { statuses_editable: true }, { editTitle: false, description: true, conversation: true, statusesEditor: false, appLink: "missive://" }],
  ])("%s %j", (provider, over, expected) => {
    expect(capabilitiesOf(board({ provider, ...over }))).toMatchObject(expected);
  });

  it("names providers and leaves unknown ones without rights", () => {
    expect(["trello", "clickup", "github", "missive", "native"].map(providerName)).toEqual(["Trello", "ClickUp", "GitHub", "Missive", "Vantle"]);
    expect(capabilitiesOf(board({ provider: "jira" }))).toMatchObject({ editTitle: false, description: false, boardAdmin: false });
  });

  it.each([
    ["native", undefined, { start: false, due: true, time: false }],
    ["github", undefined, { start: false, due: false, time: false }],
    ["clickup", { start: true, due: true, time: true }, { start: true, due: true, time: true }],
  ] as const)("dates of a %s board given %j", (provider, dates, expected) => {
    expect(boardDates(board({ provider, dates: dates as Board["dates"] }))).toEqual(expected);
  });

  it.each([
    ["inbox", ["shared"], true],
    ["teaminbox:9", ["Shared"], true],
    ["label:3", ["shared"], true],
    ["inbox", [], false],
    ["archive", ["shared"], false],
  ])("a Missive conversation on %s labelled %j is shared: %s", (id, labels, shared) => {
    expect(isSharedMissiveInbox(board({ provider: "missive", id }), task("c", { labels }))).toBe(shared);
  });

  it("archives a Trello card only on a board without a done column", () => {
    const noDone = cols.filter((c) => c.kind !== "done");
    expect(completionArchives(board({ provider: "trello", columns: noDone }))).toBe(true);
    expect(completionArchives(board({ provider: "trello" }))).toBe(false);
    expect(completionArchives(board({ provider: "native", columns: noDone }))).toBe(false);
  });
});

describe("columns", () => {
  it("finds the first to-do column, else the first column, else nothing", () => {
    expect(firstTodoColumn(board())).toBe("todo");
    expect(firstTodoColumn(board({ columns: cols.slice(1) }))).toBe("doing");
    expect(firstTodoColumn(board({ columns: [] }))).toBe("");
  });

  it("colours a column by its own colour, else its kind", () => {
    expect(cols.map(columnColor)).toEqual(["var(--vt-text-3)", "var(--vt-focus)", "#123456", "var(--vt-flow)"]);
    expect(workingColumns(board()).map((c) => c.id)).toEqual(["doing", "review"]);
  });

  it("counts the cards in each column, temporary ones too", () => {
    const tasks = [task("a"), task("b", { column_id: "doing" }), task("tmp-1"), task("c", { column_id: "gone" })];
    expect(Object.fromEntries(cardsPerColumn(tasks))).toEqual({ todo: 2, doing: 1, gone: 1 });
    expect(cardsPerColumn([]).size).toBe(0);
  });

  it("picks the quick board, else the open board, else the first", () => {
    const boards = [board({ id: "a" }), board({ id: "b" })];
    expect(quickBoardOf(boards, { quickBoard: "1:b", boardKey: "1:a" })?.id).toBe("b");
    expect(quickBoardOf(boards, { quickBoard: "1:gone", boardKey: "1:b" })?.id).toBe("b");
    expect(quickBoardOf(boards, { quickBoard: null, boardKey: null })?.id).toBe("a");
    expect(quickBoardOf([], { quickBoard: null, boardKey: null })).toBeNull();
  });
});

describe("where a timer start moves a card", () => {
  const noDoing = cols.filter((c) => c.kind !== "doing");
  it.each<[string, Partial<Board>, string, boolean, string | null]>([
    ["no start column: the first doing column", {}, "todo", true, "doing"],
    ["a doing start column", { start_column: "doing" }, "todo", true, "doing"],
    ["an other start column", { start_column: "review" }, "todo", true, "review"],
    ['"none" leaves it', { start_column: "none" }, "todo", true, null],
    ["a start column the board lost: the first doing column", { start_column: "gone" }, "todo", true, "doing"],
    ["a to-do column named as start column: the first doing column", { start_column: "todo" }, "todo", true, "doing"],
    ["no doing column and no start column: it stays", { columns: noDoing }, "todo", true, null],
    ["no doing column, an other start column", { columns: noDoing, start_column: "review" }, "todo", true, "review"],
    ["a card already doing stays", {}, "doing", true, null],
    ["a card in an other column stays", { start_column: "doing" }, "review", true, null],
    ["a done card stays", {}, "done", true, null],
    ["moving switched off", { start_column: "review" }, "todo", false, null],
  ])("%s", (_name, over, column, moveToDoing, target) => {
    expect(startMoveTarget(board(over), task("a", { column_id: column }), moveToDoing)).toBe(target);
  });
});

describe("sorting", () => {
  const list = [
    task("a", { title: "banana", due_at: null, priority: 2, created_at: "2026-01-02T00:00:00Z" }),
    task("b", { title: "Apple", due_at: "2026-03-01T00:00:00Z", priority: null, created_at: null }),
    task("c", { title: "cherry", due_at: "2026-02-01T00:00:00Z", priority: 1, created_at: "2026-01-03T00:00:00Z" }),
    task("d", { title: "apple", due_at: null, priority: 3, created_at: "2026-01-01T00:00:00Z" }),
  ];
  it.each([
    ["manual", false, ["a", "b", "c", "d"]],
    ["manual", true, ["a", "b", "c", "d"]],
    ["due", false, ["c", "b", "a", "d"]],
    ["due", true, ["b", "c", "a", "d"]],
    ["priority", false, ["c", "a", "d", "b"]],
    ["priority", true, ["d", "a", "c", "b"]],
    ["newest", false, ["c", "a", "d", "b"]],
    ["newest", true, ["d", "a", "c", "b"]],
    ["oldest", false, ["d", "a", "c", "b"]],
    ["oldest", true, ["c", "a", "d", "b"]],
    ["title", false, ["b", "d", "a", "c"]],
    ["title", true, ["c", "a", "b", "d"]],
  ] as const)("by %s, reverse %s", (by, reverse, expected) => {
    expect(ids(sortTasks(list, { by, reverse }))).toEqual(expected);
  });

  it("keeps the hub's order for equal titles and for no sort", () => {
    expect(ids(sortTasks([task("x", { title: "Same" }), task("y", { title: "same" })], { by: "title", reverse: false }))).toEqual(["x", "y"]);
    expect(ids(sortTasks(list, null))).toEqual(["a", "b", "c", "d"]);
  });

  it("offers the sorts the tasks can use", () => {
    expect(boardSortChoices([task("a")]).map((c) => c.by)).toEqual(["manual", "due", "title"]);
    expect(boardSortChoices(list).map((c) => c.label)).toEqual(["Manual", "Due date", "Priority", "Newest", "Oldest", "Title"]);
  });

  it("shows parents as headings with their subtasks under them in the sorted order", () => {
    const family = [
      task("s2", { title: "b sub", parent_id: "p" }),
      task("q", { title: "z other" }),
      task("s1", { title: "a sub", parent_id: "p" }),
      task("p", { title: "m parent" }),
      task("g", { title: "grandchild", parent_id: "s2" }),
    ];
    expect(ids(orderBoard(family, { by: "title", reverse: false }))).toEqual(["p", "s1", "s2", "g", "q"]);
    expect(ids(orderBoard(family, { by: "title", reverse: true }))).toEqual(["q", "p", "s2", "g", "s1"]);
    expect(ids(nestSubtasks([task("x", { parent_id: "gone" }), task("loop1", { parent_id: "loop2" }), task("loop2", { parent_id: "loop1" })]))).toEqual([
      "x",
      "loop1",
      "loop2",
    ]);
  });
});

describe("parents and subtasks", () => {
  const headings = board({ parents_as_headings: true });
  const family = [
    task("p", { column_id: "doing" }),
    task("s1", { parent_id: "p", column_id: "done" }),
    task("s2", { parent_id: "p", column_id: "todo" }),
    task("solo"),
  ];

  it("replaces a picked heading by its open subtasks", () => {
    expect(ids(applyParentHeadings(headings, [family[0]!, family[2]!, family[3]!], family))).toEqual(["s2", "solo"]);
    const allDone = family.map((t) => (t.id === "s2" ? { ...t, column_id: "done" } : t));
    expect(ids(applyParentHeadings(headings, [allDone[0]!], allDone))).toEqual([]);
    expect(ids(applyParentHeadings(board(), [family[0]!], family))).toEqual(["p"]);
  });

  it("colours a family by the parent's id", () => {
    expect(hashColor("")).toBe("hsl(0 62% 62%)");
    expect(hashColor("ab")).toBe(`hsl(${(97 * 31 + 98) % 360} 62% 62%)`);
  });

  type PlanRow = [string, Partial<Board>, Task[], string, string, string, Record<string, boolean>, unknown];
  const p = (col: string, over: Partial<Task> = {}) => task("p", { column_id: col, ...over });
  const s = (id: string, col: string) => task(id, { parent_id: "p", column_id: col });
  it.each<PlanRow>([
    [
      "a parent into done asks about its open subtasks",
      {},
      [p("doing"), s("s1", "doing"), s("s2", "done")],
      "p",
      "doing",
      "done",
      {},
      { heading: true, askAbout: ["s1"], carry: null, parentMove: null },
    ],
    [
      "a parent out of done does nothing more",
      {},
      [p("done"), s("s1", "done")],
      "p",
      "done",
      "todo",
      {},
      { heading: true, askAbout: [], carry: null, parentMove: null },
    ],
    [
      "a parent's subtasks in its old column follow it",
      {},
      [p("todo"), s("s1", "todo"), s("s2", "doing")],
      "p",
      "todo",
      "review",
      {},
      { heading: true, askAbout: [], carry: ["s1"], parentMove: null },
    ],
    [
      "a subtask leaving to do starts a to-do parent in doing",
      {},
      [p("todo"), s("s1", "todo")],
      "s1",
      "todo",
      "review",
      {},
      { heading: false, parentMove: { parent: "p", to: "doing", why: "underway" } },
    ],
    [
      "a subtask moved into doing takes its parent there",
      {},
      [p("todo"), s("s1", "todo")],
      "s1",
      "todo",
      "doing",
      {},
      { parentMove: { parent: "p", to: "doing", why: "underway" } },
    ],
    ["a parent already in doing stays", {}, [p("doing"), s("s1", "todo")], "s1", "todo", "review", {}, { parentMove: null }],
    ["a subtask into done does not start its parent", {}, [p("todo"), s("s1", "todo")], "s1", "todo", "done", {}, { parentMove: null }],
    [
      "the last subtask done finishes a heading",
      { parents_as_headings: true },
      [p("doing"), s("s1", "doing"), s("s2", "done")],
      "s1",
      "doing",
      "done",
      {},
      { parentMove: { parent: "p", to: "done", why: "finished" } },
    ],
    [
      "a subtask done with another open leaves the heading",
      { parents_as_headings: true },
      [p("doing"), s("s1", "doing"), s("s2", "todo")],
      "s1",
      "doing",
      "done",
      {},
      { parentMove: null },
    ],
    ["the last subtask done leaves a parent on a board without headings", {}, [p("doing"), s("s1", "doing")], "s1", "doing", "done", {}, { parentMove: null }],
    [
      "reopening a subtask reopens an automatically finished parent",
      { parents_as_headings: true },
      [p("done"), s("s1", "done")],
      "s1",
      "done",
      "review",
      { "1:b1:p": true },
      { parentMove: { parent: "p", to: "review", why: "reopened" } },
    ],
    ["a parent finished by hand stays done", { parents_as_headings: true }, [p("done"), s("s1", "done")], "s1", "done", "review", {}, { parentMove: null }],
  ])("%s", (_name, over, list, id, from, to, marks, expected) => {
    const moved = list.find((t) => t.id === id)!;
    const plan = parentPlan(board(over), moved, from, to, list, [], marks);
    const shown = {
      heading: plan.heading,
      askAbout: ids(plan.askAbout),
      carry: plan.carry ? ids(plan.carry.subtasks) : null,
      parentMove: plan.parentMove ? { parent: plan.parentMove.parent.id, to: plan.parentMove.to, why: plan.parentMove.why } : null,
    };
    expect(shown).toMatchObject(expected as object);
  });

  it("does not carry subtasks again that already moved along", () => {
    const list = [p("todo"), s("s1", "todo"), s("s2", "todo")];
    const plan = parentPlan(board(), list[0]!, "todo", "doing", list, [list[1]!]);
    expect(ids(plan.carry!.subtasks)).toEqual(["s1", "s2"]);
    expect(ids(plan.carry!.moveNow)).toEqual(["s2"]);
  });

  it("finishes a heading whose subtasks are all done once, and releases it when one reopens", () => {
    const list = [p("doing"), s("s1", "done"), s("s2", "done"), task("q", { column_id: "doing" }), task("r", { parent_id: "q", column_id: "todo" })];
    const first = autoFinishPlan(headings, list, new Set(["1:b1:q"]));
    expect(ids(first.finish)).toEqual(["p"]);
    expect(first.release).toEqual(["1:b1:q"]);
    expect(autoFinishPlan(headings, list, new Set(["1:b1:p"])).finish).toEqual([]);
    expect(autoFinishPlan(board(), list, new Set()).finish).toEqual([]);
  });
});

describe("placing cards", () => {
  const list = [task("a"), task("tmp-1"), task("b"), task("c", { column_id: "doing" }), task("d", { column_id: "doing", parent_id: "a" })];

  it("finds the previous card, skipping temporary ones", () => {
    expect(previousCardId(list, list[2]!, "todo")).toBe("a");
    expect(previousCardId(list, list[0]!, "todo")).toBeNull();
  });

  it.each([
    ["after a card", "doing", "c", ["tmp-1", "b", "c", "a", "d"]],
    ["at the top of a column", "doing", null, ["tmp-1", "b", "a", "c", "d"]],
    ["at the top of an empty column, at the end of the list", "done", null, ["tmp-1", "b", "c", "d", "a"]],
  ])("puts a card %s", (_name, column, afterId, expected) => {
    const out = placeInList(list, [list[0]!], column, afterId);
    expect(ids(out)).toEqual(expected);
    expect(out.find((t) => t.id === "a")!.column_id).toBe(column);
  });

  it("moves subtasks along only between columns that are not done", () => {
    const fam = [task("a"), task("x", { parent_id: "a" }), task("y", { parent_id: "a", column_id: "doing" })];
    expect(ids(subtasksMovingAlong(board(), fam, fam[0]!, "review"))).toEqual(["x"]);
    expect(subtasksMovingAlong(board(), fam, fam[0]!, "done")).toEqual([]);
  });

  it("lists the next cards of the column after the task, wrapping around", () => {
    const col = [task("1", { title: "d" }), task("2", { title: "a" }), task("tmp-9"), task("3", { title: "c" }), task("4", { title: "b" })];
    expect(nextCards(col, col[3]!, { by: "manual", reverse: false }).map((n) => n.id)).toEqual(["4", "1", "2"]);
    expect(nextCards(col, col[0]!, { by: "title", reverse: false }).map((n) => n.id)).toEqual(["2", "4", "3"]);
  });
});

describe("date support", () => {
  const all = { start: true, due: true, time: true };
  it.each([
    ["native", undefined, "due", false, true],
    ["native", undefined, "start", false, false],
    ["native", undefined, "due", true, false],
    ["clickup", all, "start", true, true],
    ["trello", all, "start", true, false],
    ["trello", all, "due", true, true],
    ["github", undefined, "due", false, false],
  ] as const)("a %s board with dates %j keeps a %s date (time %s): %s", (provider, dates, which, withTime, kept) => {
    expect(boardStoresDate(board({ provider, dates: dates as Board["dates"] }), which, withTime)).toBe(kept);
  });

  it("keeps a date-only value as the start of that day in the user's zone", () => {
    expect(dateOnlyValue({ y: 2026, m: 3, d: 10 }, "Europe/Berlin")).toBe("2026-03-09T23:00:00.000Z");
    expect(dateOnlyValue({ y: 2026, m: 7, d: 1 }, "America/New_York")).toBe("2026-07-01T04:00:00.000Z");
  });
});

describe("due dates", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  it.each([
    [null, false, false],
    ["2026-03-10T11:59:00Z", true, true],
    ["2026-03-10T12:01:00Z", true, false],
    ["2026-03-09T05:00:00Z", false, true],
    ["2026-03-10T05:00:00Z", false, false],
  ])("due %s (time %s) is overdue: %s", (due, hasTime, overdue) => {
    expect(isOverdue({ due_at: due, due_has_time: hasTime }, "Europe/Berlin", now)).toBe(overdue);
  });

  it.each([
    [{ due_at: null }, false],
    [{ due_at: "2026-03-10T11:59:00Z", due_has_time: true }, true],
    [{ due_at: "2026-03-10T12:01:00Z", due_has_time: true }, false],
    [{ due_at: "2026-03-09" }, true],
    [{ due_at: "2026-03-10" }, false],
  ])("in UTC, %j is overdue: %s", (task, expected) => {
    expect(isOverdue(task as Parameters<typeof isOverdue>[0], "UTC", now)).toBe(expected);
  });

  it("reads a day-only due date as its day in the zone, east of UTC too", () => {
    // The start of 10 March in Tokyo is still 9 March in UTC.
    expect(isOverdue({ due_at: "2026-03-09T15:00:00.000Z", due_has_time: false }, "Asia/Tokyo", now)).toBe(false);
    expect(isOverdue({ due_at: "2026-03-08T15:00:00.000Z", due_has_time: false }, "Asia/Tokyo", now)).toBe(true);
  });
});
