import { describe, expect, it } from "vitest";
import type { QueueItem } from "../../core/hub/records.ts";
import {
  compareTimes,
  capArrivals,
  followedColumnNames,
  followKey,
  followSuggestion,
  inboxLook,
  makeFollow,
  processInbox,
  processTaskBoard,
  reorderInbox,
  splitListPath,
  taskListDiff,
  withFollow,
  withOutMarks,
  type QueueFollow,
} from "./rules.ts";

const board = (extra: Record<string, unknown> = {}) => ({
  connection_id: "1",
  id: "b1",
  name: "Website",
  creatable: true,
  parents_as_headings: false,
  columns: [
    { id: "todo", name: "To do", kind: "todo" as const, color: null },
    { id: "doing", name: "Doing", kind: "doing" as const, color: null },
    { id: "done", name: "Done", kind: "done" as const, color: null },
  ],
  ...extra,
});
const task = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  column_id: "todo",
  parent_id: null as string | null,
  title: `Task ${id}`,
  updated_at: "2026-03-01T10:00:00Z",
  ...extra,
});
const item = (id: string, boardId = "b1"): QueueItem => ({
  connection_id: "1",
  board_id: boardId,
  board_name: "Website",
  task_id: id,
  task_title: `Task ${id}`,
});
const ids = (list: { task_id: string }[]) => list.map((c) => c.task_id).join(" ");
const at = (minute: number) => `2026-03-01T10:${String(minute).padStart(2, "0")}:00Z`;

describe("names and keys", () => {
  it.each([
    ["Inbox", null, "Inbox"],
    ["Clients / Acme / Inbox", "Clients / Acme", "Inbox"],
    [" / Inbox", null, " / Inbox"],
    ["A/B", null, "A/B"],
    ["A / ", "A", ""],
  ])("splits %j into %j and %j", (name, path, leaf) => {
    expect(splitListPath(name)).toEqual({ path, leaf });
  });

  it.each([
    [[], ""],
    [["To do"], "To do"],
    [["To do", "To do"], "To do"],
    [["To do", "Inbox"], "To do and Inbox"],
    [["To do", "Inbox", "Bugs", "Inbox"], "To do, Inbox and Bugs"],
  ])("joins followed column names %j as %j", (names, text) => {
    expect(followedColumnNames(names.map((n) => ({ column_id: "x", column_name: n })))).toBe(text);
  });

  it("keys a follow by connection, board and its columns", () => {
    expect(followKey({ connection_id: 1, board_id: "b", column_id: "a", column_ids: ["a", "c"] })).toBe("1:b:a,c");
    expect(followKey({ connection_id: 1, board_id: "b", column_id: "*open" })).toBe("1:b:*open");
  });
});

describe("compareTimes", () => {
  it.each([
    ["2026-03-01T10:00:00Z", "2026-03-01T10:00:00Z", 0],
    ["2026-03-01T10:00:00Z", "2026-03-01T10:05:00Z", -1],
    ["2026-03-01T10:00:00.000Z", "2026-03-01T09:59:59Z", 1], // written differently: read as times
    ["2026-03-01T11:00:00+01:00", "2026-03-01T10:30:00Z", -1],
    ["2026-03-01T10:00:00Z", null, null],
    ["not a time", "2026-03-01T10:00:00Z", null],
  ])("%s against %s", (a, b, sign) => {
    const out = compareTimes(a, b);
    expect(out === null ? null : Math.sign(out)).toBe(sign);
  });
});

describe("capArrivals", () => {
  it.each([
    [0, 3, 3, 0],
    [497, 3, 3, 0],
    [498, 5, 2, 3],
    [500, 2, 0, 2],
    [510, 2, 0, 2],
  ])("a queue of %s with %s arrivals admits %s and holds %s", (length, n, added, held) => {
    const out = capArrivals(
      length,
      Array.from({ length: n }, (_, i) => i),
    );
    expect(out.added).toHaveLength(added);
    expect(out.held).toHaveLength(held);
    expect([...out.added, ...out.held]).toEqual(Array.from({ length: n }, (_, i) => i));
  });
});

