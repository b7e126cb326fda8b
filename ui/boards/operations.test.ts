import { HubError, HubUnreachableError } from "../core/hub/errors.ts";
import type { Board, Session, Task, Workspace } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { useBoardsStore } from "./store.ts";
import { emitSessionStarted, runBeforeTimerAction, timerDeps } from "../sessions/links.ts";
import { cachedActiveSession, setRunning } from "../sessions/chain.ts";
import { session } from "../sessions/test/recordingHub.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { queryClient } from "../core/cache/queryClient.ts";
import { installMoveOnStart, moveOnStart } from "./moveOnStart.ts";
import { boardActions } from "./actions.ts";
import { listKey, taskKey } from "./cache.ts";
import { completeActiveTask } from "./complete.ts";
import { addTask } from "./create.ts";
import { autoFinishHeadings } from "./hooks.ts";
import { boardLinks } from "./links.ts";
import { boardBed, dialog, flush, lastToast, runningOn, T0, toasts } from "./test/bed.ts";
import { board, cols, task } from "./test/fixtures.ts";
import { discardFailedWrite, dismissAllFailedWrites, retryAllFailedWrites, retryFailedWrite } from "./writeBack.ts";

const bed = boardBed();
const ids = (list: readonly Task[] | undefined) => (list ?? []).map((t) => t.id);
const list = (b = board()) => bed.qc.getQueryData<Task[]>(listKey(b));
const cache = (tasks: Task[], b = board()) => bed.qc.setQueryData(listKey(b), tasks);

describe("creating a task", () => {
  it("shows a temporary card at the top and swaps its tmp- id for the hub's", async () => {
    cache([task("a")]);
    const creating = addTask(board(), "Write the brief", "todo", { labels: ["ops"] });
    await flush();
    expect(ids(list())).toEqual([`tmp-${T0}`, "a"]);
    expect(list()![0]).toMatchObject({ title: "Write the brief", labels: ["ops"], column_id: "todo" });
    const call = bed.hub.next("createTask");
    expect(call.args).toEqual(["1", "b1", { title: "Write the brief", column_id: "todo", labels: ["ops"] }]);
    call.resolve(task("99", { title: "Write the brief", labels: ["ops"] }));
    expect((await creating).id).toBe("99");
    expect(ids(list())).toEqual(["99", "a"]);
    expect(bed.hub.of("updateTask")).toHaveLength(0);
  });

  it("puts a subtask's temporary card last and sends dropped labels again", async () => {
    cache([task("p"), task("a")]);
    const creating = addTask(board(), "Sub", "todo", { parent_id: "p", labels: ["x"] });
    await flush();
    expect(ids(list())).toEqual(["p", "a", `tmp-${T0}`]);
    bed.hub.next("createTask").resolve(task("7", { parent_id: "p", labels: [] }));
    await flush();
    expect(bed.hub.next("updateTask").args).toEqual(["1", "b1", "7", { labels: ["x"] }]);
    bed.hub.next("updateTask").reject(new HubError(500, { message: "no" }));
    expect((await creating).labels).toEqual([]);
    expect(ids(list())).toEqual(["p", "a", "7"]);
  });

  it("takes the temporary card away and passes the hub's refusal on", async () => {
    cache([task("a")]);
    bed.hub.answer("createTask", () => Promise.reject(new HubError(422, { message: "Give it a title.", errors: { title: ["Give it a title."] } })));
    await expect(addTask(board(), "", "todo")).rejects.toMatchObject({ status: 422 });
    expect(ids(list())).toEqual(["a"]);
    await boardActions(() => board()).create("", "todo");
    expect(toasts()).toEqual([{ kind: "error", message: "Give it a title.", action: undefined }]);
  });
});

