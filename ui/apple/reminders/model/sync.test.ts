import { describe, expect, it } from "vitest";
import type { Task } from "../../../core/hub/records.ts";
import {
  applySyncResult,
  cutText,
  equivalentSyncValue,
  forgetGoneReminder,
  markUnconfirmed,
  planRemindersSync,
  reminderPatchFromFields,
  reminderSyncFields,
  sameSyncValue,
  taskPatchFromFields,
  taskSyncFields,
  tasksFingerprint,
  readLogLines,
  completedSinceBound,
  syncActionName,
  syncOkLine,
  syncFailedLine,
  type AppleReminder,
  type SyncAction,
  type SyncFields,
  type SyncState,
} from "./sync.ts";

const zones = { device: "Europe/Berlin", hub: "America/New_York" };
const board = {
  columns: [
    { id: "c-todo", name: "To do", kind: "todo" as const, color: null },
    { id: "c-done", name: "Done", kind: "done" as const, color: null },
  ],
};
const open = (title: string, more: Partial<SyncFields> = {}): SyncFields => ({ title, notes: "", due: null, done: false, urgent: false, ...more });
const empty = (): SyncState => ({ pairs: [], ignored_reminders: [], ignored_tasks: [], unconfirmed: [] });

const reminder = (more: Partial<AppleReminder>): AppleReminder => ({
  id: "r1",
  list_id: "L",
  title: "Call",
  notes: null,
  completed: false,
  completed_at: null,
  due_at: null,
  due_has_time: false,
  modified_at: null,
  ...more,
});
const task = (more: Partial<Task>): Task =>
  ({
    id: "t1",
    connection_id: "c",
    board_id: "b",
    column_id: "c-todo",
    parent_id: null,
    title: "Call",
    labels: [],
    assignees: [],
    start_at: null,
    due_at: null,
    allotted_minutes: null,
    ...more,
  }) as Task;

// Two stores that keep what they are sent, the task side shortening text as the hub does.
function world() {
  const reminders = new Map<string, SyncFields>();
  const tasks = new Map<string, SyncFields>();
  let next = 0;
  const storeTask = (f: SyncFields): SyncFields => {
    const p = taskPatchFromFields(f, [], zones.hub);
    return { ...f, title: p.title!, notes: p.description! };
  };
  const items = (m: Map<string, SyncFields>) => [...m].map(([id, fields]) => ({ id, fields }));
  function run(state: SyncState) {
    const plan = planRemindersSync(items(reminders), items(tasks), state);
    let now: SyncState = { pairs: plan.pairs, ignored_reminders: plan.ignored_reminders, ignored_tasks: plan.ignored_tasks, unconfirmed: plan.unconfirmed };
    for (const action of plan.actions) {
      let id: string;
      let fields: SyncFields;
      if (action.kind === "create_task") [id, fields] = [`t${++next}`, storeTask(action.fields)];
      else if (action.kind === "create_reminder") [id, fields] = [`r${++next}`, { ...action.fields }];
      else if (action.kind === "update_task") [id, fields] = [action.task_id, storeTask({ ...tasks.get(action.task_id)!, ...action.patch })];
      else [id, fields] = [action.reminder_id, { ...reminders.get(action.reminder_id)!, ...action.patch }];
      (action.kind.endsWith("task") ? tasks : reminders).set(id, fields);
      now = applySyncResult(now, action, { id, fields });
    }
    return { actions: plan.actions, state: now };
  }
  return { reminders, tasks, run };
}

function paired(title = "Call") {
  const w = world();
  w.reminders.set("r", open(title));
  const state = w.run(empty()).state;
  const taskId = state.pairs[0]!.task_id;
  return { w, state, taskId };
}

