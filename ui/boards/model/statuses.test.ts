import type { Column } from "../../core/hub/records.ts";
import {
  addStatusIndex,
  columnColors,
  columnDrafts,
  draftsDiffer,
  insertColumn,
  matchStatuses,
  moveChoices,
  newStatusName,
  removedStatusesWithCards,
  startColumnChoices,
  statusProblems,
  swapItems,
  type StatusDraft,
} from "./index.ts";

const columns: Column[] = [
  { id: "todo", name: "To do", kind: "todo", color: null },
  { id: "doing", name: "Doing", kind: "doing", color: "#3b82f6" },
  { id: "review", name: "Review", kind: "other", color: null },
  { id: "done", name: "Done", kind: "done", color: null },
];
const draft = (name: string, kind: StatusDraft["kind"], id: string | null = null): StatusDraft => ({ id, name, kind, color: null });

describe("status drafts", () => {
  it("edits an other status as doing and keeps the palette in order", () => {
    expect(columnDrafts(columns).map((d) => d.kind)).toEqual(["todo", "doing", "doing", "done"]);
    expect(columnColors).toHaveLength(10);
    expect(columnColors[0]).toBe("#87909e");
    expect(columnColors[9]).toBe("#0ea5e9");
  });

  it.each([
    [[], "New status"],
    [["new status "], "New status 2"],
    [["New status", "NEW STATUS 2", "New status 4"], "New status 3"],
  ])("names a new status after %j: %s", (names, expected) => {
    expect(newStatusName(names.map((name) => ({ name })))).toBe(expected);
  });

  it.each<[string, number, "left" | "right", StatusDraft["kind"] | undefined, number, string]>([
    ["left of the first, taking its kind", 0, "left", undefined, 0, "todo"],
    ["right of the last, given a kind", 3, "right", "doing", 4, "doing"],
    ["kept within the list", 9, "right", undefined, 4, "doing"],
  ])("inserts %s", (_name, index, side, kind, at, newKind) => {
    const out = insertColumn(columnDrafts(columns), index, side, kind);
    expect(out).toHaveLength(5);
    expect(out[at]).toEqual({ id: null, name: "New status", kind: newKind, color: null });
  });

  it("adds a status right of the last doing one, else after the first", () => {
    expect(addStatusIndex(columnDrafts(columns))).toBe(2);
    expect(addStatusIndex([draft("a", "todo"), draft("b", "done")])).toBe(0);
  });

  it.each([
    [1, 1, ["a", "c", "b"]],
    [1, -1, ["b", "a", "c"]],
    [0, -1, ["a", "b", "c"]],
    [2, 1, ["a", "b", "c"]],
  ])("swaps %i by %i", (index, offset, expected) => {
    expect(swapItems(["a", "b", "c"], index, offset)).toEqual(expected);
  });

  it("matches another board's statuses by name, each id once", () => {
    const other = [
      { id: "x1", name: " doing", kind: "other" as const, color: "#ef4444" },
      { id: "x2", name: "Doing", kind: "doing" as const, color: null },
      { id: "x3", name: "Shipped", kind: "done" as const, color: null },
    ];
    expect(matchStatuses(other, columns)).toEqual([
      { id: "doing", name: " doing", kind: "doing", color: "#ef4444" },
      { id: null, name: "Doing", kind: "doing", color: null },
      { id: null, name: "Shipped", kind: "done", color: null },
    ]);
  });
});