describe("moving cards", () => {
  it("rolls back a failed move and offers Retry", async () => {
    cache([task("a"), task("b"), task("c", { column_id: "doing" })]);
    const actions = boardActions(() => board());
    const moving = actions.move(task("a"), "doing");
    await flush();
    expect(ids(list())).toEqual(["b", "c", "a"]);
    expect(list()!.find((t) => t.id === "a")!.column_id).toBe("doing");
    const call = bed.hub.next("updateTask");
    expect(call.args).toEqual(["1", "b1", "a", { column_id: "doing", after_task_id: "c" }]);
    call.reject(new HubError(409, { message: "The list changed." }));
    expect(await moving).toBe(false);
    expect(ids(list())).toEqual(["a", "b", "c"]);
    expect(list()![0]!.column_id).toBe("todo");
    const toast = lastToast()!;
    expect(toast.message).toBe("Couldn’t move “Task a”: The list changed.");
    expect(toast.action?.label).toBe("Retry");
    bed.hub.answer("updateTask", () => task("a", { column_id: "doing" }));
    toast.action!.run();
    await flush();
    expect(bed.hub.of("updateTask")).toHaveLength(2);
    expect(bed.hub.of("updateTask")[1]!.args[3]).toEqual({ column_id: "doing", after_task_id: "c" });
  });

  it("answers true without a write when the card is already there", async () => {
    cache([task("a"), task("tmp-5"), task("b")]);
    expect(await boardActions(() => board()).place(task("b"), "todo", "a")).toBe(true);
    expect(await boardActions(() => board()).place(task("tmp-5"), "doing", null)).toBe(false);
    expect(bed.hub.calls).toHaveLength(0);
  });

  it("drops a card at the top of an empty column at the end of the list", async () => {
    cache([task("a"), task("b")]);
    bed.hub.answer("updateTask", (_c, _b, id, patch) => task(id, { column_id: patch.column_id ?? "todo" }));
    expect(await boardActions(() => board()).place(task("a"), "review", null)).toBe(true);
    expect(bed.hub.of("updateTask")[0]!.args[3]).toEqual({ column_id: "review", after_task_id: null });
    expect(ids(list())).toEqual(["b", "a"]);
  });

  it("takes subtasks in the old column along, one after another behind their parent", async () => {
    const family = [task("p"), task("s1", { parent_id: "p" }), task("s2", { parent_id: "p", column_id: "doing" }), task("s3", { parent_id: "p" })];
    cache(family);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id));
    await boardActions(() => board()).place(family[0]!, "review", null);
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([
      ["p", { column_id: "review", after_task_id: null }],
      ["s1", { column_id: "review", after_task_id: "p" }],
      ["s3", { column_id: "review", after_task_id: "s1" }],
    ]);
    expect(lastToast()).toMatchObject({ message: "Moved “Task p” with its 2 subtasks.", action: { label: "Undo" } });
  });

  it("moves a to-do parent to doing when its subtask gets under way", async () => {
    cache([task("p"), task("s", { parent_id: "p" })]);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id));
    await boardActions(() => board()).move(task("s", { parent_id: "p" }), "review");
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([
      ["s", { column_id: "review", after_task_id: null }],
      ["p", { column_id: "doing" }],
    ]);
    expect(list()!.find((t) => t.id === "p")!.column_id).toBe("doing");
    expect(toasts().at(-1)).toEqual({ kind: "info", message: "“Task p” is under way too.", action: "Undo" });
  });

  it("tells the user the timer stays on a running card that changed column", async () => {
    cache([task("a")]);
    runningOn(task("a"));
    const ignored: unknown[] = [];
    const head = vi.fn();
    boardLinks.set({ ignoreForQueue: (ref) => void ignored.push(ref), queueHasCards: () => true, startQueueHead: head });
    bed.hub.answer("updateTask", (_c, _b, id) => task(id));
    await boardActions(() => board()).update(task("a"), { column_id: "review" });
    expect(ignored).toEqual([{ connection_id: "1", board_id: "b1", task_id: "a" }]);
    const toast = lastToast()!;
    expect(toast.message).toBe("Moved to Review. The timer is still on it.");
    toast.action!.run();
    expect(head).toHaveBeenCalledTimes(1);
  });
});