describe("the fields each side is reduced to", () => {
  it.each([
    ["a date-only due is the device zone's date", reminder({ due_at: Date.UTC(2026, 2, 9, 23, 30), due_has_time: false }), { due: "2026-03-10" }],
    [
      "a timed due is floored to the minute in UTC",
      reminder({ due_at: Date.UTC(2026, 2, 9, 8, 15, 42, 500), due_has_time: true }),
      { due: "2026-03-09T08:15:00.000Z" },
    ],
    ["no notes read as an empty text, no urgency as false", reminder({ notes: null }), { notes: "", urgent: false }],
    ["a blank title and control characters pass unchanged", reminder({ title: " \u0007 " }), { title: " \u0007 " }],
    ["completed and urgent carry over", reminder({ completed: true, urgent: true }), { done: true, urgent: true }],
  ])("reminder: %s", (_name, input, expected) => {
    expect(reminderSyncFields(input, zones)).toMatchObject(expected);
  });

  it.each([
    ["a due that does not parse is none", task({ due_at: "soon", due_has_time: true }), { due: null }],
    ["a ten-character date passes through", task({ due_at: "2026-03-10", due_has_time: false }), { due: "2026-03-10" }],
    ["a date-only instant is the hub zone's date", task({ due_at: "2026-03-10T03:00:00.000Z", due_has_time: false }), { due: "2026-03-09" }],
    ["a timed due is floored to the minute", task({ due_at: "2026-03-10T04:00:59+00:00", due_has_time: true }), { due: "2026-03-10T04:00:00.000Z" }],
    ["a done column means done", task({ column_id: "c-done" }), { done: true }],
    ["a spaced, capitalised label is urgent", task({ labels: ["work", "  URGENT "] }), { urgent: true }],
    ["a missing description is an empty text", task({ description: null }), { notes: "" }],
  ])("task: %s", (_name, input, expected) => {
    expect(taskSyncFields(input, board, zones)).toMatchObject(expected);
  });
});

describe("comparing values", () => {
  const long = "x".repeat(300);
  const astral = "a" + "😀".repeat(200);
  it.each([
    ["notes", "one\r\ntwo  \rthree", "one\ntwo\nthree\n", true, true],
    ["notes", null, "  ", true, true],
    ["title", long, "x".repeat(255), false, true],
    ["title", "   ", "Untitled", false, true],
    ["title", astral, cutText(astral, 255), false, true],
    ["notes", "y".repeat(10_050), "y".repeat(10_000), false, true],
    ["title", "Call", "call", false, false],
    ["due", "2026-03-10", "2026-03-10T00:00:00.000Z", false, false],
    ["urgent", undefined, false, true, true],
  ] as const)("%s %j against %j: same %s, equivalent %s", (field, a, b, same, equivalent) => {
    expect(sameSyncValue(field, a, b)).toBe(same);
    expect(equivalentSyncValue(field, a, b)).toBe(equivalent);
  });

  it("cuts to the limit in UTF-16 units without splitting a pair", () => {
    const cut = cutText("a" + "😀".repeat(200), 255);
    expect(cut.length).toBe(255);
    expect(cutText("ab😀", 3)).toBe("ab");
    expect([...cutText("ab😀", 3)].every((c) => c.codePointAt(0)! < 0xd800 || c.codePointAt(0)! > 0xdfff)).toBe(true);
  });
});

