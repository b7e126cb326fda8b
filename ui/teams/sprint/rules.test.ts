import { describe, expect, it } from "vitest";
import {
  cardOn,
  formatSlack,
  freshSprintCards,
  holdCards,
  markCardDone,
  nextSprintCards,
  otherCardOn,
  parseSprintCommand,
  readSprint,
  receiptCards,
  receiptNote,
  receiptSummary,
  restoreHeldCards,
  sendCardBack,
  slackLabel,
  sprintCommands,
  sprintFinished,
  sprintRecord,
  sprintSessionWindow,
  sprintSlackSeconds,
  sprintSpent,
  sprintStrip,
  sprintText,
  turnCardOn,
  windowRowActions,
  type SprintCard,
  type SprintCardState,
} from "./rules.ts";

/** Cards a..e on board b1 of connection 1, with the states written as letters (o, w, s, d). */
function cards(states: string, allot: (number | null)[] = []): SprintCard[] {
  const of: Record<string, SprintCardState> = { o: "on", w: "waiting", s: "skipped", d: "done" };
  return [...states].map((ch, i) => ({
    connection_id: "1",
    board_id: "b1",
    board_name: "Board",
    task_id: String.fromCharCode(97 + i),
    task_title: `Task ${String.fromCharCode(97 + i)}`,
    allotted_minutes: allot[i] ?? null,
    state: of[ch],
  }));
}
const states = (list: SprintCard[]) => list.map((c) => (c.state[0] === "w" ? "w" : c.state[0])).join("");
const order = (list: { task_id: string }[]) => list.map((c) => c.task_id).join("");
const ref = (task_id: string) => ({ connection_id: "1", board_id: "b1", task_id });

describe("card rules", () => {
  it("starts with the first card on and the rest waiting", () => {
    expect(states(freshSprintCards(cards("ddd")))).toBe("oww");
  });

  it.each([
    // before, skip, done elsewhere, after, next
    ["oww", false, [], "dow", "b"],
    ["oww", true, [], "sow", "b"],
    ["osw", false, [], "dso", "c"], // skipped cards are never turned on by moving on
    ["owww", false, ["b"], "ddow", "c"], // a waiting card already in a done column is done
    ["osw", true, ["b"], "sdo", "c"],
    ["ods", true, [], "sds", null], // nothing waits: no next
    ["o", false, [], "d", null],
  ] as const)("moves on from %s (skip %s, done elsewhere %j) to %s", (before, skip, doneIds, after, next) => {
    const result = nextSprintCards(cards(before), skip, (c) => (doneIds as readonly string[]).includes(c.task_id));
    expect(states(result.cards)).toBe(after);
    expect(result.next?.task_id ?? null).toBe(next);
  });

  it.each([
    // before, card sent back, order after, states after
    ["owww", "d", "adbc", "owww"],
    ["dowsw", "d", "abdce", "dowww"], // a skipped card comes back waiting, straight after the card on
    ["owww", "b", "abcd", "owww"],
    ["owww", "a", "abcd", "owww"], // the card on is not sent back
    ["dww", "c", "abc", "dww"], // no card on: unchanged
    ["owdw", "c", "abcd", "owdw"], // done cards stay put
  ])("sends a card back in %s: %s", (before, id, orderAfter, statesAfter) => {
    const out = sendCardBack(cards(before), ref(id));
    expect(order(out)).toBe(orderAfter);
    expect(states(out)).toBe(statesAfter);
  });

  it.each([
    ["owww", "c", "wwow"],
    ["osw", "b", "wow"],
    ["dwo", "b", "dow"],
  ])("turns a waiting or skipped card on in %s: %s", (before, id, after) => {
    const out = turnCardOn(cards(before), ref(id));
    expect(out && states(out.cards)).toBe(after);
    expect(out?.target.task_id).toBe(id);
  });

  it.each([
    ["ow", "a"],
    ["dow", "a"],
    ["ow", "z"],
  ])("refuses to turn on a card neither waiting nor skipped (%s, %s)", (before, id) => {
    expect(turnCardOn(cards(before), ref(id))).toBeNull();
  });

  it.each([
    ["oww", "b", "odw"], // a waiting card is done without touching the card on
    ["oww", "a", "dow"], // the card on done: the next waiting turns on
    ["osw", "a", "dso"],
    ["os", "a", "ds"], // nothing waits: nothing on
    ["dow", "a", "dow"], // already done
    ["ow", "z", "ow"], // missing
  ])("marks a card done in %s: %s → %s", (before, id, after) => {
    expect(states(markCardDone(cards(before), ref(id)))).toBe(after);
  });

  it.each([
    ["", false],
    ["dd", true],
    ["ds", false],
    ["dw", false],
    ["do", false],
  ])("a sprint %j is finished: %s", (s, finished) => {
    expect(sprintFinished(cards(s))).toBe(finished);
  });

  it("knows the card on and whether the sprint waits on it", () => {
    const list = cards("wow");
    expect(cardOn(list)?.task_id).toBe("b");
    expect(otherCardOn(list, null)).toBe(true);
    expect(otherCardOn(list, ref("a"))).toBe(true);
    expect(otherCardOn(list, ref("b"))).toBe(false);
    expect(otherCardOn(list, { connection_id: "1", board_id: "b2", task_id: "b" })).toBe(true);
    expect(otherCardOn(cards("ww"), null)).toBe(false);
  });
});