describe("a timer start moves its card on", () => {
  const started = (id: string, over: Partial<Parameters<typeof session>[0]> = {}) =>
    session({ connection_id: "1", board_id: "b1", task_id: id, task_title: `Task ${id}`, mode: "open", ...over });
  const boards = (over: Partial<Board> = {}) => bed.qc.setQueryData(queryKeys.boards, [board(over)]);

  it("moves a to-do card to the end of the first doing column, without the running-task note", async () => {
    boards();
    cache([task("a"), task("b"), task("c", { column_id: "doing" })]);
    runningOn(task("a"));
    boardLinks.set({ queueHasCards: () => true });
    const moving = moveOnStart(started("a"));
    await flush();
    expect(list()!.find((t) => t.id === "a")!.column_id).toBe("doing");
    bed.hub.next("updateTask").resolve(task("a", { column_id: "doing" }));
    expect(await moving).toBe(true);
    expect(bed.hub.of("updateTask").map((c) => c.args)).toEqual([["1", "b1", "a", { column_id: "doing", after_task_id: "c" }]]);
    expect(toasts()).toEqual([]);
  });

  it.each<[string, Partial<Board>, string, { move_to_doing?: boolean }, Partial<Session>, string | null]>([
    ["to the board's start column", { start_column: "review" }, "todo", {}, {}, "review"],
    ["nowhere when the board says none", { start_column: "none" }, "todo", {}, {}, null],
    ["nowhere when the card is already under way", {}, "review", {}, {}, null],
    ["nowhere when the user switched moving off", {}, "todo", { move_to_doing: false }, {}, null],
    ["nowhere for travel to the job", {}, "todo", {}, { kind: "travel" }, null],
  ])("moves %s", async (_name, over, column, settings, extra, target) => {
    boards(over);
    bed.qc.setQueryData(queryKeys.me, { id: 1, name: "Ada", email: "ada@example.com", settings });
    cache([task("a", { column_id: column })]);
    runningOn(task("a"));
    bed.hub.answer("updateTask", () => task("a", { column_id: target ?? column }));
    expect(await moveOnStart(started("a", extra))).toBe(target !== null);
    expect(bed.hub.of("updateTask").map((c) => (c.args[3] as { column_id?: string }).column_id)).toEqual(target ? [target] : []);
  });

  it("reads the board's cards first when they are not at hand", async () => {
    boards();
    runningOn(task("a"));
    const moving = moveOnStart(started("a"));
    await flush();
    expect(bed.hub.next("tasks").args.slice(0, 2)).toEqual(["1", "b1"]);
    bed.hub.next("tasks").resolve([task("a"), task("b", { column_id: "doing" })]);
    await flush();
    bed.hub.next("updateTask").resolve(task("a", { column_id: "doing" }));
    expect(await moving).toBe(true);
  });

  it("leaves the card as it is when its session stopped before the cards were read", async () => {
    boards();
    runningOn(task("a"));
    const moving = moveOnStart(started("a"));
    await flush();
    setRunning(null);
    bed.hub.next("tasks").resolve([task("a")]);
    expect(await moving).toBe(false);
    expect(bed.hub.of("updateTask")).toHaveLength(0);
  });

  it("holds the window's next timer action until the move is answered", async () => {
    boards();
    cache([task("a")]);
    runningOn(task("a"));
    const uninstall = installMoveOnStart();
    emitSessionStarted(started("a"));
    await flush();
    const order: string[] = [];
    const acting = runBeforeTimerAction().then(() => void order.push("timer action"));
    await flush();
    expect(order).toEqual([]);
    bed.hub.next("updateTask").resolve(task("a", { column_id: "doing" }));
    order.push("move answered");
    await acting;
    uninstall();
    expect(order).toEqual(["move answered", "timer action"]);
  });

  it("leaves a card whose board is not known here", async () => {
    cache([task("a")]);
    expect(await moveOnStart(started("a"))).toBe(false);
    expect(bed.hub.calls).toHaveLength(0);
  });

  it("tells of a refused move, and the timer runs on", async () => {
    boards();
    cache([task("a")]);
    runningOn(task("a"));
    bed.hub.answer("updateTask", () => Promise.reject(new HubError(422, { message: "Trello said no." })));
    expect(await moveOnStart(started("a"))).toBe(false);
    expect(list()![0]!.column_id).toBe("todo");
    expect(lastToast()?.message).toBe("Couldn’t move “Task a”: Trello said no.");
    expect(cachedActiveSession()?.task_id).toBe("a");
  });

  it("moves the card of every start this window makes once installed, and stops when uninstalled", async () => {
    boards();
    cache([task("a")]);
    runningOn(task("a"));
    bed.hub.answer("updateTask", () => task("a", { column_id: "doing" }));
    const uninstall = installMoveOnStart();
    emitSessionStarted(started("a"));
    await flush();
    expect(bed.hub.of("updateTask")).toHaveLength(1);
    uninstall();
    emitSessionStarted(started("a"));
    await flush();
    expect(bed.hub.of("updateTask")).toHaveLength(1);
  });
});