describe("one sync run and the next", () => {
  it("makes partners of new open items only, then plans nothing", () => {
    const w = world();
    w.reminders.set("ra", open("Open reminder"));
    w.reminders.set("rb", open("Done reminder", { done: true }));
    w.tasks.set("ta", open("Open task"));
    w.tasks.set("tb", open("Done task", { done: true }));
    const first = w.run(empty());
    expect(first.actions.map((a) => [a.kind, "reminder_id" in a ? a.reminder_id : a.task_id])).toEqual([
      ["create_task", "ra"],
      ["create_reminder", "ta"],
    ]);
    expect(first.state.pairs).toHaveLength(2);
    expect(w.run(first.state).actions).toEqual([]);
  });

  it.each<[string, Partial<SyncFields>, Partial<SyncFields>, Array<[SyncAction["kind"], object]>]>([
    ["one field changed on both sides: the task wins", { title: "From reminder" }, { title: "From task" }, [["update_reminder", { title: "From task" }]]],
    [
      "different fields: each side's change goes across, task first",
      { notes: "note" },
      { urgent: true },
      [
        ["update_task", { notes: "note" }],
        ["update_reminder", { urgent: true }],
      ],
    ],
    ["the same change on both sides writes nothing", { title: "Same" }, { title: "Same" }, []],
    ["marking the task done completes the reminder", {}, { done: true }, [["update_reminder", { done: true }]]],
    ["completing the reminder completes the task", { done: true }, {}, [["update_task", { done: true }]]],
  ])("%s", (_name, reminderChange, taskChange, expected) => {
    const { w, state, taskId } = paired();
    w.reminders.set("r", { ...w.reminders.get("r")!, ...reminderChange });
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, ...taskChange });
    const run = w.run(state);
    expect(run.actions.map((a) => [a.kind, "patch" in a ? a.patch : a.fields])).toEqual(expected);
    expect(w.reminders.get("r")).toEqual(w.tasks.get(taskId));
    expect(w.run(run.state).actions).toEqual([]);
  });

  it("carries done and reopen both ways", () => {
    const { w, state, taskId } = paired();
    let s = state;
    const step = (side: "r" | "t", done: boolean, kind: SyncAction["kind"]) => {
      if (side === "r") w.reminders.set("r", { ...w.reminders.get("r")!, done });
      else w.tasks.set(taskId, { ...w.tasks.get(taskId)!, done });
      const run = w.run(s);
      expect(run.actions.map((a) => a.kind)).toEqual([kind]);
      expect(w.reminders.get("r")!.done).toBe(done);
      expect(w.tasks.get(taskId)!.done).toBe(done);
      s = run.state;
    };
    step("r", true, "update_task");
    step("r", false, "update_task");
    step("t", true, "update_reminder");
    step("t", false, "update_reminder");
  });

  it("takes a 300-character title as 255 and then sees the two in step", () => {
    const { w, state, taskId } = paired("z".repeat(300));
    expect(w.tasks.get(taskId)!.title).toHaveLength(255);
    expect(w.run(state).actions).toEqual([]);
  });

  it("keeps an astral title under the task's limit and stays quiet afterwards", () => {
    const { w, state, taskId } = paired("😀".repeat(200));
    expect(w.tasks.get(taskId)!.title.length).toBeLessThanOrEqual(255);
    expect(w.run(state).actions).toEqual([]);
  });

  it("treats CR LF notes and blanks at line ends as in step", () => {
    const { w, state, taskId } = paired();
    w.reminders.set("r", { ...w.reminders.get("r")!, notes: "a  \r\nb\r\n" });
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, notes: "a\nb" });
    expect(w.run(state).actions).toEqual([]);
  });

  it("deletes nothing: a gone task ignores its reminder for good, a gone open task's reminder ignores the task, a done task keeps its pair", () => {
    const w = world();
    w.reminders.set("r1", open("A"));
    w.reminders.set("r2", open("B"));
    w.reminders.set("r3", open("C"));
    let s = w.run(empty()).state;
    const task = (rid: string) => s.pairs.find((p) => p.reminder_id === rid)!.task_id;
    const [t1, t2, t3] = [task("r1"), task("r2"), task("r3")];
    w.tasks.delete(t1);
    w.reminders.delete("r2");
    w.tasks.set(t3, { ...w.tasks.get(t3)!, done: true });
    s = w.run(s).state;
    w.reminders.delete("r3");
    const run = w.run(s);
    expect(run.actions).toEqual([]);
    expect(run.state.ignored_reminders).toEqual(["r1"]);
    expect(run.state.ignored_tasks).toEqual([t2]);
    expect(run.state.pairs.map((p) => [p.reminder_id, p.task_id])).toEqual([["r3", t3]]);
    expect(w.reminders.has("r1") && w.tasks.has(t2)).toBe(true);
  });

  it("writes the task's title again when the reminder shows the value the sync wrote over, leaving the task alone", () => {
    const { w, state, taskId } = paired("Old");
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, title: "New" });
    const after = w.run(state).state;
    expect(after.pairs[0]!.pending).toEqual({ title: ["Old"] });
    w.reminders.set("r", { ...w.reminders.get("r")!, title: "Old" });
    const echo = w.run(after);
    expect(echo.actions).toEqual([{ kind: "update_reminder", reminder_id: "r", task_id: taskId, patch: { title: "New" }, before: { title: "Old" } }]);
    expect(w.tasks.get(taskId)!.title).toBe("New");
    expect(w.run(echo.state).actions).toEqual([]);
  });

  it.each([
    ["completed", "done", { done: true }, { done: false }],
    ["flagged urgent", "urgent", { urgent: true }, { urgent: false }],
  ] as const)("a reminder %s again after the sync wrote that over is the user's change, and reaches the task", (_name, field, on, off) => {
    const { w, state, taskId } = paired("Call");
    w.reminders.set("r", { ...w.reminders.get("r")!, ...on });
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, ...on });
    let s = w.run(state).state;
    // The task goes back; the sync writes that over the reminder.
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, ...off });
    s = w.run(s).state;
    expect(w.reminders.get("r")![field]).toBe(false);
    expect(s.pairs[0]!.pending).toBeUndefined();
    // The user sets it on the reminder once more: the task follows, the reminder is left alone.
    w.reminders.set("r", { ...w.reminders.get("r")!, ...on });
    const again = w.run(s);
    expect(again.actions).toEqual([{ kind: "update_task", reminder_id: "r", task_id: taskId, patch: on }]);
    expect(w.tasks.get(taskId)![field]).toBe(true);
    expect(w.reminders.get("r")![field]).toBe(true);
    expect(w.run(again.state).actions).toEqual([]);
  });

  it.each([
    ["a fourth value drops the oldest", ["a", "b", "c"], "d", "n", ["b", "c", "d"]],
    ["a value already there moves to the end", ["a", "b", "c"], "a", "n", ["b", "c", "a"]],
    ["a value read back unchanged is not pending", ["a"], "n", "n", ["a"]],
  ])("pending after a reminder write: %s", (_name, before, old, readBack, expected) => {
    const pair = { reminder_id: "r", task_id: "t", r: open("x"), t: open("x"), pending: { title: before } };
    const action: SyncAction = { kind: "update_reminder", reminder_id: "r", task_id: "t", patch: { title: "n" }, before: { title: old } };
    const next = applySyncResult({ ...empty(), pairs: [pair] }, action, { id: "r", fields: open(readBack) });
    expect(next.pairs[0]).toEqual({ reminder_id: "r", task_id: "t", r: open(readBack), t: open("n"), pending: { title: expected } });
  });

  it("a task write moves both baselines and leaves no empty pending behind", () => {
    const pair = { reminder_id: "r", task_id: "t", r: open("x"), t: open("x"), pending: { notes: [] } };
    const action: SyncAction = { kind: "update_task", reminder_id: "r", task_id: "t", patch: { title: "Long" } };
    const next = applySyncResult({ ...empty(), pairs: [pair] }, action, { id: "t", fields: open("Lon") });
    expect(next.pairs[0]).toEqual({ reminder_id: "r", task_id: "t", r: open("Long"), t: open("Lon") });
  });
});

