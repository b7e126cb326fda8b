import { board, cols, task } from "../test/fixtures.ts";
import {
  ageGroupOf,
  autoScrollSpeed,
  rowStep,
  rowStepEveryMs,
  boardViewOf,
  columnItems,
  columnsInView,
  comingUpPick,
  deleteBoardBody,
  dropAfter,
  dropIndex,
  hiddenColumnsOf,
  keyboardMoveAfter,
  menuPlacement,
  neighbourBoard,
  rangePick,
  sheetGeometry,
  shownTasks,
  splitBoardName,
  toggleHiddenColumn,
  togglePick,
  touchTapOpens,
  PlaceMemory,
  springSamples,
  flightFrames,
  type DropItem,
  type Picks,
  type ShownOptions,
} from "./index.ts";
import type { Board, Task } from "../../core/hub/records.ts";

const ids = (list: readonly Pick<Task, "id">[]) => list.map((t) => t.id);

describe("dropIndex", () => {
  const card = (height = 40, skip = false): DropItem => ({ kind: "card", height, skip });
  const heading: DropItem = { kind: "heading", height: 24 };
  // Cards of 40 px with 8 px gaps from a column top at 100: middles at 120, 168, 216.
  it.each<[string, DropItem[], number, number]>([
    ["above every card", [card(), card(), card()], 90, 0],
    ["exactly at the first middle", [card(), card(), card()], 120, 1],
    ["just above the second middle", [card(), card(), card()], 167, 1],
    ["past the last card", [card(), card(), card()], 500, 3],
    ["a heading adds its height without counting", [heading, card(), card()], 143, 0],
    ["a heading adds its height without counting, pointer at the middle below it", [heading, card(), card()], 144, 1],
    ["headings between cards", [card(), heading, card()], 100 + 48 + 24 + 20, 2],
    ["the dragged and carried cards are not counted", [card(40, true), card(), card(40, true), card()], 120, 1],
    ["carried cards leave no gap", [card(40, true), card(40, true), card()], 119, 0],
    ["an empty column", [], 300, 0],
  ])("%s", (_name, items, pointer, slot) => {
    expect(dropIndex(items, 100, pointer)).toBe(slot);
  });
});

describe("autoScrollSpeed", () => {
  // A column from 0 to 400: edge zones of 56 px.
  it.each([
    ["in the middle", 200, 0, 400, 0],
    ["at the very top edge", 0, 0, 400, -18],
    ["above the column: clamped to 18", -300, 0, 400, -18],
    ["just inside the top zone: at least 1", 55.9, 0, 400, -1],
    ["half way into the bottom zone", 372, 0, 400, 9],
    ["below the column: clamped to 18", 900, 0, 400, 18],
    ["a short column uses a quarter of its height", 10, 0, 80, -9],
    ["the zone's inner edge scrolls nothing", 56, 0, 400, 0],
  ])("%s", (_name, pointer, top, bottom, speed) => {
    expect(autoScrollSpeed(pointer, top, bottom)).toBe(speed);
  });
});

describe("rowStep", () => {
  // A row from 0 to 1000: edge zones of 56 px; a step at most every rowStepEveryMs.
  it.each<[string, number, number, number | null, -1 | 0 | 1]>([
    ["in the middle", 500, 10_000, null, 0],
    ["at the right edge, first time", 990, 10_000, null, 1],
    ["at the left edge, first time", 10, 10_000, null, -1],
    ["at the right edge, just after a step", 990, 10_000, 10_000 - rowStepEveryMs + 1, 0],
    ["at the right edge, a rest after a step", 990, 10_000, 10_000 - rowStepEveryMs, 1],
    ["just inside the right zone", 944.1, 10_000, null, 1],
    ["the zone's inner edge", 944, 10_000, null, 0],
  ])("%s", (_name, pointer, now, lastStepAt, step) => {
    expect(rowStep(pointer, 0, 1000, now, lastStepAt)).toBe(step);
  });
});

