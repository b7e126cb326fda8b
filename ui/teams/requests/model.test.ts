// Task requests' pure rules as tables: the status text, the queue view, the seen list, the notices,
// the card marks, the builder's additions and the queue send's outcome.
import type { TaskRequest } from "../../core/hub/records.ts";
import {
  addToDraft,
  bannerRequests,
  markTitle,
  noticeOf,
  queueSendOutcome,
  queueView,
  readSeen,
  requestMarks,
  requestStatusText,
  recordSeen,
  shouldAnnounce,
  withSeen,
} from "./model.ts";

const base: TaskRequest = {
  id: 7,
  workspace_id: 1,
  status: "open",
  kind: "next",
  note: null,
  from: { user_id: 1, name: "Ada Lovelace" },
  to: { user_id: 2, name: "Bo Brown" },
  board_id: "site",
  board_name: "Website",
  task_id: "t1",
  task_title: "Fix the footer",
  items: [],
  created_at: "2026-03-02T09:00:00.000Z",
  expected_at: null,
  answer_note: null,
};
const item = (id: number, status: string, task = `t${id}`) => ({
  id,
  position: id,
  board_id: "site",
  board_name: "Website",
  task_id: task,
  task_title: `Task ${id}`,
  status,
  note: null,
});
const r = (over: Partial<TaskRequest>): TaskRequest => ({ ...base, ...over });

describe("requestStatusText", () => {
  it.each([
    ["open", r({}), "waiting for an answer"],
    ["deferred", r({ status: "deferred" }), "after their current block"],
    ["deferred with a time", r({ status: "deferred", expected_at: "2026-03-02T10:25:00.000Z" }), "after their current block, about 10:25"],
    ["accepted", r({ status: "accepted" }), "accepted"],
    ["active on the second", r({ status: "active", items: [item(1, "done"), item(2, "current"), item(3, "pending")] }), "1 of 3 done, on #2 now"],
    [
      "active, a skipped one not counted",
      r({ status: "active", items: [item(1, "skipped"), item(2, "current"), item(3, "pending")] }),
      "0 of 2 done, on #1 now",
    ],
    ["active between tasks", r({ status: "active", items: [item(1, "done"), item(2, "pending")] }), "1 of 2 done, between tasks"],
    [
      "active with the block's end",
      r({ status: "active", expected_at: "2026-03-02T11:05:00.000Z", items: [item(1, "current"), item(2, "pending")] }),
      "0 of 2 done, on #1 now · their block ends about 11:05",
    ],
    ["done", r({ status: "done", items: [item(1, "done"), item(2, "done")] }), "done"],
    ["done with skips", r({ status: "done", items: [item(1, "done"), item(2, "skipped"), item(3, "skipped")] }), "done · 2 skipped"],
    ["declined", r({ status: "declined" }), "declined"],
    ["withdrawn", r({ status: "withdrawn" }), "withdrawn"],
    ["expired", r({ status: "expired" }), "expired"],
    ["an unknown status as it is", r({ status: "paused" as TaskRequest["status"] }), "paused"],
  ])("%s: %s", (_name, request, text) => {
    expect(requestStatusText(request, "UTC")).toBe(text);
  });
});

describe("queueView", () => {
  it("reads a single task as one item, current once accepted", () => {
    expect(queueView(r({})).items.map((i) => [i.id, i.status])).toEqual([[0, "pending"]]);
    expect(queueView(r({ status: "accepted" })).current?.task_id).toBe("t1");
    expect(queueView(r({ status: "done" })).done).toBe(1);
  });

  it("numbers the next item when nothing is current", () => {
    const v = queueView(r({ status: "active", items: [item(1, "done"), item(2, "skipped"), item(3, "pending"), item(4, "pending")] }));
    expect([v.current, v.next?.id, v.number, v.total, v.pending.length]).toEqual([null, 3, 2, 3, 2]);
  });
});

describe("the seen list", () => {
  it("announces an open request to the user once", () => {
    expect(shouldAnnounce(r({}), 2, [])).toBe(true);
    expect(shouldAnnounce(r({}), 2, [7])).toBe(false);
    expect(shouldAnnounce(r({}), 1, [])).toBe(false);
    expect(shouldAnnounce(r({ status: "deferred" }), 2, [])).toBe(false);
    expect(shouldAnnounce(r({}), null, [])).toBe(false);
  });

  it("keeps the last 40 and the new one: the 42nd id drops the oldest", () => {
    let seen: number[] = [];
    for (let id = 1; id <= 41; id++) seen = withSeen(seen, id);
    expect(seen).toHaveLength(41);
    seen = withSeen(seen, 42);
    expect(seen).toHaveLength(41);
    expect(seen[0]).toBe(2);
    expect(seen[40]).toBe(42);
  });

  it("keeps 41 ids and sets aside the ids dropped while still open in the inbox, so a long inbox is not announced again", () => {
    let kept = { seen: [] as number[], aside: [] as number[] };
    // Requests 1 to 45 all open, then 46 to 50 announced after 1 to 5 were answered.
    const open = new Set(Array.from({ length: 45 }, (_, i) => i + 1));
    for (let id = 1; id <= 45; id++) kept = recordSeen(kept.seen, kept.aside, id, open);
    expect(kept.seen).toHaveLength(41);
    expect(kept.aside).toEqual([1, 2, 3, 4]);
    for (let id = 1; id <= 45; id++) expect(shouldAnnounce(r({ id }), 2, kept.seen, kept.aside)).toBe(false);
    for (let id = 1; id <= 5; id++) open.delete(id);
    for (let id = 46; id <= 50; id++) kept = recordSeen(kept.seen, kept.aside, id, open);
    expect(kept.seen).toHaveLength(41);
    expect(kept.seen[0]).toBe(10);
    expect(kept.aside).toEqual([1, 2, 3, 4, 6, 7, 8, 9]);
  });

  it.each([
    [null, []],
    ["", []],
    ["not json", []],
    ['{"a":1}', []],
    ['[1, "x", 3, null]', [1, 3]],
  ])("reads %j as %j", (text, ids) => {
    expect(readSeen(text)).toEqual(ids);
  });
});