describe("removed statuses with cards", () => {
  const cards = new Map([
    ["todo", 2],
    ["review", 3],
    ["doing", 0],
  ]);
  it.each<[string, StatusDraft[], object[]]>([
    ["a removed status without cards needs no move", [draft("To do", "todo", "todo"), draft("Review", "doing", "review"), draft("Done", "done", "done")], []],
    [
      "suggests the first kept status of the same kind",
      [draft("To do", "todo", "todo"), draft("Doing", "doing", "doing"), draft("Done", "done", "done")],
      [{ id: "review", name: "Review", cards: 3, suggested: "doing" }],
    ],
    [
      "suggests a new status by its kind",
      [draft("Later", "todo"), draft("Now", "doing"), draft("Done", "done", "done")],
      [
        { id: "todo", name: "To do", cards: 2, suggested: "todo" },
        { id: "review", name: "Review", cards: 3, suggested: "doing" },
      ],
    ],
    [
      "suggests the first draft when no kind matches",
      [draft("Done", "done", "done")],
      [
        { id: "todo", name: "To do", cards: 2, suggested: "done" },
        { id: "review", name: "Review", cards: 3, suggested: "done" },
      ],
    ],
  ])("%s", (_name, drafts, expected) => {
    expect(removedStatusesWithCards(columns, drafts, cards)).toEqual(expected);
  });

  it("offers kept statuses by id and a new one only as the first of its kind", () => {
    const drafts = [draft("To do", "todo", "todo"), draft("A", "doing"), draft("B", "doing"), draft(" ", "done")];
    expect(moveChoices(drafts)).toEqual([
      { value: "todo", label: "To do" },
      { value: "doing", label: "A" },
      { value: "done", label: "New status" },
    ]);
  });

  it("offers no new status whose kind word is a kept status's id", () => {
    const drafts = [draft("Waiting", "doing", "todo"), draft("Inbox", "todo"), draft("Done", "done", "done")];
    expect(moveChoices(drafts).map((c) => c.value)).toEqual(["todo", "done"]);
    expect(removedStatusesWithCards(columns, drafts, new Map([["review", 1]]))[0]!.suggested).toBe("todo");
  });
});

describe("statusProblems", () => {
  const ok = [draft("To do", "todo"), draft("Doing", "doing"), draft("Done", "done")];
  it.each<[string, StatusDraft[], string[]]>([
    ["none for a sound board", ok, []],
    ["a blank name", [...ok, draft("  ", "doing")], ["Every status needs a name."]],
    ["two names alike trimmed and without case", [...ok, draft("doing ", "doing")], ["Two statuses are called “Doing”."]],
    ["missing kinds in order", [draft("A", "doing")], ["A board needs at least one to do status.", "A board needs at least one done status."]],
    ["more than 20", [...ok, ...Array.from({ length: 18 }, (_, i) => draft(`S${i}`, "doing"))], ["A board can have up to 20 statuses."]],
    [
      "all at once, in order",
      [draft("", "doing"), draft("x", "doing"), draft("X", "doing")],
      ["Every status needs a name.", "Two statuses are called “x”.", "A board needs at least one to do status.", "A board needs at least one done status."],
    ],
  ])("%s", (_name, drafts, problems) => {
    expect(statusProblems(drafts)).toEqual(problems);
  });

  it("notices a changed draft but not trailing blanks", () => {
    const drafts = columnDrafts(columns.filter((c) => c.kind !== "other"));
    const same = columns.filter((c) => c.kind !== "other");
    expect(
      draftsDiffer(
        same,
        drafts.map((d) => ({ ...d, name: `${d.name} ` })),
      ),
    ).toBe(false);
    expect(draftsDiffer(same, swapItems(drafts, 0, 1))).toBe(true);
    expect(draftsDiffer(columns, columnDrafts(columns))).toBe(true); // "other" is saved as doing
  });
});

describe("start column choices", () => {
  it.each<[string, string | null, string]>([
    ["no setting", null, ""],
    ["leave it", "none", "none"],
    ["another working status", "review", "review"],
    ["an unknown value counts as no setting", "todo", ""],
  ])("%s", (_name, current, value) => {
    const { choices, value: chosen } = startColumnChoices(columns, current);
    expect(choices.map((c) => c.label)).toEqual(["Doing (the first doing status)", "Review", "Leave it where it is"]);
    expect(chosen).toBe(value);
  });

  it("reads the first doing status generically without one", () => {
    expect(startColumnChoices([columns[0]!, columns[3]!], null).choices[0]!.label).toBe("The first doing status");
  });
});