describe("task boards", () => {
  const follow = (extra: Partial<QueueFollow> = {}): QueueFollow => ({ connection_id: "1", board_id: "b1", column_id: "todo", column_name: "To do", ...extra });
  const run = (
    f: QueueFollow,
    fetched: ReturnType<typeof task>[],
    queue: QueueItem[] = [],
    extra: { running?: string; sprint?: string[]; b?: Record<string, unknown> } = {},
  ) => processTaskBoard({ follow: f, board: board(extra.b), fetched, queue, running: extra.running ?? null, sprint: new Set(extra.sprint ?? []) });

  it('"From now on" on 30 cards adds nothing; a card made there afterwards joins the end', () => {
    const thirty = Array.from({ length: 30 }, (_, i) => task(`t${i}`));
    const made = makeFollow(board(), "todo", thirty, [item("t0")], null, null)!;
    expect(made.out).toHaveLength(29);
    const first = run(made, thirty, [item("t0")]);
    expect(first.added).toEqual([]);
    expect(first.changed).toBe(false);
    const second = run(first.follow, [...thirty, task("new")], [item("t0")]);
    expect(ids(second.queue)).toBe("t0 new");
  });

  it.each([
    { name: "a new card joins", seen: { a: at(0) }, fetched: [task("a", { updated_at: at(0) }), task("b")], queue: [], want: "b" },
    { name: "a changed card joins", seen: { a: at(0) }, fetched: [task("a", { updated_at: at(5) })], queue: [], want: "a" },
    { name: "a seen card with no time does not count as changed", seen: { a: null }, fetched: [task("a", { updated_at: at(5) })], queue: [], want: "" },
    { name: "a queued card is not added twice", seen: {}, fetched: [task("a")], queue: ["a"], want: "a" },
    { name: "cards in other columns do not count", seen: {}, fetched: [task("a", { column_id: "doing" })], queue: [], want: "" },
    { name: "unsaved cards do not count", seen: {}, fetched: [task("tmp-1")], queue: [], want: "" },
    { name: "a card gone from the column leaves the queue", seen: { a: null, b: null }, fetched: [task("b")], queue: ["a", "b"], want: "b" },
    { name: "a subtask whose parent is in the column stays out", seen: { p: null }, fetched: [task("p"), task("s", { parent_id: "p" })], queue: [], want: "" },
    {
      name: "a subtask whose parent is queued stays out",
      seen: {},
      fetched: [task("s", { parent_id: "p" }), task("p", { column_id: "doing" })],
      queue: ["p"],
      want: "p",
    },
  ])("$name", ({ seen, fetched, queue, want }) => {
    expect(
      ids(
        run(
          follow({ seen: seen as Record<string, string | null> }),
          fetched,
          queue.map((q) => item(q)),
        ).queue,
      ),
    ).toBe(want);
  });

  it("leaves out the running task, the sprint's cards and cards marked out", () => {
    const out = run(follow({ seen: {}, out: ["c"] }), [task("a"), task("b"), task("c"), task("d")], [], { running: "1:b1:a", sprint: ["1:b1:b"] });
    expect(ids(out.queue)).toBe("d");
    expect(out.follow.out).toEqual(["c"]);
  });

  it("a card taken out stays out while it stays in the column; once it leaves and comes back, it joins", () => {
    const f = follow({ seen: { a: at(0) }, out: ["a"] });
    const stays = run(f, [task("a", { updated_at: at(9) })]);
    expect(ids(stays.queue)).toBe("");
    const left = run(stays.follow, [task("a", { column_id: "doing" })]);
    expect(left.follow.out).toBeUndefined();
    expect(ids(run(left.follow, [task("a")]).queue)).toBe("a");
  });

  it("with 498 queued and 5 arrivals, 2 join and 3 are held, and the held ones count as new next time", () => {
    const queue = Array.from({ length: 498 }, (_, i) => item(`q${i}`, "b2"));
    const out = run(
      follow({ seen: {} }),
      ["n1", "n2", "n3", "n4", "n5"].map((id) => task(id)),
      queue,
    );
    expect(ids(out.added)).toBe("n1 n2");
    expect(ids(out.held)).toBe("n3 n4 n5");
    expect(Object.keys(out.follow.seen!)).toEqual(["n1", "n2"]);
    const later = run(
      out.follow,
      ["n1", "n2", "n3", "n4", "n5"].map((id) => task(id)),
      [...queue.slice(3), ...out.added],
    );
    expect(ids(later.added)).toBe("n3 n4 n5");
  });

  it("reads an older follow's present list as seen with no times, and drops it", () => {
    const out = run(follow({ present: ["a"] }), [task("a"), task("b")]);
    expect(ids(out.queue)).toBe("b");
    expect(out.follow.present).toBeUndefined();
    expect(out.follow.seen).toEqual({ a: at(0), b: at(0) });
  });

  it("follows every open column with *open", () => {
    const out = run(follow({ column_id: "*open", seen: {} }), [task("a"), task("b", { column_id: "doing" }), task("c", { column_id: "done" })]);
    expect(ids(out.queue)).toBe("a b");
  });
});

