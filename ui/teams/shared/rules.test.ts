// Shared queue rules as tables: what waits, the preferred next, the take questions' buttons, the
// panel's labels and rights, ages and day headings, the quick box's commands and completion's reach.
import type { Board, SharedQueue, SharedQueueItem, Task } from "../../core/hub/records.ts";
import {
  ageLabel,
  audienceLabel,
  checkedLabel,
  checkToast,
  dayLabel,
  dropTargets,
  followSuggestion,
  headerLine,
  heldLabel,
  inboxGroup,
  itemActions,
  lastMessageLine,
  openSharedItems,
  panelRights,
  preferredNext,
  sharedQueueCommands,
  sharedStretchCommands,
  stillMine,
  takeQuestion,
  waitingInUserOrder,
} from "./rules.ts";

const ME = 1;
const local = (d: number, h = 10, m = 0) => new Date(2026, 2, d, h, m).getTime(); // March 2026, local time
const NOW = local(4, 12); // Wednesday 4 March, 12:00
const iso = (ms: number) => new Date(ms).toISOString();

let ids = 1;
const item = (task: string, extra: Partial<SharedQueueItem> = {}): SharedQueueItem => ({
  id: ids++,
  connection_id: "7",
  board_id: "b",
  board_name: "Inbox",
  task_id: task,
  task_title: `Task ${task}`,
  provider: "native",
  taken_by: null,
  added_at: iso(local(1)),
  ...extra,
});
const queue = (items: SharedQueueItem[], extra: Partial<SharedQueue> = {}): SharedQueue => ({
  id: 9,
  workspace_id: 3,
  name: "Support",
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 2,
  can_take: true,
  auto: false,
  items,
  ...extra,
});
const bo = { id: 2, name: "Bo Brown" };
const me = { id: ME, name: "Ada" };
const later = iso(NOW + 30 * 60_000);
const earlier = iso(NOW - 60_000);

describe("what waits", () => {
  it.each([
    ["untaken", item("a"), true],
    ["taken by a teammate", item("a", { taken_by: bo }), false],
    ["taken by me", item("a", { taken_by: me }), false],
    ["held for a teammate until later", item("a", { held_for: bo, held_until: later }), false],
    ["held for a teammate until a time gone by", item("a", { held_for: bo, held_until: earlier }), true],
    ["held for me", item("a", { held_for: me, held_until: later }), true],
    ["held for a teammate with no time", item("a", { held_for: bo, held_until: null }), true],
  ])("%s: waiting %s", (_what, it1, waits) => {
    expect(openSharedItems(queue([it1]), ME, NOW).length === 1).toBe(waits);
  });

  it("prefers the first waiting item not put back, none when nothing was put back, and lists put-back ones last", () => {
    const [a, b, c] = [item("a"), item("b", { taken_by: bo }), item("c")];
    const q1 = queue([a, b, c]);
    expect(preferredNext(q1, new Set(), ME, NOW)).toBeNull();
    expect(preferredNext(q1, new Set([a.id]), ME, NOW)?.task_id).toBe("c");
    expect(preferredNext(q1, new Set([a.id, c.id]), ME, NOW)).toBeNull();
    expect(waitingInUserOrder(q1, new Set([a.id]), ME, NOW).map((i) => i.task_id)).toEqual(["c", "a"]);
  });

  it("finds an item still mine: the work item first, never one in a sprint or the running one", () => {
    const [a, b, c, d] = [item("a", { taken_by: me, in_sprint: true }), item("b", { taken_by: me }), item("c", { taken_by: me }), item("d", { taken_by: bo })];
    const q1 = queue([a, b, c, d]);
    expect(stillMine(q1, ME, null, null)?.task_id).toBe("b");
    expect(stillMine(q1, ME, c.id, null)?.task_id).toBe("c");
    expect(stillMine(q1, ME, null, { connection_id: "7", board_id: "b", task_id: "b" })?.task_id).toBe("c");
    expect(stillMine(queue([a, d]), ME, null, null)).toBeNull();
  });
});