describe("notices", () => {
  it.each([
    [r({}), "Ada Lovelace asks you to pick up a task", "“Fix the footer” on Website · when you’re next free"],
    [
      r({ kind: "now", note: "before the call" }),
      "Ada Lovelace asks you to pick up a task",
      "“Fix the footer” on Website · as soon as you can · before the call",
    ],
    [
      r({ items: [item(1, "pending"), item(2, "pending"), item(3, "pending")] }),
      "Ada Lovelace has lined up 3 tasks for you",
      "Starting with “Task 1” on Website · when you’re next free",
    ],
  ])("%#", (request, title, body) => {
    expect(noticeOf(request)).toEqual({ title, body });
  });
});

describe("card marks", () => {
  const colour = (id: number) => `#${id}${id}${id}`;
  it("marks pending and current items of open requests, a current mark winning over a pending one", () => {
    const sent = r({ status: "active", items: [item(1, "done"), item(2, "current"), item(3, "pending")] });
    const other = r({ id: 8, to: { user_id: 3, name: "Cy Young" }, items: [item(2, "pending"), item(3, "current")] });
    const closed = r({ id: 9, status: "declined", task_id: "t9" });
    const marks = requestMarks([other, sent, closed], 2, colour);
    expect(Object.keys(marks).sort()).toEqual(["site:t2", "site:t3"]);
    expect(marks["site:t2"]).toEqual({ user_id: 2, name: "Bo Brown", colour: "#222", current: true, mine: true });
    expect(marks["site:t3"]).toMatchObject({ user_id: 3, current: true, mine: false });
  });

  it.each([
    [{ mine: true, current: true }, "In your queue: the task in hand"],
    [{ mine: true, current: false }, "In your queue"],
    [{ mine: false, current: true }, "Bo Brown is on this from the queue you sent"],
    [{ mine: false, current: false }, "Queued for Bo Brown"],
  ])("titles %j", (flags, title) => {
    expect(markTitle({ user_id: 2, name: "Bo Brown", colour: "#fff", ...flags })).toBe(title);
  });
});

describe("the queue builder", () => {
  const t = (id: string, extra: Partial<{ done: boolean; temp: boolean }> = {}) => ({
    board_id: "site",
    task_id: id,
    title: id,
    done: false,
    temp: false,
    ...extra,
  });
  it.each([
    ["a done task", [], t("a", { done: true }), "That task is already done."],
    ["a task still being created", [], t("tmp-1", { temp: true }), "That task is still being created. Try again in a moment."],
    ["a task already in the draft", [t("a")], t("a"), "That task is already in the queue."],
    ["a 21st task", Array.from({ length: 20 }, (_, i) => t(`x${i}`)), t("a"), "A queue holds up to 20 tasks."],
  ])("shows a hint for %s", (_name, tasks, adding, hint) => {
    expect(addToDraft(tasks, adding)).toEqual({ ok: false, hint });
  });

  it("appends an open task", () => {
    expect(addToDraft([{ board_id: "site", task_id: "a", title: "a" }], t("b"))).toEqual({
      ok: true,
      tasks: [
        { board_id: "site", task_id: "a", title: "a" },
        { board_id: "site", task_id: "b", title: "b" },
      ],
    });
  });
});

describe("a queue send's outcome", () => {
  const q = (id: number, n: number) => r({ id, status: "active", items: Array.from({ length: n }, (_, i) => item(i + 1, "pending")) });
  it.each([
    ["added to the open request", q(5, 2), q(5, 5), 3, { appended: true, added: 3 }],
    ["nothing new for the open request", q(5, 5), q(5, 5), 3, { appended: true, added: 0 }],
    ["a new request", null, q(6, 3), 3, { appended: false, added: 3 }],
    ["no request found here, but the hub added to one", null, q(6, 5), 3, { appended: true, added: 3 }],
  ])("%s", (_name, before, answer, sent, outcome) => {
    expect(queueSendOutcome(before, answer, sent)).toEqual(outcome);
  });
});

describe("banners", () => {
  const open = r({ id: 1 });
  const deferred = r({ id: 2, status: "deferred" });
  const active = r({ id: 3, status: "active" });
  it.each([
    [
      "between things: the active one first, then up to 3",
      true,
      [1, 2, 1, 2].map((_, i) => (i % 2 ? { ...deferred, id: 10 + i } : { ...open, id: 10 + i })),
      active,
      [3, 10, 11, 12],
    ],
    ["while timing a deferred one is hidden", false, [open, deferred], null, [1]],
  ])("%s", (_name, between, inbox, act, ids) => {
    expect(bannerRequests(inbox as TaskRequest[], act as TaskRequest | null, between as boolean).map((x) => x.id)).toEqual(ids);
  });
});