describe("taskListDiff", () => {
  const ref = (n: number, start = 0) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`r${i}`, at(start + (i % 50))]));
  it.each([
    {
      name: "new and changed",
      reference: { a: at(1), b: at(2) },
      list: [
        ["a", at(1)],
        ["b", at(3)],
        ["c", at(4)],
      ],
      changed: "b c",
      back: "",
      gone: "",
    },
    { name: "gone from a short page", reference: { a: at(1), b: at(2) }, list: [["b", at(2)]], changed: "", back: "", gone: "a" },
    {
      name: "no back-fill with a short reference",
      reference: { a: at(5) },
      list: [
        ["a", at(5)],
        ["old", at(1)],
      ],
      changed: "old",
      back: "",
      gone: "",
    },
  ])("$name", ({ reference, list, changed, back, gone }) => {
    const out = taskListDiff(
      reference as Record<string, string | null>,
      list.map(([id, u]) => ({ id: id as string, updated_at: u as string })),
    );
    expect(out.changed.join(" ")).toBe(changed);
    expect([...out.backfilled].join(" ")).toBe(back);
    expect(out.gone.join(" ")).toBe(gone);
  });

  it("counts an older item showing up against a full reference as back-filled, not new", () => {
    const reference = ref(100, 10);
    const list = [
      ...Object.entries(reference).map(([id, u]) => ({ id, updated_at: u })),
      { id: "older", updated_at: at(5) },
      { id: "newer", updated_at: at(59) },
    ];
    const out = taskListDiff(reference, list);
    expect(out.changed).toEqual(["older", "newer"]);
    expect([...out.backfilled]).toEqual(["older"]);
  });

  it("on a full page, an item that fell off its end is not gone; one newer than the page's oldest is", () => {
    const reference = { ...ref(100, 10), off: at(2), moved: at(40) };
    const page = Object.entries(ref(100, 10)).map(([id, u]) => ({ id, updated_at: u }));
    expect(taskListDiff(reference, page).gone).toEqual(["moved"]);
  });
});