describe("patches written to each side", () => {
  it.each([
    [
      "a date-only due is midnight in the hub zone, with no start",
      { due: "2026-03-10" },
      { due_at: "2026-03-10T04:00:00.000Z", due_has_time: false, start_at: null, start_has_time: false },
    ],
    [
      "a timed due also starts then",
      { due: "2026-03-10T09:30:00.000Z" },
      { due_at: "2026-03-10T09:30:00.000Z", due_has_time: true, start_at: "2026-03-10T09:30:00.000Z", start_has_time: true },
    ],
    ["no due clears both", { due: null }, { due_at: null, due_has_time: false, start_at: null }],
    ["not urgent removes every spelling of the label", { urgent: false }, { labels: ["work"] }],
    ["urgent adds the label at the end", { urgent: true }, { labels: ["work", "urgent"] }],
    ["an empty title is Untitled", { title: "  " }, { title: "Untitled" }],
  ])("task: %s", (_name, patch, expected) => {
    expect(taskPatchFromFields(patch, ["Urgent", "work", " URGENT "], zones.hub)).toMatchObject(expected);
  });

  it.each([
    ["a date-only due is midnight in the device zone", { due: "2026-03-10" }, { due_at: Date.UTC(2026, 2, 9, 23), due_has_time: false }],
    ["a timed due is its instant", { due: "2026-03-10T09:30:00.000Z" }, { due_at: Date.UTC(2026, 2, 10, 9, 30), due_has_time: true }],
    ["empty notes are none, done is completed", { notes: "", done: true }, { notes: null, completed: true }],
  ])("reminder: %s", (_name, patch, expected) => {
    expect(reminderPatchFromFields(patch, zones.device)).toMatchObject(expected);
  });

  it("a reminder's date-only due read back through both zones stays the same date", () => {
    const patch = taskPatchFromFields({ due: "2026-03-10" }, [], zones.hub);
    expect(taskSyncFields(task({ due_at: patch.due_at!, due_has_time: false }), board, zones).due).toBe("2026-03-10");
    const back = reminderPatchFromFields({ due: "2026-03-10" }, zones.device);
    expect(reminderSyncFields(reminder({ due_at: back.due_at!, due_has_time: false }), zones).due).toBe("2026-03-10");
  });
});