describe("completing", () => {
  const five = () => [task("a"), task("b"), task("c"), task("d"), task("e", { column_id: "doing" })];

  it("finishes the running timer's task: finished names the board, the task and what comes next", async () => {
    cache(five());
    runningOn(task("b"));
    const dropped: unknown[] = [];
    boardLinks.set({ dropFromSharedQueues: (ref) => (dropped.push(ref), true) });
    const completing = boardActions(() => board()).complete(task("b"));
    await flush();
    expect(list()!.find((t) => t.id === "b")!.column_id).toBe("done");
    bed.hub.next("completeTask").resolve(task("b", { column_id: "done" }));
    expect(await completing).toBe(true);
    expect(toasts()).toContainEqual({ kind: "success", message: "Completed “Task b”.", action: undefined });
    expect(dropped).toEqual([{ connection_id: "1", board_id: "b1", task_id: "b" }]);
    expect(useBoardsStore.getState().finished).toEqual({
      connection_id: "1",
      board_id: "b1",
      board_name: "Client work",
      task_id: "b",
      title: "Task b",
      from_shared: true,
      next: [
        { id: "c", title: "Task c" },
        { id: "d", title: "Task d" },
        { id: "a", title: "Task a" },
      ],
    });
  });

  it("leaves finished alone for a task the timer is not on, and ignores a second completion meanwhile", async () => {
    cache(five());
    runningOn(task("a"));
    const actions = boardActions(() => board());
    const first = actions.complete(task("b"));
    await flush();
    expect(await actions.complete(task("b"))).toBe(false);
    bed.hub.next("completeTask").resolve(task("b", { column_id: "done" }));
    expect(await first).toBe(true);
    expect(bed.hub.of("completeTask")).toHaveLength(1);
    expect(useBoardsStore.getState().finished).toBeNull();
  });

  it("counts a completion whose answer never came as done when the hub shows the task done", async () => {
    cache(five());
    bed.hub.answer("completeTask", () => Promise.reject(new HubUnreachableError("late")));
    bed.hub.answer("task", () => task("b", { column_id: "done" }));
    expect(await boardActions(() => board()).complete(task("b"))).toBe(true);
    expect(toasts()).toContainEqual({ kind: "success", message: "Completed “Task b”.", action: undefined });
  });

  it("puts the card back and says it is still open when the hub shows it open", async () => {
    cache(five());
    bed.hub.answer("completeTask", () => Promise.reject(new HubUnreachableError("late")));
    bed.hub.answer("task", () => task("b"));
    expect(await boardActions(() => board()).complete(task("b"))).toBe(false);
    expect(list()!.find((t) => t.id === "b")!.column_id).toBe("todo");
    expect(lastToast()).toMatchObject({ message: "Couldn’t complete “Task b”: Vantle didn’t answer. It’s still open.", action: { label: "Retry" } });
  });

  it("counts a Trello card gone from a board without a done column after a silent archive as completed", async () => {
    const trello = board({ provider: "trello", columns: cols.filter((c) => c.kind !== "done") });
    cache(five(), trello);
    bed.hub.answer("completeTask", () => Promise.reject(new HubUnreachableError("late")));
    bed.hub.answer("task", () => Promise.reject(new HubError(404, { message: "Not found." })));
    expect(await boardActions(() => trello).complete(task("b"))).toBe(true);
    expect(ids(list(trello))).toEqual(["a", "c", "d", "e"]);
  });

  it("asks whether to complete a parent's open subtasks and moves them when confirmed", async () => {
    cache([task("p", { column_id: "doing" }), task("s1", { parent_id: "p", column_id: "doing" }), task("s2", { parent_id: "p", column_id: "done" })]);
    bed.hub.answer("completeTask", (_c, _b, id) => task(id, { column_id: "done" }));
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "done" }));
    await boardActions(() => board()).complete(task("p", { column_id: "doing" }));
    const question = dialog()!;
    expect(question).toMatchObject({
      title: "Complete its subtask too?",
      body: "“Task p” is done, and one of its subtasks isn’t yet. Left, they stay where they are.",
      confirmLabel: "Complete it",
      other: { label: "Leave it" },
    });
    await question.onConfirm();
    await flush();
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([["s1", { column_id: "done" }]]);
    expect(list()!.every((t) => t.column_id === "done")).toBe(true);
  });

  it("completes the running session's task once from the quick controls", async () => {
    cache(five());
    bed.qc.setQueryData(listKey(board()), five(), { updatedAt: T0 });
    runningOn(task("c"));
    bed.hub.answer("completeTask", () => Promise.reject(new HubError(503, { message: "Down." })));
    expect(await completeActiveTask(board())).toBe(false);
    expect(bed.hub.of("completeTask")).toHaveLength(1);
    expect(list()!.find((t) => t.id === "c")!.column_id).toBe("todo");
    expect(lastToast()!.message).toBe("Down.");
    bed.hub.answer("completeTask", (_c, _b, id) => task(id, { column_id: "done" }));
    expect(await completeActiveTask(board())).toBe(true);
    expect(useBoardsStore.getState().finished).toMatchObject({ task_id: "c", next: [{ id: "d" }, { id: "a" }, { id: "b" }] });
  });

  it("finishes a heading whose subtasks are all done, once", async () => {
    const headings = board({ parents_as_headings: true });
    const tasks = [task("p", { column_id: "doing" }), task("s1", { parent_id: "p", column_id: "done" })];
    cache(tasks, headings);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "done" }));
    autoFinishHeadings(headings, tasks);
    autoFinishHeadings(headings, tasks);
    await flush();
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([["p", { column_id: "done" }]]);
    expect(useUiStore.getState().autoFinished).toEqual({ "1:b1:p": true });
  });
});