describe("the inbox", () => {
  const inboxBoard = board({ creatable: false, provider: "missive", columns: [{ id: "inbox", name: "Inbox", kind: "todo" as const, color: null }] });
  const convo = (id: string, minute: number, extra: Record<string, unknown> = {}) =>
    task(id, { column_id: "inbox", updated_at: at(minute), unread: false, ...extra });
  const follow = (seen: Record<string, string | null>): QueueFollow => ({
    connection_id: "1",
    board_id: "b1",
    column_id: "inbox",
    column_name: "Inbox",
    inbox: true,
    seen,
  });
  const now = Date.parse(at(30));
  const step = (f: QueueFollow, fetched: ReturnType<typeof convo>[], queue: QueueItem[], answered: string[], oldestFirst = true) => {
    const look = inboxLook(f, inboxBoard, fetched, queue, null);
    return { look, out: processInbox({ follow: f, board: inboxBoard, fetched, queue, look, answered: new Set(answered), oldestFirst, pinned: null, now }) };
  };

  it("a conversation answered by the user leaves; the customer's reply brings it back to the front, oldest first or not", () => {
    const f = follow({ a: at(1), b: at(2) });
    const answeredStep = step(f, [convo("a", 5), convo("b", 2)], [item("b"), item("a")], ["a"]);
    expect(ids(answeredStep.out.queue)).toBe("b");
    for (const oldestFirst of [true, false]) {
      const reply = step(answeredStep.out.follow, [convo("a", 9, { unread: true }), convo("b", 2)], answeredStep.out.queue, [], oldestFirst);
      expect(ids(reply.out.queue)).toBe("a b");
      expect(ids(reply.out.announced)).toBe("a");
    }
  });

  it("a brand-new conversation joins the end with oldest first on, the front with it off", () => {
    const f = follow({ a: at(1) });
    expect(ids(step(f, [convo("a", 1), convo("n", 8)], [item("a")], [], true).out.queue)).toBe("a n");
    expect(ids(step(f, [convo("a", 1), convo("n", 8)], [item("a")], [], false).out.queue)).toBe("n a");
  });

  it("asks only about conversations that changed", () => {
    const { look } = step(follow({ a: at(1), b: at(2) }), [convo("a", 1), convo("b", 4), convo("c", 5)], [], []);
    expect(look.toCheck).toEqual(["b", "c"]);
  });

  it("a back-filled conversation waiting on the user joins the end", () => {
    const seen = Object.fromEntries(Array.from({ length: 100 }, (_, i) => [`r${i}`, at(10 + (i % 20))]));
    const fetched = [...Object.entries(seen).map(([id, u]) => convo(id, Number(u!.slice(14, 16)))), convo("old", 2)];
    const queue = [item("r0")];
    const { out } = step(follow(seen), fetched, queue, [], false);
    expect(ids(out.queue)).toBe("r0 old");
  });

  it("re-orders the board's cards among their places: unread or a day old first, the pinned first card kept", () => {
    const queue = [item("p"), item("x", "b2"), item("read"), item("unread"), item("y", "b2"), item("gone")];
    const tasks: Record<string, { unread?: boolean; updated_at?: string } | null> = {
      p: { unread: true },
      read: { unread: false, updated_at: at(25) },
      unread: { unread: true, updated_at: at(25) },
      gone: null,
    };
    const { comesFirst } = { comesFirst: (c: QueueItem) => tasks[c.task_id] === null || tasks[c.task_id]!.unread !== false };
    const mine = (c: QueueItem) => c.board_id === "b1";
    expect(ids(reorderInbox(queue, mine, comesFirst, "1:b1:p"))).toBe("p x unread gone y read");
    expect(ids(reorderInbox(queue, mine, comesFirst, null))).toBe("p x unread gone y read");
    const readFirst = [item("read"), item("p")];
    expect(ids(reorderInbox(readFirst, mine, comesFirst, "1:b1:read"))).toBe("read p");
    expect(ids(reorderInbox(readFirst, mine, comesFirst, null))).toBe("p read");
  });

  it("puts a conversation last updated a day ago first even when read", () => {
    const dayOld = convo("old", 0, { updated_at: "2026-02-28T09:00:00Z" });
    const { out } = step(follow({ fresh: at(20), old: "2026-02-28T09:00:00Z" }), [convo("fresh", 20), dayOld], [item("fresh"), item("old")], []);
    expect(ids(out.queue)).toBe("old fresh");
  });
});

