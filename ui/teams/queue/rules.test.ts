// The queue's pure rules, as tables: ordering a new list, the limit, the run view, the quick box's
// commands and the stretch bounds, and the unsaved-edits wording.
import type { QueueItem } from "../../core/hub/records.ts";
import { mergeQueue, queueCommands, queueRows, visibleRows, queueRunCommands, queueTooLong, runView, unsavedWhat, type ParentOf } from "./rules.ts";

const c = (id: string): QueueItem => ({ connection_id: "1", board_id: "b", board_name: "B", task_id: id, task_title: `T${id}` });
const list = (ids: string) => ids.split(" ").filter(Boolean).map(c);
const ids = (items: QueueItem[]) => items.map((i) => i.task_id).join(" ");

// Tasks "p.N" are subtasks of "p"; "q.N" of "q"; anything else has no parent.
const parentOf: ParentOf = (item) => (item.task_id.includes(".") ? `1:b:${item.task_id.split(".")[0]}` : null);

describe("mergeQueue", () => {
  it.each([
    ["a new subtask appended lands right after its queued sibling", "a p.1 b", "a p.1 b p.2", "a p.1 p.2 b"],
    ["two new subtasks follow the last sibling in the order given", "p.1 a", "p.1 a p.2 p.3", "p.1 p.2 p.3 a"],
    ["after the last of several queued siblings", "p.1 a p.2 b", "p.1 a p.2 b p.3", "p.1 a p.2 p.3 b"],
    ["a new subtask without a queued sibling stays at the end", "a b", "a b q.1", "a b q.1"],
    ["subtasks of a parent appended together stay together", "a", "a q.1 x q.2", "a q.1 q.2 x"],
    ["a new card put at the front stays at the front", "a b c", "n a b c", "n a b c"],
    ["a new subtask put at the front stays there", "a p.1 b", "p.2 a p.1 b", "p.2 a p.1 b"],
    ["a new card put at an index stays at that index", "a b c d", "a b n c d", "a b n c d"],
    ["a new subtask inserted mid-list stays where it was put", "p.1 a b", "p.1 a p.2 b", "p.1 a p.2 b"],
    ["a card the old queue held keeps the place given it", "a b c", "c a b", "c a b"],
    ["a repeated card keeps its first place", "a b", "a b a", "a b"],
    ["an empty old queue: the same rule for appended siblings", "", "p.1 a p.2", "p.1 p.2 a"],
  ])("%s", (_name, old, next, expected) => {
    expect(ids(mergeQueue(list(old), list(next), parentOf))).toBe(expected);
  });
});

describe("the queue's limit", () => {
  it.each([
    [500, 501, true],
    [510, 499, false],
    [499, 500, false],
    [510, 510, false],
    [510, 511, true],
    [0, 501, true],
  ])("from %i cards to %i: refused %s", (from, to, refused) => {
    expect(queueTooLong(from, to)).toBe(refused);
  });
});

describe("run view", () => {
  const run = { started_at: "2026-03-02T09:00:00.000Z", taken: list("a b c"), skipped: list("s t") };
  it.each([
    ["taken, not current, not queued, not skipped: done", "a", "d", "c", "done"],
    ["the current queue card while it runs: on", "c", "d", "c", "on"],
    ["taken but back in the queue: waiting", "b", "b d", "c", "waiting"],
    ["skipped and not back: skipped", "s", "d", "c", "skipped"],
    ["skipped but put back: waiting", "s", "s d", "c", "waiting"],
    ["a queue card: waiting", "d", "d", "c", "waiting"],
    ["taken while nothing runs: done", "c", "d", "", "done"],
  ])("%s", (_name, subject, queue, current, expectedState) => {
    const view = runView(run, list(queue), current ? c(current) : null);
    expect(view.filter((v) => v.item.task_id === subject).map((v) => v.state)).toEqual([expectedState]);
  });

  it("orders done, skipped, on, then waiting in queue order", () => {
    const view = runView(run, list("x y"), c("b"));
    expect(view.map((v) => `${v.item.task_id}:${v.state}`)).toEqual(["a:done", "c:done", "s:skipped", "t:skipped", "b:on", "x:waiting", "y:waiting"]);
  });

  it("shows only the queue without a run", () => {
    expect(runView(null, list("x y"), null).map((v) => v.state)).toEqual(["waiting", "waiting"]);
  });
});