describe("the take question", () => {
  const base = { queue: "Support", target: { title: "Reply to Jo" }, current: "Old task" };
  it.each([
    ["next, nothing runs, no work item", { given: null, running: null, work: null }, "Next in Support", null, false],
    ["this one, no work item", { given: { title: "Reply to Jo" }, running: "other", work: null }, "Take it", null, false],
    [
      "next, with a never-opened conversation",
      { given: null, running: "rhythm", work: { title: "W", queue: "Support", neverOpened: true } },
      "Next, and put this one back",
      "Next, and keep this one",
      true,
    ],
    [
      "next, with an opened work item",
      { given: null, running: "other", work: { title: "W", queue: "Support", neverOpened: false } },
      "Next, and keep this one",
      "Next, and put this one back",
      false,
    ],
    [
      "this one, never opened",
      { given: { title: "Reply to Jo" }, running: null, work: { title: "W", queue: "Support", neverOpened: true } },
      "Take it, and put this one back",
      "Take it, and keep this one",
      true,
    ],
    [
      "this one, opened",
      { given: { title: "Reply to Jo" }, running: null, work: { title: "W", queue: "Support", neverOpened: false } },
      "Take it, and keep this one",
      "Take it, and put this one back",
      false,
    ],
  ] as const)("%s", (_what, c, confirm, second, putsBack) => {
    const question = takeQuestion({ ...base, ...c } as Parameters<typeof takeQuestion>[0]);
    expect([question.confirm, question.second, question.confirmPutsBack]).toEqual([confirm, second, putsBack]);
  });

  it("words the body by what runs and cuts long titles to 48", () => {
    const long = "x".repeat(60);
    expect(takeQuestion({ ...base, given: null, running: "rhythm", current: long, work: null }).body).toBe(
      `Time so far stays with “${"x".repeat(46)}…”, and the timer carries on with “Reply to Jo”.`,
    );
    expect(takeQuestion({ ...base, given: null, target: null, running: null, work: null }).body).toBe("A timer starts on the next task in Support.");
    expect(takeQuestion({ ...base, given: null, running: "other", work: { title: "W", queue: "Mail", neverOpened: false } }).body).toBe(
      "“Old task” is stopped and filed, and a new timer starts on “Reply to Jo”. “W” can stay yours, or go back to the front of Mail for someone else while you work on down; if nobody takes it, it comes round to you at the end.",
    );
    expect(takeQuestion({ ...base, given: { title: "Reply to Jo" }, running: null, work: null }).title).toBe("Take “Reply to Jo” from Support?");
  });
});

