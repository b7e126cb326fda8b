// One sync run against a recording hub and a recording Reminders bridge: the order of the calls, the
// memory stored before and after each write, the stop rules and the exact log.
import { describe, expect, it } from "vitest";
import type { Board, Task } from "../../core/hub/records.ts";
import { AppleError } from "../bridge.ts";
import { syncReminderLink, todoColumn, type SyncContext } from "./engine.ts";
import type { AppleReminder, RemindersLink, SyncState } from "./model/sync.ts";

const zones = { device: "UTC", hub: "UTC" };
const board: Board = {
  connection_id: "7",
  id: "b1",
  name: "Errands",
  provider: "native",
  dates: { start: true, due: true, time: true },
  columns: [
    { id: "doing", name: "Doing", kind: "doing", color: null },
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
} as Board;

const reminder = (id: string, title: string, more: Partial<AppleReminder> = {}): AppleReminder => ({
  id,
  list_id: "L",
  title,
  notes: null,
  completed: false,
  completed_at: null,
  due_at: null,
  due_has_time: false,
  modified_at: null,
  urgent: false,
  ...more,
});
const task = (id: string, title: string, more: Partial<Task> = {}): Task =>
  ({
    id,
    connection_id: "7",
    board_id: "b1",
    column_id: "todo",
    parent_id: null,
    title,
    description: null,
    labels: [],
    assignees: [],
    start_at: null,
    due_at: null,
    allotted_minutes: null,
    ...more,
  }) as Task;

const fresh = (): RemindersLink => ({
  account: "hub#1",
  list_id: "L",
  list_title: "Errands",
  connection_id: "7",
  board_id: "b1",
  on: true,
  pairs: [],
  ignored_reminders: [],
  ignored_tasks: [],
  last_synced_at: null,
  last_error: null,
  last_log: [],
});

type Fail = { on: string; error: unknown };

/** Both sides in memory; every call is recorded, as is every state stored. */
function world(reminders: AppleReminder[], tasks: Task[], fails: Fail[] = []) {
  const calls: string[] = [];
  const stored: SyncState[] = [];
  let made = 0;
  const r = new Map(reminders.map((x) => [x.id, { ...x }]));
  const t = new Map(tasks.map((x) => [x.id, { ...x }]));
  const failFor = (name: string) => {
    const at = fails.findIndex((f) => f.on === name);
    if (at < 0) return;
    const [f] = fails.splice(at, 1);
    throw f!.error;
  };
  let alive = () => true;
  const ctx: SyncContext = {
    hub: {
      tasks: async (c, b, options) => {
        calls.push(`tasks ${c}/${b} refresh=${options.refresh}`);
        return [...t.values()].map((x) => ({ ...x }));
      },
      createTask: async (_c, _b, body) => {
        calls.push(`createTask ${JSON.stringify(body)}`);
        failFor("createTask");
        const made1 = task(`t-new${++made}`, String(body.title), body as Partial<Task>);
        t.set(made1.id, made1);
        return made1;
      },
      updateTask: async (_c, _b, id, patch) => {
        calls.push(`updateTask ${id} ${JSON.stringify(patch)}`);
        failFor(`updateTask ${id}`);
        const next = { ...t.get(id)!, ...patch } as Task;
        t.set(id, next);
        return next;
      },
      completeTask: async (_c, _b, id) => {
        calls.push(`completeTask ${id}`);
        const next = { ...t.get(id)!, column_id: "done" };
        t.set(id, next);
        return next;
      },
    },
    appleReminders: async (listId, since) => {
      calls.push(`reminders ${listId} since=${since}`);
      return [...r.values()].map((x) => ({ ...x }));
    },
    saveAppleReminder: async (input) => {
      const i = input as Record<string, unknown>;
      calls.push(`save ${JSON.stringify(input)}`);
      failFor(`save ${i.id ?? "new"}`);
      const id = (i.id as string | undefined) ?? `r-new${++made}`;
      const base = r.get(id) ?? reminder(id, "");
      const next = { ...base, ...i, id } as AppleReminder;
      r.set(id, next);
      return next;
    },
    board,
    zones,
    now: Date.UTC(2026, 2, 10, 12),
    store: (state) => stored.push(structuredClone(state)),
    alive: () => alive(),
    leaveOut: (x) => x.id === "event-card",
  };
  return { ctx, calls, stored, r, t, setAlive: (f: () => boolean) => (alive = f) };
}

describe("one sync run", () => {
  it("reads both sides, stores the plan before any write, writes in plan order and stores after each success", async () => {
    const w = world(
      [reminder("r1", "Buy milk"), reminder("r2", "Old", { completed: true })],
      [task("t1", "Call Ann"), task("tmp-9", "Being made"), task("event-card", "Standup")],
    );
    const result = await syncReminderLink(fresh(), w.ctx);
    expect(w.calls).toEqual([
      `reminders L since=${Date.UTC(2026, 1, 24, 12)}`,
      "tasks 7/b1 refresh=true",
      'createTask {"title":"Buy milk","column_id":"todo"}',
      'save {"list_id":"L","title":"Call Ann","notes":null,"due_at":null,"due_has_time":false}',
    ]);
    // the plan, then each create marked before it runs and paired after it succeeded
    expect(w.stored.map((s) => [s.pairs.map((p) => `${p.reminder_id}=${p.task_id}`), s.unconfirmed.map((u) => u.source_id)])).toEqual([
      [[], []],
      [[], ["r1"]],
      [["r1=t-new1"], []],
      [["r1=t-new1"], ["t1"]],
      [["r1=t-new1", "r-new2=t1"], []],
    ]);
    expect(result.log).toEqual([
      "read 2 reminders (1 completed) and 1 tasks (0 done); 0 pairs",
      "board columns: doing=doing, todo=todo, done=done",
      'create_task “Buy milk” → ok, now {"title":"Buy milk","notes":"","due":null,"done":false,"urgent":false}',
      'create_reminder “Call Ann” → ok, now {"title":"Call Ann","notes":"","due":null,"done":false,"urgent":false}',
    ]);
    expect(result.written).toEqual(["t-new1"]);
    expect(result.tasks.map((t) => t.id).sort()).toEqual(["t-new1", "t1"]);
    expect(result.errors).toEqual([]);
  });

  it("an idle run makes the two reads, no write, and logs nothing to do", async () => {
    const w = world([reminder("r1", "Same")], [task("t1", "Same")]);
    const first = await syncReminderLink(fresh(), w.ctx);
    const link = { ...fresh(), ...first.state, last_synced_at: w.ctx.now };
    w.calls.length = 0;
    const second = await syncReminderLink(link, w.ctx);
    expect(w.calls).toEqual([`reminders L since=${Date.UTC(2026, 1, 24, 12)}`, "tasks 7/b1 refresh=true"]);
    expect(second.log.at(-1)).toBe("nothing to do");
  });

  it("moves a reopened task back to To do and completes a done one after its other changes", async () => {
    const link = {
      ...fresh(),
      pairs: [
        {
          reminder_id: "r1",
          task_id: "t1",
          r: { title: "A", notes: "", due: null, done: true, urgent: false },
          t: { title: "A", notes: "", due: null, done: true, urgent: false },
        },
        {
          reminder_id: "r2",
          task_id: "t2",
          r: { title: "B", notes: "", due: null, done: false, urgent: false },
          t: { title: "B", notes: "", due: null, done: false, urgent: false },
        },
        {
          reminder_id: "r3",
          task_id: "t3",
          r: { title: "C", notes: "", due: null, done: false, urgent: true },
          t: { title: "C", notes: "", due: null, done: false, urgent: true },
        },
      ],
    };
    const w = world(
      [
        reminder("r1", "A"),
        reminder("r2", "B2", { completed: true, urgent: true }),
        reminder("r3", "C", { due_at: Date.UTC(2026, 2, 12, 9, 30, 45), due_has_time: true }),
      ],
      [task("t1", "A", { column_id: "done" }), task("t2", "B", { labels: ["home"] }), task("t3", "C", { labels: [" URGENT ", "x", "urgent"] })],
    );
    const result = await syncReminderLink(link, w.ctx);
    expect(w.calls.slice(2)).toEqual([
      'updateTask t1 {"column_id":"todo"}',
      'updateTask t2 {"title":"B2","labels":["home","urgent"]}',
      "completeTask t2",
      'updateTask t3 {"due_at":"2026-03-12T09:30:00.000Z","due_has_time":true,"start_at":"2026-03-12T09:30:00.000Z","start_has_time":true,"labels":["x"]}',
    ]);
    expect(result.errors).toEqual([]);
    expect(w.t.get("t2")!.column_id).toBe("done");
  });

  it("stops before the next action once the link is no longer on", async () => {
    const w = world([reminder("r1", "One"), reminder("r2", "Two")], []);
    let writes = 0;
    w.setAlive(() => writes++ < 1);
    const result = await syncReminderLink(fresh(), w.ctx);
    expect(w.calls.filter((c) => c.startsWith("createTask"))).toHaveLength(1);
    expect(result.state.pairs).toHaveLength(1);
  });

  it.each([
    ["a permission failure ends the run", { code: "permission" }, 0, true],
    ["not_found is skipped silently", { code: "not_found" }, 0, false],
    ["a 404 is skipped silently", { status: 404 }, 0, false],
    ["any other failure is collected and the run goes on", { status: 503 }, 1, false],
  ])("%s", async (_name, failure, collected, ends) => {
    const error = "code" in failure ? new AppleError(failure.code as "permission", "No.") : Object.assign(new Error("No."), failure);
    const w = world([reminder("r1", "One"), reminder("r2", "Two")], [], [{ on: "createTask", error }]);
    const result = await syncReminderLink(fresh(), w.ctx);
    expect(result.errors).toHaveLength(collected);
    expect(result.permission !== null).toBe(ends);
    expect(w.calls.filter((c) => c.startsWith("createTask"))).toHaveLength(ends ? 1 : 2);
    const code = "code" in failure ? failure.code : failure.status;
    expect(result.log[2]).toBe(`create_task “One” → failed (${code}): No.`);
    // the failed create stays unconfirmed; only the one that succeeded is paired
    expect(result.state.pairs.map((p) => p.reminder_id)).toEqual(ends ? [] : ["r2"]);
  });

  it("a reminder the helper no longer finds ends its pair at once, the open task then ignored", async () => {
    const base = { title: "A", notes: "", due: null, done: true, urgent: false };
    // Completed long ago, so the read leaves it out; the task was reopened.
    const link = { ...fresh(), pairs: [{ reminder_id: "r1", task_id: "t1", r: base, t: base }] };
    const w = world([], [task("t1", "A")], [{ on: "save r1", error: new AppleError("not_found", "That reminder is no longer in Reminders.") }]);
    const result = await syncReminderLink(link, w.ctx);
    expect(w.calls[2]).toBe('save {"id":"r1","list_id":"L","completed":false}');
    expect(result.state.pairs).toEqual([]);
    expect(result.state.ignored_tasks).toEqual(["t1"]);
    expect(w.stored.at(-1)!.ignored_tasks).toEqual(["t1"]);
    expect(result.errors).toEqual([]);
  });

  it.each([
    ["reminders that are not a list", { reminders: { data: [] } }],
    ["a reminder without an id", { reminders: [{ title: "x", list_id: "L" }] }],
    ["tasks that are not a list", { tasks: null }],
    ["a task without a column", { tasks: [{ id: "t1", title: "x" }] }],
  ])("fails on %s and stores nothing", async (_name, answers) => {
    const w = world([], []);
    if ("reminders" in answers) w.ctx.appleReminders = async () => answers.reminders;
    if ("tasks" in answers) w.ctx.hub.tasks = async () => answers.tasks as unknown as Task[];
    await expect(syncReminderLink(fresh(), w.ctx)).rejects.toThrow(/shape/);
    expect(w.stored).toEqual([]);
  });

  it("a task whose due does not parse becomes a reminder without one, and the next run plans nothing", async () => {
    const w = world([], [task("t1", "Odd", { due_at: "soon-ish", due_has_time: true }), task("t2", "Odder", { due_at: "13/45/2026", due_has_time: false })]);
    const first = await syncReminderLink(fresh(), w.ctx);
    expect(first.errors).toEqual([]);
    expect([...w.r.values()].map((r) => [r.title, r.due_at])).toEqual([
      ["Odd", null],
      ["Odder", null],
    ]);
    const second = await syncReminderLink({ ...fresh(), ...first.state }, w.ctx);
    expect(second.log.at(-1)).toBe("nothing to do");
  });

  it("keeps only the link's own list of the reminders read", async () => {
    const w = world([reminder("r1", "Mine"), reminder("r9", "Other list", { list_id: "M" })], []);
    const result = await syncReminderLink(fresh(), w.ctx);
    expect(result.log[0]).toBe("read 1 reminders (0 completed) and 0 tasks (0 done); 0 pairs");
  });
});

describe("the to-do column", () => {
  it.each([
    [["doing", "todo", "done"], "todo"],
    [["done", "doing"], "doing"],
    [["done"], null],
  ] as const)("of %j is %s", (kinds, id) => {
    expect(todoColumn({ columns: kinds.map((k) => ({ id: k, name: k, kind: k, color: null })) })).toBe(id);
  });
});