describe("custom fields", () => {
  const estimate = { id: "cf-9", name: "Estimate", type: "number", value: 3 };
  const card = () =>
    task("a", { fields: { Estimate: 3, Owner: "Ana" }, editable_fields: [estimate, { id: "cf-2", name: "Owner", type: "text", value: "Ana" }] });
  const shown = () => bed.qc.getQueryData<Task>(taskKey(card()));
  const answered = (over: Partial<Task>) => () => ({ ...card(), ...over });

  it("shows the new value at once and sends it under the field's id", async () => {
    bed.qc.setQueryData(taskKey(card()), card());
    const saving = boardActions(() => board()).setField(card(), estimate, 5);
    await flush();
    expect(shown()!.fields).toEqual({ Estimate: 5, Owner: "Ana" });
    expect(shown()!.editable_fields!.map((f) => f.value)).toEqual([5, "Ana"]);
    expect(bed.hub.next("updateTask").args).toEqual(["1", "b1", "a", { custom_fields: { "cf-9": 5 } }]);
    bed.hub.next("updateTask").resolve({ ...card(), sync_state: "pending" });
    expect(await saving).toBe(true);
    expect(shown()!.fields!.Estimate).toBe(5);
  });

  it.each<[string, () => unknown, boolean]>([
    ["still being written to the service keeps the task as it is", answered({ sync_state: "pending" }), false],
    ["already in step reads the task again", answered({ sync_state: undefined }), true],
  ])("an answer %s", async (_name, answer, reread) => {
    bed.qc.setQueryData(taskKey(card()), card());
    bed.hub.answer("updateTask", answer);
    expect(await boardActions(() => board()).setField(card(), estimate, 5)).toBe(true);
    expect(shown()!.fields!.Estimate).toBe(5);
    expect(bed.qc.getQueryState(taskKey(card()))!.isInvalidated).toBe(reread);
    expect(toasts()).toEqual([]);
  });

  it.each<[string, () => unknown, string]>([
    ["a write the service refused", answered({ sync_state: "failed", sync_error: "ClickUp wants a whole number." }), "ClickUp wants a whole number."],
    ["a refused write without a reason", answered({ sync_state: "failed", sync_error: null }), "Estimate could not be saved."],
    [
      "the hub's refusal",
      () => Promise.reject(new HubError(422, { message: "Invalid.", errors: { custom_fields: ["Estimate is too big."] } })),
      "Estimate is too big.",
    ],
    ["a hub that did not answer, sent once", () => Promise.reject(new HubError(503, { message: "Down for a moment." })), "Down for a moment."],
  ])("puts the old value back after %s and says why", async (_name, answer, message) => {
    bed.qc.setQueryData(taskKey(card()), card());
    bed.hub.answer("updateTask", answer);
    expect(await boardActions(() => board()).setField(card(), estimate, 5)).toBe(false);
    expect(shown()).toEqual(card());
    expect(toasts()).toEqual([{ kind: "error", message, action: undefined }]);
    expect(bed.hub.of("updateTask")).toHaveLength(1);
    expect(bed.qc.getQueryState(taskKey(card()))!.isInvalidated).toBe(true);
  });
});