describe("held queue cards", () => {
  const item = (task_id: string) => ({ connection_id: "1", board_id: "b1", board_name: "Board", task_id, task_title: task_id });

  it("takes the sprint's cards out of the queue with their places", () => {
    const { queue, held } = holdCards(["x", "a", "y", "c"].map(item), cards("www"));
    expect(order(queue)).toBe("xy");
    expect(held.map((h) => [h.item.task_id, h.index])).toEqual([
      ["a", 1],
      ["c", 3],
    ]);
  });

  it.each([
    // queue now, card states (a,b,c), held [id, index], expected
    {
      name: "back at their old places, in order of place",
      queue: "xy",
      s: "www",
      held: [
        ["c", 3],
        ["a", 1],
      ],
      want: "xayc",
    },
    { name: "a place past the end appends", queue: "x", s: "www", held: [["a", 7]], want: "xa" },
    {
      name: "done cards stay out",
      queue: "xy",
      s: "dww",
      held: [
        ["a", 0],
        ["b", 1],
      ],
      want: "xby",
    },
    { name: "an item already queued is not doubled", queue: "xa", s: "www", held: [["a", 0]], want: "xa" },
    {
      name: "skipped and on cards go back",
      queue: "",
      s: "so",
      held: [
        ["a", 0],
        ["b", 1],
      ],
      want: "ab",
    },
    { name: "a card no longer in the sprint is given back", queue: "x", s: "w", held: [["q", 0]], want: "qx" },
  ])("restores held items: $name", ({ queue, s, held, want }) => {
    const out = restoreHeldCards(
      [...queue].map(item),
      cards(s),
      held.map(([id, index]) => ({ item: item(id as string), index: index as number })),
    );
    expect(order(out)).toBe(want);
  });
});

describe("the hub record", () => {
  const fields = { cards: cards("ow", [25, null]), startedAt: 1000, budgetMinutes: 30, held: { queue: [], shared: [] } };

  it("gives one text whatever order the fields came in", () => {
    const record = sprintRecord(fields)!;
    const shuffled = JSON.parse(
      JSON.stringify({ held: record.held, cards: record.cards.map(({ state, ...c }) => ({ state, ...c })), budget_minutes: 30, started_at: 1000 }),
    );
    expect(sprintText(readSprint(shuffled))).toBe(sprintText(fields));
    expect(sprintText(null)).toBe("null");
    expect(sprintText({ ...fields, cards: [] })).toBe("null");
  });

  it.each([
    ["null", null],
    ["a text", "sprint"],
    ["no cards", { started_at: 1 }],
    ["cards not a list", { cards: "a" }],
    ["no readable card", { cards: [{ task_id: "a" }] }],
  ])("reads %s as no sprint", (_name, value) => {
    expect(readSprint(value)).toBeNull();
  });

  it("keeps cards with states it does not know (waiting) and only one card on", () => {
    const read = readSprint({
      started_at: 5,
      budget_minutes: "x",
      cards: [
        { connection_id: 1, board_id: "b", task_id: "a", state: "on" },
        { connection_id: 1, board_id: "b", task_id: "b", state: "paused" },
        { connection_id: 1, board_id: "b", task_id: "c", state: "on" },
        { board_id: "b", task_id: "d", state: "on" },
      ],
      held: {
        queue: [
          { item: { connection_id: 1, board_id: "b", task_id: "q" }, index: 2 },
          { item: null, index: 1 },
        ],
        shared: [{ queue_id: 1, workspace_id: 2, item_id: 3, board_id: "b", task_id: "a" }, {}],
      },
    })!;
    expect(read.cards.map((c) => `${c.task_id}${c.state[0]}`)).toEqual(["ao", "bw", "cw"]);
    expect(read.budgetMinutes).toBeNull();
    expect(read.held.queue.map((h) => h.item.task_id)).toEqual(["q"]);
    expect(read.held.shared).toHaveLength(1);
  });
});

