import { boardCreation, containerWord, numericNeighbours, parentHeadingAt, providerColor } from "./records";

describe("record rules", () => {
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

  it("shows a parent heading only where the parent changes", () => {
    const p = { id: 1, title: "P" };
    const q = { id: 2, title: "Q" };
    const items = [{ parent: p }, { parent: p }, { parent: null }, { parent: q }, { parent: p }];
    expect(items.map((_, i) => parentHeadingAt(items, i))).toEqual(["P", null, null, "Q", "P"]);
  });
});