describe("moving many cards", () => {
  const actions = () => boardActions(() => board());
  const writes = () => bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]]);

  it("places the picked cards in the picked order, one write after another, and holds their places meanwhile", async () => {
    const before = [task("a"), task("b"), task("tmp-3"), task("c", { column_id: "doing" }), task("d", { column_id: "doing" })];
    cache(before);
    const moving = actions().placeMany([task("b"), task("tmp-3"), task("a")], "doing", "c");
    await flush();
    expect(ids(list())).toEqual(["tmp-3", "c", "b", "a", "d"]);
    expect(writes()).toEqual([["b", { column_id: "doing", after_task_id: "c" }]]);

    // A read of the board that lands meanwhile does not put the cards back.
    await bed.qc.fetchQuery({ queryKey: listKey(board()), queryFn: () => before, staleTime: 0 });
    expect(ids(list())).toEqual(["tmp-3", "c", "b", "a", "d"]);

    bed.hub.next("updateTask").resolve(task("b", { column_id: "doing" }));
    await flush();
    expect(writes()).toEqual([
      ["b", { column_id: "doing", after_task_id: "c" }],
      ["a", { column_id: "doing", after_task_id: "b" }],
    ]);
    bed.hub.next("updateTask").resolve(task("a", { column_id: "doing" }));
    await moving;
    expect(toasts()).toEqual([]);
    expect(bed.qc.getQueryState(listKey(board()))!.isInvalidated).toBe(true);
  });

  it("goes on past a refusal, shows the last one, and reads the board again instead of undoing the rest", async () => {
    cache([task("a"), task("b"), task("c"), task("d")]);
    bed.qc.setQueryData(["tasks", "doing"], []);
    const refusals: Record<string, string> = { b: "B is locked.", c: "C is archived." };
    bed.hub.answer("updateTask", (_c, _b, id) =>
      refusals[id] ? Promise.reject(new HubError(409, { message: refusals[id] })) : task(id, { column_id: "review" }),
    );
    await actions().placeMany([task("a"), task("b"), task("c"), task("d")], "review", null);
    expect(writes()).toEqual([
      ["a", { column_id: "review", after_task_id: null }],
      ["b", { column_id: "review", after_task_id: "a" }],
      ["c", { column_id: "review", after_task_id: "b" }],
      ["d", { column_id: "review", after_task_id: "c" }],
    ]);
    expect(toasts()).toEqual([{ kind: "error", message: "C is archived.", action: undefined }]);
    expect(list()!.map((t) => t.column_id)).toEqual(["review", "review", "review", "review"]);
    expect(bed.qc.getQueryState(listKey(board()))!.isInvalidated).toBe(true);
    expect(bed.qc.getQueryState(["tasks", "doing"])!.isInvalidated).toBe(true);
  });

  it.each([
    ["in the parent's column", "todo"],
    ["in another column", "doing"],
  ])("takes the subtasks of a picked parent along behind it, and a picked subtask %s once, leaving the parent where it was put", async (_name, s2Column) => {
    const family = [task("p"), task("s1", { parent_id: "p" }), task("s2", { parent_id: "p", column_id: s2Column }), task("x", { column_id: "doing" })];
    cache(family);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "review" }));
    await actions().placeMany([family[0]!, family[2]!], "review", null);
    expect(writes()).toEqual([
      ["p", { column_id: "review", after_task_id: null }],
      ["s1", { column_id: "review", after_task_id: "p" }],
      ["s2", { column_id: "review", after_task_id: "s1" }],
    ]);
    expect(list()!.map((t) => `${t.id}:${t.column_id}`)).toEqual(["x:doing", "p:review", "s1:review", "s2:review"]);
    expect(toasts()).toEqual([{ kind: "success", message: "Moved “Task p” with its subtask.", action: "Undo" }]);
  });

  it.each<[string, boolean, string, string]>([
    ["sets a to-do parent under way once", false, "review", "“Task p” is under way too."],
    ["finishes a heading once all its subtasks are done", true, "done", "Everything under “Task p” is done, so it is too."],
  ])("moving several subtasks %s", async (_name, headings, to, said) => {
    const b = board({ parents_as_headings: headings });
    const family = [task("p", { column_id: headings ? "doing" : "todo" }), task("s1", { parent_id: "p" }), task("s2", { parent_id: "p" })];
    cache(family, b);
    bed.hub.answer("updateTask", (_c, _b, id, patch) => task(id, { column_id: patch.column_id }));
    await boardActions(() => b).placeMany([family[1]!, family[2]!], to, null);
    const parentWrites = bed.hub.of("updateTask").filter((c) => c.args[2] === "p");
    expect(parentWrites.map((c) => c.args[3])).toEqual([{ column_id: headings ? "done" : "doing" }]);
    expect(toasts().map((t) => t.message)).toEqual([said]);
  });

  it("drops cards moved into done from the shared queues, and not those already done", async () => {
    cache([task("a"), task("b", { column_id: "done" }), task("c", { column_id: "doing" })]);
    const dropped: string[] = [];
    boardLinks.set({ dropFromSharedQueues: (ref) => (dropped.push(ref.task_id), false) });
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "done" }));
    await actions().placeMany([task("a"), task("b", { column_id: "done" }), task("c", { column_id: "doing" })], "done", null);
    expect(dropped).toEqual(["a", "c"]);
    expect(writes()[1]).toEqual(["b", { after_task_id: "a" }]);
  });
});