describe("the panel", () => {
  it.each([
    ["a board maker", 5, true, { manages: true, remove: true, auto: true, suggestion: true }],
    ["the queue's creator", 2, false, { manages: true, remove: true, auto: true, suggestion: true }],
    ["a plain member", 5, false, { manages: false, remove: false, auto: false, suggestion: false }],
  ])("rights of %s", (_who, userId, mayMake, expected) => {
    expect(panelRights(queue([]), userId, mayMake)).toMatchObject(expected);
  });

  it.each([
    ["open", { open: true }, "Open to everyone"],
    ["a team", { open: false, team_id: 4 }, "For Help desk"],
    ["chosen people", { open: false, member_ids: [1, 2] }, "For Ada, Bo Brown"],
    ["nobody", { open: false, member_ids: [99] }, "For nobody yet"],
  ])("audience: %s", (_what, extra, label) => {
    expect(
      audienceLabel(
        queue([], extra),
        [{ id: 4, name: "Help desk" }],
        [
          { user_id: 1, name: "Ada" },
          { user_id: 2, name: "Bo Brown" },
        ],
      ),
    ).toBe(label);
  });

  it.each([
    ["nothing at all", [], "Nothing is left in Support"],
    ["two waiting, one new today", [item("a"), item("b", { added_at: iso(local(4, 9)) })], "2 waiting · 1 new today"],
    ["taken counts, mine first", [item("a", { taken_by: bo }), item("b", { taken_by: me }), item("c", { taken_by: bo })], "0 waiting · You have 1, Bo has 2"],
  ])("header: %s", (_what, items, line) => {
    expect(headerLine(queue(items), ME, NOW, (n) => n.split(" ")[0]!)).toBe(line);
  });

  it.each([
    [null, " · not checked yet"],
    [iso(NOW - 20_000), " · checked just now"],
    [iso(NOW - 5 * 60_000), " · checked 5 min ago"],
    [iso(NOW - 3 * 3_600_000 - 60_000), " · checked 3 h ago"],
  ])("checked %s: %s", (at, label) => {
    expect(checkedLabel(at, NOW)).toBe(label);
  });

  it.each([
    ["minutes", local(4, 11, 20), "40m"],
    ["hours the same day", local(4, 8, 59), "3h"],
    ["a short weekday within six days", local(2, 9), "Mon"],
    ["day and month beyond", local(-5, 9), "23 Feb"],
  ])("age in %s", (_what, at, label) => {
    expect(ageLabel(iso(at), NOW)).toBe(label);
  });

  it.each([
    ["today", local(4, 1), "Today"],
    ["yesterday", local(3, 23), "Yesterday"],
    ["a weekday within the week", local(1, 9), "Sunday"],
    ["day and month before", local(-5, 9), "23 Feb"],
    ["no date", null, "Earlier"],
  ])("day heading: %s", (_what, at, label) => {
    expect(dayLabel(at === null ? null : iso(at), NOW)).toBe(label);
  });

  it.each([
    ["opened by a teammate", item("a", { unopened: false, task_at: iso(local(4, 9)) }), "Opened by a teammate"],
    ["wrote back", item("a", { wrote_back_at: iso(local(4, 9)), task_at: iso(local(4, 9)) }), "Wrote back"],
    ["the day of its activity", item("a", { unopened: true, task_at: iso(local(3, 9)) }), "Yesterday"],
  ])("inbox group: %s", (_what, it1, label) => {
    expect(inboxGroup(it1, NOW)).toBe(label);
  });

  it.each([
    ["mine, not on it", item("a", { taken_by: me }), false, true, false, { putBack: true, startAgain: true, remove: false, takeThis: false }],
    ["mine, on it", item("a", { taken_by: me }), false, true, true, { putBack: true, startAgain: false, remove: false, takeThis: false }],
    ["a teammate's, as a member", item("a", { taken_by: bo }), false, true, false, { putBack: false, startAgain: false, remove: false, takeThis: false }],
    ["a teammate's, as a manager", item("a", { taken_by: bo }), true, true, false, { putBack: true, startAgain: false, remove: false, takeThis: false }],
    ["untaken", item("a"), false, true, false, { putBack: false, startAgain: false, remove: true, takeThis: true }],
    [
      "held for a teammate",
      item("a", { held_for: bo, held_until: later }),
      false,
      true,
      false,
      { putBack: false, startAgain: false, remove: true, takeThis: false },
    ],
    ["untaken, cannot take", item("a"), true, false, false, { putBack: false, startAgain: false, remove: false, takeThis: false }],
  ])("item actions: %s", (_what, it1, manages, canTake, onIt, expected) => {
    expect(itemActions(it1, { userId: ME, manages, canTake, onIt, now: NOW })).toEqual(expected);
  });

  it("says who an item is held for and until when", () => {
    const until = new Date(local(4, 12, 30)).toISOString();
    expect(heldLabel(item("a", { held_for: bo, held_until: until }), ME, NOW)).toBe("Held for Bo Brown until 12:30");
    expect(heldLabel(item("a", { held_for: me, held_until: until }), ME, NOW)).toBe("Held for you until 12:30");
    expect(heldLabel(item("a", { held_for: bo, held_until: earlier }), ME, NOW)).toBeNull();
  });

  it.each([
    ["a follow error first", 2, { follows: [{ error: "Token revoked" }] }, 3, { kind: "error", text: "Token revoked" }],
    ["the error of a lone follow, sent without a follows list", 2, { follow: { error: "Token revoked" } }, 3, { kind: "error", text: "Token revoked" }],
    ["items added", 2, {}, 5, { kind: "info", text: "Checked: 3 added to Support." }],
    ["items gone", 4, {}, 1, { kind: "info", text: "Checked: 3 answered or closed, taken off." }],
    ["nothing new", 2, {}, 2, { kind: "info", text: "Checked: nothing new." }],
  ])("Check now toast: %s", (_what, before, extra, after, expected) => {
    const answer = queue(
      Array.from({ length: after }, (_, i) => item(`n${i}`)),
      extra as Partial<SharedQueue>,
    );
    expect(checkToast(before, answer)).toEqual(expected);
  });
});