describe("where a drop lands", () => {
  const cards = [task("a"), task("tmp-1"), task("b"), task("c")];
  it.each<[string, number, string[], string | null]>([
    ["the top", 0, [], null],
    ["after the first card", 1, [], "a"],
    ["never after a temporary card", 2, [], "a"],
    ["after the last", 4, [], "c"],
    ["carried cards are left out", 2, ["a"], "b"],
  ])("%s", (_name, slot, carried, after) => {
    expect(dropAfter(cards, slot, new Set(carried))).toBe(after);
  });

  it.each<[string, "up" | "down", string | null | undefined]>([
    ["c", "up", undefined],
    ["b", "up", undefined],
    ["a", "up", undefined],
    ["a", "down", undefined],
    ["b", "down", "c"],
    ["c", "down", undefined],
  ])("Alt-moving %s %s goes after %s", (id, direction, after) => {
    expect(keyboardMoveAfter(cards, id, direction)).toBe(after);
  });

  it("puts the second card at the top with Alt+Up and the third after the first", () => {
    expect(keyboardMoveAfter([task("a"), task("b")], "b", "up")).toBeNull();
    expect(keyboardMoveAfter([task("a"), task("b"), task("c")], "c", "up")).toBe("a");
  });

  it.each([
    [1, { x: 9, y: 11, rotate: 4.5, opacity: 1 }],
    [3, { x: 27, y: 33, rotate: 8.5, opacity: 0.64 }],
  ])("sheet %i sits under the dragged card", (k, geometry) => {
    const g = sheetGeometry(k);
    expect({ ...g, opacity: Math.round(g.opacity * 100) / 100 }).toEqual(geometry);
  });
});

describe("picking cards", () => {
  const none: Picks = { board: null, ids: [], anchor: null };
  const order = ["a", "b", "c", "d", "e"];
  it("toggles a card and starts afresh on another board", () => {
    const one = togglePick(none, "1:x", "a");
    expect(one).toEqual({ board: "1:x", ids: ["a"], anchor: "a" });
    expect(togglePick(one, "1:x", "a")).toEqual({ board: "1:x", ids: [], anchor: "a" });
    expect(togglePick(one, "1:y", "b")).toEqual({ board: "1:y", ids: ["b"], anchor: "b" });
  });
  it.each<[string, Picks, string, string[] | undefined, string[]]>([
    ["from the anchor down", { board: "1:x", ids: ["b"], anchor: "b" }, "d", order, ["b", "c", "d"]],
    ["from the anchor up, keeping picking order", { board: "1:x", ids: ["e", "d"], anchor: "d" }, "b", order, ["e", "d", "b", "c"]],
    ["with no anchor only the clicked card", none, "c", order, ["c"]],
    ["with the anchor outside the order it toggles", { board: "1:x", ids: ["z"], anchor: "z" }, "c", order, ["z", "c"]],
    ["without an order it toggles", { board: "1:x", ids: ["a"], anchor: "a" }, "c", undefined, ["a", "c"]],
    ["an anchor on another board does not count", { board: "1:y", ids: ["a"], anchor: "a" }, "c", order, ["c"]],
  ])("Shift-click %s", (_name, picks, id, inOrder, expected) => {
    expect(rangePick(picks, "1:x", id, inOrder).ids).toEqual(expected);
  });
});

describe("tasks shown", () => {
  const list = [
    task("p", { title: "Plan the launch", labels: ["Urgent"], updated_at: "2026-03-01T00:00:00Z" }),
    task("s", { title: "Write copy", parent_id: "p", assignees: [{ id: 2, name: "Grace Hopper" }], updated_at: "2026-03-03T00:00:00Z" }),
    task("d", { title: "Old thing", column_id: "done", updated_at: "2026-03-02T00:00:00Z" }),
    task("x", { title: "Budget", column_id: "doing", updated_at: "2026-02-01T00:00:00Z" }),
  ];
  const base: ShownOptions = { search: "", hideSubtasks: false, sort: null, hidden: [] };
  it.each<[string, Partial<ShownOptions>, Partial<Board>, string[]]>([
    ["everything in the hub's order, parents before their subtasks", {}, {}, ["p", "s", "d", "x"]],
    ["search over titles", { search: "  BUDG " }, {}, ["x"]],
    ["search over assignees' names", { search: "hopper" }, {}, ["s"]],
    ["search over labels", { search: "urgent" }, {}, ["p"]],
    ["subtasks left out", { hideSubtasks: true }, {}, ["p", "d", "x"]],
    ["subtasks come back while searching", { hideSubtasks: true, search: "copy" }, {}, ["s"]],
    ["hidden columns left out", { hidden: ["done"] }, {}, ["p", "s", "x"]],
    ["newest update first on a manual board that cannot take tasks", {}, { creatable: false }, ["s", "d", "p", "x"]],
    ["the board's sort elsewhere", { sort: { by: "title", reverse: false } }, { creatable: false }, ["x", "d", "p", "s"]],
  ])("%s", (_name, options, over, expected) => {
    expect(ids(shownTasks(board(over), list, { ...base, ...options }))).toEqual(expected);
  });

  it("groups the cards by visible column in board order", () => {
    const view = columnsInView(board(), list, { ...base, hidden: ["doing"] });
    expect(view.map((c) => [c.column.id, ids(c.cards)])).toEqual([
      ["todo", ["p", "s"]],
      ["review", []],
      ["done", ["d"]],
    ]);
  });
});