describe("catching a parent up", () => {
  const headings = board({ parents_as_headings: true });
  const family = () => [task("p"), task("s", { parent_id: "p", column_id: "review" })];

  it("moves the parent to its subtask's column and forgets that it finished by itself", async () => {
    cache(family(), headings);
    useUiStore.getState().setAutoFinished("1:b1:p", true);
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "review" }));
    expect(await boardActions(() => headings).catchUp(family()[0]!, "review")).toBe(true);
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([["p", { column_id: "review" }]]);
    expect(list(headings)!.find((t) => t.id === "p")!.column_id).toBe("review");
    expect(useUiStore.getState().autoFinished).toEqual({});
  });

  it("puts the parent back and shows the refusal, sending it once", async () => {
    cache(family(), headings);
    bed.hub.answer("updateTask", () => Promise.reject(new HubError(503, { message: "Down for a moment." })));
    expect(await boardActions(() => headings).catchUp(family()[0]!, "review")).toBe(false);
    expect(bed.hub.of("updateTask")).toHaveLength(1);
    expect(list(headings)!.find((t) => t.id === "p")!.column_id).toBe("todo");
    expect(toasts()).toEqual([{ kind: "error", message: "Down for a moment.", action: undefined }]);
  });
});

describe("write-back", () => {
  const provider = board({ provider: "clickup", id: "list/9" });
  const failed = (over: Partial<Task> = {}) =>
    task("t1", { board_id: "list/9", sync_state: "failed", sync_error: "ClickUp said no.", sync_write_id: null, ...over });

  it("retries a failed write by its encoded id, shows it pending, then dismisses it", async () => {
    cache([failed()], provider);
    bed.hub.answer("failedWrites", () => [{ id: "w/7", connection_id: "1", board_id: "list/9", task_id: "t1" }]);
    bed.hub.answer("request", () => ({ data: { id: "w/7", state: "pending" } }));
    expect(await retryFailedWrite(failed())).toBe(true);
    expect(bed.hub.of("request")[0]!.args).toEqual(["POST", "/writes/w%2F7/retry"]);
    expect(list(provider)![0]).toMatchObject({ sync_state: "pending", sync_error: null });
    expect(bed.qc.getQueryState(listKey(provider))!.isInvalidated).toBe(false);
    await vi.advanceTimersByTimeAsync(2500);
    expect(bed.qc.getQueryState(listKey(provider))!.isInvalidated).toBe(true);

    // The service refused again: the hub shows the write failed, and the user lets it go.
    cache([failed({ sync_write_id: "w/7" })], provider);
    bed.hub.answer("discardWrite", () => undefined);
    expect(await discardFailedWrite(failed({ sync_write_id: "w/7" }))).toBe(true);
    expect(bed.hub.of("discardWrite")[0]!.args).toEqual(["w/7"]);
    expect(bed.hub.of("failedWrites")).toHaveLength(1);
  });

  it("says so when the hub no longer holds the failed change", async () => {
    bed.hub.answer("failedWrites", () => []);
    expect(await retryFailedWrite(failed())).toBe(false);
    expect(toasts()).toEqual([{ kind: "error", message: "The hub has no failed change for this task any more. Refresh the board.", action: undefined }]);
    expect(bed.hub.of("request")).toHaveLength(0);
  });

  it.each<[string, string[], string[]]>([
    ["two of three", ["w2"], ["Re-queued 2 changes."]],
    ["one of three", ["w1", "w3"], ["Re-queued 1 change."]],
    ["none", ["w1", "w2", "w3"], []],
  ])("retries all failed tasks one after another and counts %s re-queued", async (_name, refused, said) => {
    const tasks = ["1", "2", "3"].map((n) => failed({ id: `t${n}`, sync_write_id: `w${n}` }));
    cache(tasks, provider);
    const retrying = retryAllFailedWrites(tasks);
    for (const n of [1, 2, 3]) {
      await flush();
      expect(bed.hub.of("request")).toHaveLength(n);
      const call = bed.hub.next("request");
      if (refused.includes(`w${n}`)) call.reject(new HubError(409, { message: `w${n} is gone.` }));
      else call.resolve({ data: {} });
    }
    expect(await retrying).toBe(3 - refused.length);
    expect(bed.hub.of("request").map((c) => c.args[1])).toEqual(["/writes/w1/retry", "/writes/w2/retry", "/writes/w3/retry"]);
    expect(list(provider)!.map((t) => t.sync_state)).toEqual(tasks.map((t) => (refused.includes(String(t.sync_write_id)) ? "failed" : "pending")));
    expect(
      toasts()
        .filter((t) => t.kind === "success")
        .map((t) => t.message),
    ).toEqual(said);
  });

  it("dismisses all failed tasks one after another, going on past a refusal", async () => {
    const tasks = ["1", "2", "3"].map((n) => failed({ id: `t${n}`, sync_write_id: `w${n}` }));
    cache(tasks, provider);
    const dismissing = dismissAllFailedWrites(tasks);
    for (const n of [1, 2, 3]) {
      await flush();
      expect(bed.hub.of("discardWrite")).toHaveLength(n);
      const call = bed.hub.next("discardWrite");
      if (n === 2) call.reject(new HubError(500, { message: "Could not forget w2." }));
      else call.resolve(undefined);
    }
    await dismissing;
    expect(bed.hub.of("discardWrite").map((c) => c.args[0])).toEqual(["w1", "w2", "w3"]);
    expect(toasts()).toEqual([{ kind: "error", message: "Could not forget w2.", action: undefined }]);
  });

  it("shows a refused retry and keeps the task failed", async () => {
    cache([failed({ sync_write_id: "w8" })], provider);
    bed.hub.answer("request", () => Promise.reject(new HubError(409, { message: "Already written." })));
    expect(await retryFailedWrite(failed({ sync_write_id: "w8" }))).toBe(false);
    expect(lastToast()!.message).toBe("Already written.");
    expect(list(provider)![0]!.sync_state).toBe("failed");
  });
});

