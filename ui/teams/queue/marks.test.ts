// Queue marks on a board's cards: mine and the running queue task, shared queues, the glow order;
// and the arrivals note's label.
import { newInQueues } from "./NewInQueuesNote.tsx";
import { queueMarks } from "./marks.ts";

const c = (task: string) => ({ connection_id: "1", board_id: "b", task_id: task });

describe("queueMarks", () => {
  const shared = [{ key: "q1", name: "Support", colour: "#f00", cards: [c("a"), c("d")] }];
  it.each([
    ["a card in my queue", "b", null, [["mine"], null]],
    ["the running queue task", "r", null, [["mine"], null]],
    ["in mine and a shared queue, mine worked", "a", "mine", [["mine", "q1"], "mine"]],
    ["in mine and a shared queue, the shared one worked", "a", "q1", [["q1", "mine"], "q1"]],
    ["only in a shared queue, nothing worked", "d", null, [["q1"], null]],
    ["in no queue", "z", "mine", undefined],
  ])("%s", (_name, task, working, expected) => {
    const marks = queueMarks([c("a"), c("b"), c("d"), c("r"), c("z")], [c("a"), c("b")], c("r"), shared, working as string | null);
    const got = marks.get(`1:b:${task}`);
    expect(got ? [got.marks.map((m) => m.key), got.glow] : undefined).toEqual(expected);
  });
});

describe("the arrivals note", () => {
  const open = () => undefined;
  it.each([
    [0, [], null],
    [3, [], "3 new in your queue"],
    [3, [{ name: "Support", count: 5, open }], "5 new in Support +1"],
    [
      6,
      [
        { name: "Support", count: 5, open },
        { name: "Ops", count: 0, open },
      ],
      "6 new in your queue +1",
    ],
  ])("mine %i and %j: %s", (mine, shared, label) => {
    expect(newInQueues(mine, shared, open)?.label ?? null).toBe(label);
  });

  it("lists them all in its title", () => {
    expect(newInQueues(2, [{ name: "Support", count: 1, open }], open)?.title).toBe("2 new in your queue · 1 new in Support. Click to open Your queue.");
  });
});