describe("parseSprintCommand", () => {
  it.each([
    ["sprint", null],
    ["  Sprint  ", null],
    ["Sprint for 1.5h", 90],
    ["sprint 1h 30m", 90],
    ["sprint 45 minutes", 45],
    ["sprint for 2 hours", 120],
    ["SPRINT 1 hour 5 min", 65],
    ["sprint 20m", 20],
    ["sprint 0.25h", 15],
    ["sprint 0m", null],
    ["sprint 0h 0m", null],
  ])("%j parses with budget %s", (text, minutes) => {
    expect(parseSprintCommand(text)).toEqual({ minutes });
  });

  it.each(["sprints", "sprint now", "sprint 1.5m", "sprint 30 secs", "my sprint", "sprint 30m 1h", ""])("%j does not parse", (text) => {
    expect(parseSprintCommand(text)).toBeNull();
  });
});

describe("time spent", () => {
  const session = (id: number, task_id: string, started_at: number, focus: number, extra: Partial<{ status: string; board_id: string }> = {}) => ({
    id,
    connection_id: "1",
    board_id: extra.board_id ?? "b1",
    task_id,
    started_at,
    status: extra.status ?? "tracked",
    focus_seconds: focus,
    overtime_seconds: 10,
  });

  it("counts sessions from a second before the start, on the whole card, not discarded", () => {
    const start = 100_000;
    const spent = sprintSpent(
      [ref("a"), ref("b")],
      [
        session(1, "a", start - 500, 100), // half a second before: counts
        session(2, "a", start - 2000, 100), // two seconds before: does not
        session(3, "b", start + 10, 50, { status: "discarded" }),
        session(4, "b", start + 10, 50, { board_id: "b2" }), // same task id on another board
        session(5, "b", start + 20, 30),
      ],
      start,
    );
    expect(spent.get("1:b1:a")).toBe(110);
    expect(spent.get("1:b1:b")).toBe(40);
  });

  it("takes the running session's figures now in place of its listed copy", () => {
    const running = session(9, "a", 5000, 0);
    const spent = sprintSpent([ref("a")], [running, session(1, "a", 4500, 60)], 5000, { session: running, seconds: 12.6 });
    expect(spent.get("1:b1:a")).toBe(70 + 13);
  });

  it("reads sessions from the UTC day before the start to the day after now", () => {
    expect(sprintSessionWindow(Date.UTC(2026, 0, 1, 0, 30), Date.UTC(2026, 0, 31, 23, 0))).toEqual({ from: "2025-12-31", to: "2026-02-01" });
  });
});

describe("slack", () => {
  const spent = (entries: Record<string, number>) => new Map(Object.entries(entries).map(([id, s]) => [`1:b1:${id}`, s]));

  it.each([
    { name: "budget left", s: "ow", allot: [], spent: { a: 600 }, budget: 30, want: 1200 },
    { name: "budget over", s: "do", allot: [], spent: { a: 1500, b: 600 }, budget: 30, want: -300 },
    { name: "no allotments", s: "ow", allot: [], spent: { a: 600 }, budget: null, want: null },
    { name: "done card under its allotment", s: "dow", allot: [20, 10, 5], spent: { a: 900, b: 300 }, budget: null, want: 300 },
    { name: "the card on only counts its overrun", s: "do", allot: [20, 10], spent: { a: 1200, b: 900 }, budget: null, want: -300 },
    { name: "waiting and skipped cards add nothing", s: "sw", allot: [10, 10], spent: { a: 100 }, budget: null, want: 0 },
  ])("$name", ({ s, allot, spent: sp, budget, want }) => {
    expect(sprintSlackSeconds(cards(s, allot), spent(sp as Record<string, number>), budget)).toBe(want);
  });

  it.each([
    [0, "on time"],
    [29, "on time"],
    [-29, "on time"],
    [30, "1 min ahead"],
    [600, "10 min ahead"],
    [-4000, "67 min behind"],
  ])("formats %s seconds as %j", (seconds, text) => {
    expect(formatSlack(seconds)).toBe(text);
  });

  it.each([
    // slack, budget, short → text, tone
    [600, 30, false, "10 min left", "muted"],
    [-600, 30, false, "10 min over", "over"],
    [-59, 30, true, "1m over", "muted"],
    [3900, 90, true, "1h 5m left", "muted"],
    [7200, 180, true, "2h left", "muted"],
    [-2400, null, true, "40m behind", "over"],
    [2400, null, true, "40m ahead", "track"],
    [10, null, true, "on time", "track"],
    [10, null, false, "on time", "track"],
  ] as const)("labels %s s (budget %s, short %s) %j", (slack, budget, short, text, tone) => {
    const label = slackLabel(slack, budget, short)!;
    expect(label.text).toBe(text);
    expect(label.tone).toBe(tone);
  });

  it("tells what the label is measured against, and shows nothing without a slack", () => {
    expect(slackLabel(600, 90, true)!.tooltip).toBe("10m left of the 1h 30m you gave it");
    expect(slackLabel(-120, null, false)!.tooltip).toBe("2 min behind on the allotted times");
    expect(slackLabel(null, null, true)).toBeNull();
  });
});