describe("starting and closing conversations", () => {
  it("starts a heading's first open subtask with the start options, and a card's own timer without them", async () => {
    const headings = board({ parents_as_headings: true });
    const family = [task("p"), task("s1", { parent_id: "p", column_id: "done" }), task("s2", { parent_id: "p" }), task("own", { allotted_minutes: 30 })];
    cache(family, headings);
    const started: unknown[] = [];
    timerDeps.set({
      hub: () =>
        ({
          startSession: (input: unknown) => (
            started.push(input),
            Promise.resolve({ ...(input as object), id: 5, events: [], status: "running", started_at: T0 })
          ),
        }) as never,
    });
    // Travel there first and Private, chosen in a team space.
    queryClient.setQueryData(queryKeys.workspaces, [{ id: 7, name: "Studio" } as Workspace]);
    useUiStore.setState({ spaceId: 7, startTravel: true, startPrivate: true });
    const actions = boardActions(() => headings);
    expect(await actions.start(family[0]!)).toBe(true);
    expect(started[0]).toMatchObject({ task_id: "s2", task_title: "Task s2", board_name: "Client work", mode: "open", private: true, kind: "travel" });
    // A start turns travel off again.
    expect(useUiStore.getState().startTravel).toBe(false);
    useUiStore.setState({ startTravel: true });
    await actions.start(family[3]!);
    expect(started[1]).toMatchObject({ task_id: "own", private: true, kind: "travel" });
    await actions.start(family[3]!);
    expect(started[2]).toMatchObject({ task_id: "own", private: true });
    expect(started[2]).not.toHaveProperty("mode");
    queryClient.removeQueries({ queryKey: queryKeys.workspaces });
  });

  it("asks before closing a shared Missive conversation for everyone, and stops when declined", async () => {
    const inbox = board({ provider: "missive", id: "inbox" });
    const convo = task("c1", { board_id: "inbox", labels: ["shared"], kind: "conversation" });
    cache([convo], inbox);
    const completing = boardActions(() => inbox).complete(convo);
    await flush();
    const question = dialog()!;
    expect(question.title).toBe("Close it for everyone?");
    expect(question.body).toBe("Other people can see “Task c1” in Missive. Closing it closes it for them too; a new reply reopens it.");
    expect(question.confirmLabel).toBe("Close for everyone");
    question.onCancel!();
    expect(await completing).toBe(false);
    expect(bed.hub.calls).toHaveLength(0);
  });

  it("notes the finished running task with the cards that followed it when a change moves it into done", async () => {
    cache([task("a"), task("b"), task("c")]);
    runningOn(task("a"));
    bed.hub.answer("updateTask", (_c, _b, id) => task(id, { column_id: "done" }));
    expect(await boardActions(() => board()).update(task("a"), { column_id: "done" })).toBe(true);
    expect(useBoardsStore.getState().finished).toMatchObject({ task_id: "a", next: [{ id: "b" }, { id: "c" }] });
  });
});