describe("what a lost answer or a short read must not do", () => {
  it("adopts the task a create made before its answer was lost, instead of creating a second", () => {
    const w = world();
    w.reminders.set("r", open("Call", { notes: "n" }));
    const plan = planRemindersSync([{ id: "r", fields: w.reminders.get("r")! }], [], empty());
    const stored = markUnconfirmed({ ...empty(), pairs: plan.pairs }, plan.actions[0]!);
    w.tasks.set("t-made", open("Call", { notes: "n" })); // the hub kept it; the answer never came
    const run = w.run(stored);
    expect(run.actions).toEqual([]);
    expect(run.state.pairs.map((p) => [p.reminder_id, p.task_id])).toEqual([["r", "t-made"]]);
    expect(run.state.unconfirmed).toEqual([]);
  });

  it("plans the create again when no matching partner exists, and a success clears the mark", () => {
    const w = world();
    w.reminders.set("r", open("Call"));
    const stored = markUnconfirmed(empty(), { kind: "create_task", reminder_id: "r", fields: open("Call") });
    w.tasks.set("t-other", open("Something else"));
    const run = w.run(stored);
    expect(run.actions.map((a) => a.kind)).toEqual(["create_task", "create_reminder"]);
    expect(run.state.unconfirmed).toEqual([]);
    expect(w.tasks.size).toBe(2);
  });

  it("keeps a completed reminder that fell out of the read paired, and sends a reopened task back to it", () => {
    const { w, state, taskId } = paired();
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, done: true });
    let s = w.run(state).state;
    const kept = w.reminders.get("r")!;
    w.reminders.delete("r"); // completed long ago: no longer read
    expect(w.run(s).actions).toEqual([]);
    w.tasks.set(taskId, { ...w.tasks.get(taskId)!, done: false });
    const plan = planRemindersSync([], [{ id: taskId, fields: w.tasks.get(taskId)! }], s);
    expect(plan.actions).toEqual([{ kind: "update_reminder", reminder_id: "r", task_id: taskId, patch: { done: false }, before: { done: true } }]);
    expect(plan.ignored_tasks).toEqual([]);
    w.reminders.set("r", kept);
    s = plan;
    expect(forgetGoneReminder(s, "r", false)).toMatchObject({ pairs: [], ignored_tasks: [taskId] });
    expect(forgetGoneReminder(s, "r", true).pairs).toHaveLength(1);
  });
});