describe("the strip", () => {
  it("draws a segment per card up to 20", () => {
    expect(sprintStrip(cards("dow"))).toEqual({ kind: "segments", states: ["done", "on", "waiting"] });
  });

  it("draws one bar above 20 cards with the card on marked", () => {
    const list = cards("d".repeat(10) + "s".repeat(5) + "o" + "w".repeat(9));
    const strip = sprintStrip(list);
    expect(strip).toEqual({ kind: "bar", filled: 60, marker: { left: 60, width: 4 } });
    const long = sprintStrip(cards("o" + "w".repeat(49)));
    expect(long.kind === "bar" && long.marker).toEqual({ left: 0, width: 3 });
  });
});

describe("window rows and the receipt", () => {
  it.each([
    ["owsw", 1, []], // the first waiting card: only go to it
    ["owsw", 2, ["backInLine", "goToItNow"]],
    ["owsw", 3, ["doThisNext", "goToItNow"]],
    ["owsw", 0, []],
  ])("offers the row actions of %s row %s", (s, index, want) => {
    const extra = index === 1 ? ["goToItNow"] : [];
    expect(windowRowActions(cards(s), index)).toEqual([...extra, ...want]);
  });

  it("offers the board only when the cards span several boards", () => {
    const list = cards("ow");
    list[1] = { ...list[1], board_id: "b2" };
    expect(windowRowActions(list, 1)[0]).toBe("showOnBoard");
  });

  it("files the card on as done unless cut short, and notes each card", () => {
    const spent = new Map([
      ["1:b1:a", 60],
      ["1:b1:c", 30],
    ]);
    const done = receiptCards(cards("sowwd"), spent, false);
    expect(done.map((c) => c.state)).toEqual(["skipped", "done", "waiting", "waiting", "done"]);
    const cut = receiptCards(cards("sowwd"), spent, true);
    expect(cut.map(receiptNote)).toEqual([" · skipped", " · where it ended", " · started, not finished", " · not reached", ""]);
  });

  it.each([
    {
      name: "done, with a budget",
      cutShort: false,
      budget: 60,
      s: "dd",
      allot: [],
      seconds: [1800, 2400],
      want: { title: "Sprint done", description: "2 of 2 cards done in 1h 10m, against the 1h you gave it.", total: "1h 10m", totalNote: "10m over" },
    },
    {
      name: "ended early, on the allotted times",
      cutShort: true,
      budget: null,
      s: "ds",
      allot: [30, 10],
      seconds: [1200, 0],
      want: { title: "Sprint ended", description: "1 of 2 cards done in 1h 10m.", total: "20m", totalNote: "10 min ahead on the allotted times" },
    },
    {
      name: "no allotments and no budget",
      cutShort: false,
      budget: null,
      s: "d",
      allot: [],
      seconds: [30],
      want: { title: "Sprint done", description: "1 of 1 cards done in 1h 10m.", total: "30s", totalNote: null },
    },
  ])("sums up the receipt: $name", ({ cutShort, budget, s, allot, seconds, want }) => {
    const list = cards(s, allot).map((c, i) => ({ ...c, seconds: seconds[i] }));
    expect(receiptSummary({ startedAt: 0, endedAt: 70 * 60_000, budgetMinutes: budget, cutShort, cards: list })).toEqual(want);
  });
});

describe("quick box rows", () => {
  const run = { running: true, paused: false, onTitle: "Write", picked: 0 };

  it.each([
    ["end sprint", ["sprint-end"]],
    ["End the sprint", ["sprint-end"]],
    ["stop sprint", ["sprint-end"]],
    ["finish the sprint", ["sprint-end"]],
    ["end", ["sprint-end"]],
    ["end s", ["sprint-end"]],
    ["en", []],
    ["skip", ["sprint-skip"]],
    ["skip it", []],
    ["sprint", []],
  ])("while a sprint runs, %j offers %j", (text, ids) => {
    expect(sprintCommands(text, run).map((c) => c.id)).toEqual(ids);
  });

  it("offers the way back while the sprint waits", () => {
    expect(sprintCommands("sprint", { ...run, paused: true })).toEqual([{ id: "sprint-back", label: "Back to your sprint: Write" }]);
  });

  it.each([
    ["sprint", 3, [{ id: "sprint-start", label: "Sprint through the 3 picked cards, in the order you picked them", minutes: null }]],
    ["sprint 45m", 1, [{ id: "sprint-start", label: "Sprint through the 1 picked card in 45 min, in the order you picked them", minutes: 45 }]],
    ["sprint", 0, []],
    ["sprints", 2, []],
  ])("with no sprint, %j and %s picked offers %j", (text, picked, want) => {
    expect(sprintCommands(text, { running: false, paused: false, onTitle: null, picked })).toEqual(want);
  });
});