describe("view choices and the status filter", () => {
  it("opens a board that cannot take tasks as a list with its done columns hidden", () => {
    const convo = board({ creatable: false });
    expect(boardViewOf(convo, {}, "kanban")).toBe("list");
    expect(hiddenColumnsOf(convo, {})).toEqual(["done"]);
    expect(boardViewOf(convo, { "1:b1": "kanban" }, "kanban")).toBe("kanban");
    expect(hiddenColumnsOf(convo, { "1:b1": [] })).toEqual([]);
    expect(boardViewOf(board(), {}, "kanban")).toBe("kanban");
    expect(hiddenColumnsOf(board(), {})).toEqual([]);
  });

  it("never hides the last visible column", () => {
    let hidden: string[] = [];
    for (const c of cols) hidden = toggleHiddenColumn(cols, hidden, c.id);
    expect(hidden).toEqual(["todo", "doing", "review"]);
    expect(toggleHiddenColumn(cols, hidden, "todo")).toEqual(["doing", "review"]);
    expect(hiddenColumnsOf(board(), { "1:b1": ["todo", "doing", "review", "done", "gone"] })).toEqual(["todo", "doing", "review"]);
  });
});

describe("headings inside a column", () => {
  const now = Date.parse("2026-03-12T12:00:00Z");
  it.each([
    ["2026-03-12T01:00:00Z", "today"],
    ["2026-03-11T23:00:00Z", "yesterday"],
    ["2026-03-06T10:00:00Z", "week"],
    ["2026-03-05T10:00:00Z", "earlier"],
    [null, "earlier"],
  ])("an update at %s is %s", (at, group) => {
    expect(ageGroupOf(at, now, "UTC")).toBe(group);
  });

  const texts = (items: ReturnType<typeof columnItems>) =>
    items.map((i) => (i.kind === "heading" ? `# ${i.text}` : `${i.task.id}${i.sectionChip ? ` [${i.sectionChip}]` : ""}`));

  it("groups conversations by age, but not in a done column or when sorted", () => {
    const cards = [
      task("a", { updated_at: "2026-03-12T09:00:00Z" }),
      task("b", { updated_at: "2026-03-12T08:00:00Z" }),
      task("c", { updated_at: "2026-03-01T00:00:00Z" }),
    ];
    const convo = board({ creatable: false, provider: "missive" });
    expect(texts(columnItems(convo, cols[0]!, cards, null, now, "UTC"))).toEqual(["# Last message today", "a", "b", "# Last message earlier", "c"]);
    expect(texts(columnItems(convo, cols[3]!, cards, null, now, "UTC"))).toEqual(["a", "b", "c"]);
    expect(texts(columnItems(convo, cols[0]!, cards, { by: "title", reverse: false }, now, "UTC"))).toEqual(["a", "b", "c"]);
  });

  it("heads native cards by section and marks a subtask from another section", () => {
    const cards = [
      task("a", { section: "Kitchen" }),
      task("b", { section: "Kitchen" }),
      task("s", { section: "Bath", parent_id: "b" }),
      task("c", { section: "Bath" }),
      task("d"),
    ];
    expect(texts(columnItems(board(), cols[0]!, cards, null, now, "UTC"))).toEqual(["# Kitchen", "a", "b", "s [Bath]", "# Bath", "c", "d"]);
    expect(texts(columnItems(board({ job: {} as never }), cols[0]!, cards, null, now, "UTC"))).toEqual(["a", "b", "s", "c", "d"]);
  });
});