describe("the fingerprint of a board's tasks", () => {
  const base = [task({ id: "a", labels: ["x"] }), task({ id: "b", title: "Other" })];
  it.each<[string, Partial<Task>]>([
    ["title", { title: "Renamed" }],
    ["description", { description: "n" }],
    ["column", { column_id: "c-done" }],
    ["due", { due_at: "2026-03-10" }],
    ["due time flag", { due_has_time: true }],
    ["labels", { labels: ["x", "urgent"] }],
  ])("changes with the %s", (_name, change) => {
    expect(tasksFingerprint([{ ...base[0]!, ...change }, base[1]!])).not.toBe(tasksFingerprint(base));
  });

  it("stays the same for an equal list and changes when a task goes", () => {
    expect(tasksFingerprint(base.map((t) => ({ ...t })))).toBe(tasksFingerprint(base));
    expect(tasksFingerprint(base.slice(0, 1))).not.toBe(tasksFingerprint(base));
    expect(tasksFingerprint([task({ id: "a", labels: ["x", "y"] })])).not.toBe(tasksFingerprint([task({ id: "a", labels: ["xy"] })]));
  });

  it("does not depend on the order the tasks come in", () => {
    expect(tasksFingerprint([...base].reverse())).toBe(tasksFingerprint(base));
  });
});

describe("the log lines of a run", () => {
  it("counts both reads and names the columns, or none", () => {
    const items = [
      { id: "a", fields: open("A", { done: true }) },
      { id: "b", fields: open("B") },
    ];
    expect(readLogLines(items, items.slice(1), 1, board.columns)).toEqual([
      "read 2 reminders (1 completed) and 1 tasks (0 done); 1 pairs",
      "board columns: c-todo=todo, c-done=done",
    ]);
    expect(readLogLines([], [], 0, [])[1]).toBe("board columns: none");
  });

  it.each<[SyncAction, string | null, string]>([
    [{ kind: "create_task", reminder_id: "r", fields: open("Call") }, null, "create_task “Call”"],
    [{ kind: "create_reminder", task_id: "t", fields: open("Mail") }, "ignored", "create_reminder “Mail”"],
    [{ kind: "update_task", reminder_id: "r", task_id: "t", patch: { done: true } }, "Call", 'update_task “Call” {"done":true}'],
    [{ kind: "update_reminder", reminder_id: "r", task_id: "t", patch: { title: "N" }, before: { title: "O" } }, null, 'update_reminder “?” {"title":"N"}'],
  ])("names %j", (action, title, expected) => {
    expect(syncActionName(action, title)).toBe(expected);
  });

  it("writes the outcome after the name", () => {
    expect(syncOkLine("create_task “A”", open("A"))).toBe('create_task “A” → ok, now {"title":"A","notes":"","due":null,"done":false,"urgent":false}');
    expect(syncFailedLine("x", 503, "Busy")).toBe("x → failed (503): Busy");
    expect(syncFailedLine("x", undefined, "Boom")).toBe("x → failed (error): Boom");
  });
});

describe("how far back completed reminders are read", () => {
  const now = Date.UTC(2026, 5, 30, 12);
  it.each([
    ["never synced: two weeks back", null, now - 14 * 86_400_000],
    ["synced a minute ago: still two weeks back", now - 60_000, now - 14 * 86_400_000],
    ["last synced a month ago: an hour before that", now - 30 * 86_400_000, now - 30 * 86_400_000 - 3_600_000],
  ])("%s", (_name, last, expected) => {
    expect(completedSinceBound(now, last)).toBe(expected);
  });
});