describe("following", () => {
  it("a new follow replaces a follow of the same board sharing a column, and goes last", () => {
    const f = (cols: string[], boardId = "b1"): QueueFollow => ({
      connection_id: "1",
      board_id: boardId,
      column_id: cols[0],
      ...(cols.length > 1 ? { column_ids: cols } : {}),
    });
    const out = withFollow([f(["todo", "doing"]), f(["todo"], "b2"), f(["review"])], f(["doing"]));
    expect(out.map(followKey)).toEqual(["1:b2:todo", "1:b1:review", "1:b1:doing"]);
    expect(withFollow([f(["*open"]), f(["review"])], f(["todo"]), board()).map(followKey)).toEqual(["1:b1:review", "1:b1:todo"]);
    expect(withFollow([f(["*open"])], f(["todo"])).map(followKey)).toEqual(["1:b1:*open", "1:b1:todo"]);
  });

  it("marks cards out only on task-board follows that have seen them, and takes the marks off again", () => {
    const follows: QueueFollow[] = [
      { connection_id: "1", board_id: "b1", column_id: "todo", seen: { a: null } },
      { connection_id: "1", board_id: "b1", column_id: "inbox", inbox: true, seen: { a: null } },
      { connection_id: "1", board_id: "b2", column_id: "todo", seen: { a: null } },
    ];
    const marked = withOutMarks(
      follows,
      [
        { connection_id: "1", board_id: "b1", task_id: "a" },
        { connection_id: "1", board_id: "b1", task_id: "z" },
      ],
      false,
    )!;
    expect(marked.map((f) => f.out)).toEqual([["a"], undefined, undefined]);
    expect(withOutMarks(marked, [{ connection_id: "1", board_id: "b1", task_id: "a" }], false)).toBeNull();
    expect(withOutMarks(marked, [{ connection_id: "1", board_id: "b1", task_id: "a" }], true)![0].out).toBeUndefined();
  });

  it("makes no follow without a column or an open one", () => {
    expect(makeFollow(board(), null, [], [], null, null)).toBeNull();
    expect(makeFollow(board(), "done", [], [], null, null)).toBeNull();
    expect(makeFollow(board({ columns: [{ id: "done", name: "Done", kind: "done" as const, color: null }] }), "*open", [], [], null, null)).toBeNull();
  });

  it("marks out what is not queued, not running and not the first task, on task boards only", () => {
    const tasks = ["a", "b", "c", "d"].map((id) => task(id));
    const made = makeFollow(board(), "todo", tasks, [item("a")], "1:b1:b", "c")!;
    expect(made).toMatchObject({ column_name: "To do", inbox: false, out: ["d"] });
    expect(Object.keys(made.seen!)).toEqual(["a", "b", "c", "d"]);
    expect(makeFollow(board({ creatable: false }), "todo", tasks, [], null, null)!.out).toBeUndefined();
    expect(makeFollow(board(), "*open", tasks, [], null, null)!.column_name).toBe("its open columns");
  });

  it.each([
    { name: "one board, one open column", queue: ["a", "b"], want: "todo:c" },
    { name: "cards in two columns", queue: ["a", "d"], want: null },
    { name: "a card of another board", queue: ["a", "x@b2"], want: null },
    { name: "a card in a done column", queue: ["e"], want: null },
    { name: "an empty queue", queue: [], want: null },
  ])("suggests following: $name", ({ queue, want }) => {
    const tasks = [task("a"), task("b"), task("c"), task("d", { column_id: "doing" }), task("e", { column_id: "done" })];
    const q = queue.map((s) => (s.includes("@") ? item(s.split("@")[0], s.split("@")[1]) : item(s)));
    const out = followSuggestion(q, board(), tasks);
    expect(out ? `${out.column.id}:${out.others.map((t) => t.id).join(",")}` : null).toBe(want);
  });
});