describe("the last message on Next up", () => {
  type Message = NonNullable<Parameters<typeof lastMessageLine>[0]>["messages"][number];
  const msg = (at: string, extra: Partial<Message>): Message => ({
    at,
    ours: false,
    author: null,
    from: { name: null, address: null },
    text: "Hello",
    ...extra,
  });
  const long = "word ".repeat(60); // 300 characters with its blanks
  it.each([
    [
      "the customer by name",
      [msg("2026-03-01T09:00:00Z", { from: { name: "Sam Smith", address: "sam@x.io" }, text: "Can we get a quote?" })],
      "Sam Smith: Can we get a quote?",
    ],
    ["the customer by address without a name", [msg("2026-03-01T09:00:00Z", { from: { name: null, address: "sam@x.io" } })], "sam@x.io: Hello"],
    [
      "our message by its author",
      [msg("2026-03-01T09:00:00Z", { ours: true, author: "Ada Lovelace", from: { name: "Ada", address: "a@x.io" } })],
      "Ada Lovelace: Hello",
    ],
    ["our message without an author", [msg("2026-03-01T09:00:00Z", { ours: true, from: { name: "Studio", address: "a@x.io" } })], "Us: Hello"],
    [
      "the newest, in whatever order they come",
      [
        msg("2026-03-01T09:00:00Z", { text: "first", from: { name: "Sam", address: null } }),
        msg("2026-03-02T09:00:00Z", { text: "second", ours: true, author: "Bo" }),
        msg("2026-03-01T10:00:00Z", { text: "middle" }),
      ],
      "Bo: second",
    ],
    [
      "blanks collapsed",
      [msg("2026-03-01T09:00:00Z", { from: { name: "Sam", address: null }, text: "  Hi,\n\n  the   door\tsticks. " })],
      "Sam: Hi, the door sticks.",
    ],
    ["a long text cut to 220 characters", [msg("2026-03-01T09:00:00Z", { from: { name: "Sam", address: null }, text: long })], `Sam: ${long.slice(0, 219)}…`],
    ["a sender nobody knows", [msg("2026-03-01T09:00:00Z", { text: "Hi" })], "Hi"],
    ["a newest message without text", [msg("2026-03-01T09:00:00Z", {}), msg("2026-03-02T09:00:00Z", { text: " \n " })], null],
    ["no messages", [], null],
  ])("%s", (_what, messages, expected) => {
    const line = lastMessageLine({ messages });
    expect(line).toBe(expected);
    if (line) expect(Array.from(line.slice(line.indexOf(": ") + 2)).length).toBeLessThanOrEqual(220);
  });

  it("is nothing without a conversation", () => {
    expect(lastMessageLine(null)).toBeNull();
    expect(lastMessageLine(undefined)).toBeNull();
  });
});

describe("completing a task", () => {
  it("reaches the same task taken by me or untaken where I can take, by provider when given", () => {
    const mine = item("t", { taken_by: me });
    const theirs = item("t", { taken_by: bo });
    const open = item("t");
    const other = item("u");
    const trello = item("t", { provider: "trello" });
    const closed = item("t");
    const found = dropTargets(
      [queue([mine, theirs, open, other, trello]), queue([closed], { id: 10, can_take: false })],
      { board_id: "b", task_id: "t" },
      "native",
      ME,
      null,
    );
    expect(found.map((f) => f.item.id)).toEqual([mine.id, open.id]);
    expect(dropTargets([queue([trello])], { board_id: "b", task_id: "t" }, null, ME, null)).toHaveLength(1);
    expect(dropTargets([queue([mine])], { board_id: "b", task_id: "t" }, null, ME, mine.id)).toEqual([]);
  });
});