describe("menus, the switcher and the board menu", () => {
  it.each([
    ["opens at the pointer", { x: 100, y: 100 }, 720, { left: 100, top: 100 }],
    ["opens upwards near the bottom edge", { x: 100, y: 700 }, 720, { left: 100, top: 400 }],
    ["stays 8 px inside on the right", { x: 990, y: 100 }, 720, { left: 762, top: 100 }],
    ["stays 8 px inside when it fits neither below nor above", { x: 5, y: 250 }, 400, { left: 8, top: 8 }],
  ])("the card menu %s", (_name, at, height, placed) => {
    expect(menuPlacement(at, { width: 230, height: 300 }, { width: 1000, height })).toEqual(placed);
  });

  it("picks coming-up tasks: mine first, one per board, not older than 12 hours, at most six", () => {
    const now = Date.parse("2026-03-12T12:00:00Z");
    const at = (h: number) => new Date(now + h * 3_600_000).toISOString();
    const t = (id: string, boardId: string, h: number, mine = false) =>
      task(id, { board_id: boardId, start_at: at(h), assignees: mine ? [{ id: 7, name: "Me" }] : [] });
    const list = [
      t("old", "b1", -13),
      t("a", "b1", 1),
      t("b", "b1", 2, true),
      t("c", "b2", 3),
      t("d", "b3", 4),
      t("e", "b4", 5),
      t("f", "b5", 6),
      t("g", "b6", 7),
      t("h", "b7", 8),
    ];
    expect(ids(comingUpPick(list, 7, now))).toEqual(["b", "c", "d", "e", "f", "g"]);
  });

  it.each([
    [0, false, "The board will be gone for good. Time already logged on it stays in the Ledger under the board's name."],
    [1, false, "The board and its one card will be gone for good. Time already logged on it stays in the Ledger under the board's name."],
    [
      5,
      true,
      "The board and its 5 cards will be gone for good, for everyone in the space. Time already logged on it stays in the Ledger under the board's name.",
    ],
  ])("asks before deleting a board with %i cards (shared %s)", (n, shared, body) => {
    expect(deleteBoardBody(n, shared)).toBe(body);
  });

  it("splits a board's path from its leaf and finds the neighbour board", () => {
    expect(splitBoardName("Clients / Acme / Launch")).toEqual({ path: "Clients / Acme", leaf: "Launch" });
    expect(splitBoardName("a/b:c")).toEqual({ path: null, leaf: "a/b:c" });
    const boards = [board({ id: "a" }), board({ id: "b" }), board({ id: "c" })];
    expect(neighbourBoard(boards, boards[1]!)?.id).toBe("c");
    expect(neighbourBoard(boards, boards[2]!)?.id).toBe("b");
    expect(neighbourBoard([boards[0]!], boards[0]!)).toBeNull();
  });
});

describe("touch taps", () => {
  it.each<[string, number | null, number, boolean]>([
    ["a card not focused", null, 1000, false],
    ["the tap that focused it", 1000, 1100, false],
    ["exactly 500 ms after", 1000, 1500, false],
    ["a moment later", 1000, 1501, true],
  ])("%s", (_name, focusedAt, now, opens) => {
    expect(touchTapOpens(focusedAt, now)).toBe(opens);
  });
});

describe("the place memory cards fly from", () => {
  const at = (column: string, t: number) => ({ x: 10, y: 20, column, at: t });
  it.each<[string, (m: PlaceMemory) => void, string, number, boolean]>([
    ["a card in another column, just now", (m) => m.remember("a", at("todo", 1000)), "doing", 1500, true],
    ["700 ms on, still", (m) => m.remember("a", at("todo", 1000)), "doing", 1700, true],
    ["701 ms on, forgotten", (m) => m.remember("a", at("todo", 1000)), "doing", 1701, false],
    ["back in the same column", (m) => m.remember("a", at("todo", 1000)), "todo", 1200, false],
    ["within 700 ms of a drop", (m) => (m.remember("a", at("todo", 1000)), m.dropped(900)), "doing", 1200, false],
    ["700 ms after a drop", (m) => (m.remember("a", at("todo", 1000)), m.dropped(500)), "doing", 1200, true],
    ["a card never seen", () => undefined, "doing", 1200, false],
  ])("%s", (_name, set, column, now, flies) => {
    const memory = new PlaceMemory();
    set(memory);
    expect(memory.take("a", column, now) !== null).toBe(flies);
    expect(memory.take("a", column, now)).toBeNull();
  });

  it("keeps at most 200 places, clearing them all beyond that", () => {
    const memory = new PlaceMemory();
    for (let i = 0; i < 200; i++) memory.remember(`c${i}`, at("todo", 0));
    memory.remember("c0", at("todo", 1));
    expect(memory.size).toBe(200);
    memory.remember("c200", at("todo", 2));
    expect(memory.size).toBe(1);
    expect(memory.take("c5", "doing", 10)).toBeNull();
    expect(memory.take("c200", "doing", 10)).not.toBeNull();
  });
});

describe("the flight", () => {
  it("is a damped spring of 41 samples that starts at 0, overshoots a little and rests at 1", () => {
    const s = springSamples();
    expect(s).toHaveLength(41);
    expect([s[0], s[40]]).toEqual([0, 1]);
    const peak = Math.max(...s);
    expect(peak).toBeGreaterThan(1);
    expect(peak).toBeLessThan(1.1);
    expect(s[10]!).toBeGreaterThan(0.6); // a quarter in, most of the way there
  });

  it("starts at the old place, grows most at mid-flight and lands in place", () => {
    const frames = flightFrames(-280, 40);
    expect(frames[0]).toMatchObject({ offset: 0, transform: "translate(-280.00px, 40.00px) scale(1.0000)" });
    expect(frames[20]!.transform).toMatch(/scale\(1\.0350\)$/);
    expect(frames[20]!.boxShadow).toBe("0 16px 32px rgba(0, 0, 0, 0.350)");
    expect(frames[40]).toMatchObject({ offset: 1, transform: "translate(0.00px, 0.00px) scale(1.0000)" });
  });
});