describe("quick box commands", () => {
  const queue = list("a b c");
  it.each([
    ["ne", false, ["queue-next:Carry on with your queue: Ta (3 left)"]],
    ["next task", true, ["queue-next:Next in your queue: Ta (3 left)"]],
    ["  Carry   ON ", false, ["queue-next:Carry on with your queue: Ta (3 left)"]],
    ["sk", false, ["queue-next:Carry on with your queue: Ta (3 left)"]],
    ["qu", false, ["queue-next:Carry on with your queue: Ta (3 left)"]],
    ["my", false, ["queue-open:Open your queue (3 waiting)"]],
    ["show q", false, ["queue-open:Open your queue (3 waiting)"]],
    ["empty", false, ["queue-clear:Clear your queue (3 tasks)"]],
    ["clear queue", false, ["queue-clear:Clear your queue (3 tasks)"]],
    ["n", false, []],
    ["nextx", false, []],
  ])("%j (running %s)", (text, running, expected) => {
    expect(queueCommands(text, queue, running, false).map((x) => `${x.id}:${x.label}`)).toEqual(expected);
  });

  it("offers the watching queue when empty while following, and nothing when not following", () => {
    expect(queueCommands("que", [], false, true).map((x) => x.label)).toEqual(["Open your queue (nothing waiting; it is watching for arrivals)"]);
    expect(queueCommands("my queue", [], false, true)).toHaveLength(1);
    expect(queueCommands("que", [], false, false)).toEqual([]);
  });

  it("counts one task in the clear label", () => {
    expect(queueCommands("clear", list("a"), false, false)[0]?.label).toBe("Clear your queue (1 task)");
  });

  it.each([
    [4, false],
    [5, true],
    [180, true],
    [181, false],
  ])("stretch of %i minutes offered: %s", (minutes, offered) => {
    expect(queueRunCommands("work my queue", minutes, queue).length > 0).toBe(offered);
  });

  it.each([
    ["work through the queue", true],
    ["bust queue", true],
    ["do my qu", true],
    ["go through carry on", true],
    ["start queue", true],
    ["work q", false],
    ["work the boards", false],
  ])("stretch words %j: %s", (text, offered) => {
    const got = queueRunCommands(text, 30, queue);
    expect(got.length > 0).toBe(offered);
    if (offered) expect(got[0]!.label).toBe("Work through your queue for 30 min, starting with Ta (3 in it)");
  });

  it("offers no stretch on an empty queue", () => {
    expect(queueRunCommands("work my queue", 30, [])).toEqual([]);
  });
});

describe("unsaved edits wording", () => {
  it.each([
    [[], "changes"],
    [["title"], "changes to its title"],
    [["title", "title"], "changes to its title"],
    [["title", "description"], "changes to its title and description"],
    [["title", "description", "due date"], "changes to its title, description and due date"],
  ])("%j: %s", (fields, text) => {
    expect(unsavedWhat(fields)).toBe(text);
  });
});

describe("the queue window's parent headings", () => {
  const parent = (item: QueueItem) => (item.task_id.includes(".") ? { key: item.task_id.split(".")[0], title: `Parent ${item.task_id.split(".")[0]}` } : null);
  it.each([
    ["a run of one parent's subtasks under one heading", "p.1 p.2 a", ["Parent p|p.1|in", "-|p.2|in", "-|a|out"]],
    ["a heading again when the run is broken", "p.1 a p.2", ["Parent p|p.1|in", "-|a|out", "Parent p|p.2|in"]],
    ["two parents one after the other", "p.1 q.1 q.2", ["Parent p|p.1|in", "Parent q|q.1|in", "-|q.2|in"]],
    ["no headings without subtasks", "a b", ["-|a|out", "-|b|out"]],
  ])("%s", (_name, ids, expected) => {
    expect(queueRows(list(ids), parent).map((r) => `${r.heading ?? "-"}|${r.item.task_id}|${r.indented ? "in" : "out"}`)).toEqual(expected);
  });
});

describe("visibleRows", () => {
  // Ten rows of 40 px: tops 0, 40, … 360 and the height 400.
  const tops = Array.from({ length: 11 }, (_, i) => i * 40);
  it.each([
    [0, 120, 0, { start: 0, end: 3 }],
    [0, 120, 2, { start: 0, end: 5 }],
    [100, 120, 0, { start: 2, end: 6 }],
    [100, 120, 1, { start: 1, end: 7 }],
    [360, 120, 2, { start: 7, end: 10 }],
    [5000, 120, 0, { start: 9, end: 10 }],
  ])("scrolled %i in %i with %i extra", (scrollTop, viewport, overscan, range) => {
    expect(visibleRows(tops, scrollTop, viewport, overscan)).toEqual(range);
  });

  it("draws nothing of an empty list", () => {
    expect(visibleRows([0], 0, 320)).toEqual({ start: 0, end: 0 });
  });
});