describe("quick box commands", () => {
  const support = queue([item("a"), item("b")], { id: 9, name: "Support" });
  const sales = queue([item("c")], { id: 10, name: "Sales leads" });
  const empty = queue([item("z", { taken_by: bo })], { id: 11, name: "Billing" });
  const run = (text: string, extra: Partial<Parameters<typeof sharedQueueCommands>[0]> = {}) =>
    sharedQueueCommands({
      text,
      queues: [support, sales, empty],
      workQueueId: null,
      ownEmptyInTeamSpace: false,
      workspaceId: 3,
      userId: ME,
      now: NOW,
      ...extra,
    }).map((c) => [c.id, c.label]);

  it.each([
    ["a queue's name", "sup", {}, [["shared-take:9", "Take the next in Support: Task a (2 waiting)"]]],
    [
      "take next for every queue",
      "take next",
      {},
      [
        ["shared-take:9", "Take the next in Support: Task a (2 waiting)"],
        ["shared-take:10", "Take the next in Sales leads: Task c (1 waiting)"],
      ],
    ],
    ["next in <name>", "next in sales", {}, [["shared-take:10", "Take the next in Sales leads: Task c (1 waiting)"]]],
    ["one letter", "s", {}, []],
    ["queue words only with an empty own queue", "carry on", {}, []],
    [
      "queue words for the work queue",
      "carry on",
      { ownEmptyInTeamSpace: true, workQueueId: 10 },
      [["shared-take:10", "Take the next in Sales leads: Task c (1 waiting)"]],
    ],
    [
      "queue words for any when the work queue has nothing",
      "next task",
      { ownEmptyInTeamSpace: true, workQueueId: 11 },
      [
        ["shared-take:9", "Take the next in Support: Task a (2 waiting)"],
        ["shared-take:10", "Take the next in Sales leads: Task c (1 waiting)"],
      ],
    ],
    ["open the work queue", "open sales", { workQueueId: 10 }, [["shared-open", "Open Sales leads"]]],
    [
      "shared queues: a take row for each queue with waiting items",
      "shared queues",
      {},
      [
        ["shared-take:9", "Take the next in Support: Task a (2 waiting)"],
        ["shared-take:10", "Take the next in Sales leads: Task c (1 waiting)"],
      ],
    ],
    ["open an empty work queue", "shared queues", { queues: [empty], workQueueId: 11 }, [["shared-open", "Open Billing (nothing waiting)"]]],
    [
      "the Team screen when only queues not for me wait",
      "shared queue",
      { queues: [empty, { ...sales, can_take: false }] },
      [["shared-team:3", "Open the shared queues on Team"]],
    ],
    ["a name of a queue with nothing waiting", "bill", {}, []],
  ] as const)("%s", (_what, text, extra, rows) => {
    expect(run(text, extra as never)).toEqual(rows);
  });

  it("offers Team (nothing waiting) when no queue has anything", () => {
    expect(
      sharedQueueCommands({ text: "shared queue", queues: [empty], workQueueId: null, ownEmptyInTeamSpace: false, workspaceId: 3, userId: ME, now: NOW }),
    ).toEqual([{ id: "shared-team:3", label: "Open the shared queues on Team (nothing waiting)" }]);
  });

  it.each([
    ["work through the <name>", "work through the sup", 45, ["Work through Support for 45 min, starting with Task a (2 waiting)"]],
    ["bust my <name>", "bust my sales", 30, ["Work through Sales leads for 30 min, starting with Task c (1 waiting)"]],
    ["too few minutes", "work sup", 4, []],
    ["too many minutes", "work sup", 181, []],
    ["no minutes", "work sup", null, []],
    ["one letter left", "do s", 25, []],
    ["no lead word", "support", 25, []],
  ])("stretch: %s", (_what, text, minutes, labels) => {
    expect(sharedStretchCommands({ text, minutes, queues: [support, sales, empty], userId: ME, now: NOW }).map((c) => c.label)).toEqual(labels);
  });
});

describe("the follow suggestion", () => {
  const board = {
    id: "b",
    connection_id: "7",
    name: "Inbox",
    creatable: true,
    parents_as_headings: false,
    columns: [
      { id: "todo", name: "To do", kind: "todo" },
      { id: "doing", name: "Doing", kind: "doing" },
      { id: "done", name: "Done", kind: "done" },
    ],
  } as unknown as Board;
  const task = (id: string, column = "todo"): Task => ({ id, column_id: column, parent_id: null }) as unknown as Task;
  const tasks = [task("a"), task("b"), task("c"), task("tmp-1"), task("d", "doing"), task("e", "done")];
  const others = (found: ReturnType<typeof followSuggestion>) => (found ? [found.column.name, found.others.map((t) => t.id)] : null);

  it.each([
    ["items of one open column", queue([item("a"), item("b")]), tasks, ["To do", ["c"]]],
    ["items of two columns", queue([item("a"), item("d")]), tasks, null],
    ["items in a done column", queue([item("e")]), tasks, null],
    ["an item of another board", queue([item("a"), item("x", { board_id: "other" })]), tasks, null],
    ["a task no longer on the board", queue([item("zz")]), tasks, null],
    ["a queue that already follows", queue([item("a")], { follows: [{ id: 1 } as never] }), tasks, null],
    ["tasks not read yet", queue([item("a")]), undefined, null],
    ["an empty queue", queue([]), tasks, null],
  ])("%s", (_what, q1, list, expected) => {
    expect(others(followSuggestion(q1, board, list))).toEqual(expected);
  });

  it("leaves out heading parents where the board shows parents as headings (a task that names itself is no parent)", () => {
    const child = (id: string, parent: string, column = "doing"): Task => ({ id, column_id: column, parent_id: parent }) as unknown as Task;
    const list = [...tasks, child("f", "c"), child("g", "g", "todo")];
    const q1 = queue([item("a"), item("b")]);
    expect(others(followSuggestion(q1, { ...board, parents_as_headings: true } as Board, list))).toEqual(["To do", ["g"]]);
    expect(others(followSuggestion(q1, board, list))).toEqual(["To do", ["c", "g"]]);
  });
});
