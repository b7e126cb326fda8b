// Working the queue on fakes: a queue hub that keeps what it is sent, a timer stand-in that records
// starts, the real cache, stores, toasts and confirmation requests.
import { HubError } from "../../core/hub/errors.ts";
import type { QueueItem, Session } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useBoardsStore, type FinishedTask } from "../../boards/index.ts";
import { useTeamsStore } from "../store.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { askToSaveChanges, setDraftField } from "./drafts.ts";
import { queueMemory, queueLinks } from "./links.ts";
import {
  addTaskToQueue,
  autoQueueNext,
  clearQueue,
  dropDoneFromQueue,
  ignoreForQueue,
  moveOnInQueue,
  queueSessionStopped,
  removeTaskFromQueue,
  runQueueCommand,
  skipQueueCard,
  startQueueHead,
  syncQueueRun,
  unskipQueueCard,
} from "./operations.ts";
import { saveQueue } from "./save.ts";
import { useQueueRunStore } from "./store.ts";
import { board, cacheBoard, cachedIds, cacheQueue, card, dialog, flush, queueBed, sessionOn, T0, task, toasts } from "./test/bed.ts";

const bed = queueBed();
const many = (n: number, prefix = "q") => Array.from({ length: n }, (_, i) => card(`${prefix}${i}`));
const refused = () => new HubError(500, { message: "The hub is down." });
const queueTask = () => useUiStore.getState().queueTask as QueueItem | null;

describe("saving", () => {
  it("refuses 501 cards onto a queue of 500 with the full toast and its Open queue action", async () => {
    cacheQueue(bed, many(500));
    expect(await saveQueue([...many(500), card("x")])).toBe(false);
    expect(toasts()).toEqual([{ kind: "info", message: "Your queue is full (500 of 500). Take some off to make room.", action: "Open queue" }]);
    expect(bed.hub.sent).toEqual([]);
    useToastAction("Open queue");
    expect(useUiStore.getState().queueWindow).toBe("mine");
  });

  it("saves 499 cards onto a queue of 510", async () => {
    cacheQueue(bed, many(510));
    expect(await saveQueue(many(499))).toBe(true);
    expect(bed.hub.stored).toHaveLength(499);
    expect(cachedIds(bed)).toHaveLength(499);
  });

  it("runs overlapping saves one at a time, each on the latest list", async () => {
    cacheQueue(bed, [card("a")]);
    bed.hub.hold = true;
    const first = saveQueue((current) => [...current, card("b")]);
    const second = saveQueue((current) => [...current, card("c")]);
    await flush();
    expect(bed.hub.sent).toHaveLength(1);
    bed.hub.release();
    await flush();
    bed.hub.release();
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(bed.hub.sent.map((l) => l.map((c) => c.task_id).join(""))).toEqual(["ab", "abc"]);
    expect(cachedIds(bed)).toEqual(["a", "b", "c"]);
  });

  it("puts back only what a failed save replaced, keeping the save that followed it", async () => {
    cacheQueue(bed, [card("a")]);
    bed.hub.failNext = [refused()];
    const failing = saveQueue((current) => [...current, card("b")]);
    const next = saveQueue((current) => [...current, card("c")]);
    expect(await failing).toBe(false);
    expect(await next).toBe(true);
    expect(cachedIds(bed)).toEqual(["a", "c"]);
    expect(toasts()).toContainEqual({ kind: "error", message: "The hub is down.", action: undefined });
  });

  it("ends the run when a save leaves the queue empty with nothing skipped and the queue task not running", async () => {
    cacheQueue(bed, [card("a")]);
    useQueueRunStore.setState({ run: { started_at: "x", taken: [card("z")], skipped: [] } });
    await saveQueue([]);
    expect(useQueueRunStore.getState().run).toBeNull();
    expect(bed.hub.runs).toEqual([null]);
  });

  it("ignores malformed items handed to it and keeps what is stored", async () => {
    cacheQueue(bed, [card("a")]);
    await saveQueue([card("a"), { task_title: "no ids" } as unknown as QueueItem, card("b")]);
    expect(bed.hub.stored.map((c) => c.task_id)).toEqual(["a", "b"]);
  });
});

function useToastAction(label: string) {
  const found = useToastStore.getState().toasts.find((t) => t.action?.label === label);
  if (!found?.action) throw new Error(`no toast with ${label}`);
  void found.action.run();
}

describe("taking the first card", () => {
  it("drops the two done cards first, says so, and starts the third", async () => {
    cacheBoard(bed, board(), [task("a", { column_id: "done" }), task("b"), task("c")]);
    useBoardsStore.setState({ finished: { connection_id: "1", board_id: "b1", task_id: "b" } as FinishedTask });
    cacheQueue(bed, [card("a"), card("b"), card("c"), card("d")]);
    expect(await startQueueHead()).toBe(true);
    expect(toasts()).toContainEqual({ kind: "info", message: "2 cards in your queue were already done: taken out.", action: undefined });
    expect(bed.timer.starts.map((s) => s.input.task_id)).toEqual(["c"]);
    expect(cachedIds(bed)).toEqual(["d"]);
    expect(queueTask()).toEqual({ connection_id: "1", board_id: "b1", task_id: "c" });
    expect(useQueueRunStore.getState().run?.taken.map((c) => c.task_id)).toEqual(["c"]);
  });

  it("names the one done card it took out", async () => {
    cacheBoard(bed, board(), [task("a", { column_id: "done" }), task("b")]);
    cacheQueue(bed, [card("a", "b1", "Write the brief"), card("b")]);
    await startQueueHead();
    expect(toasts()[0]!.message).toBe("“Write the brief” is already done: taken out of your queue.");
  });

  it("leaves the queue untouched when the start fails", async () => {
    cacheQueue(bed, [card("a"), card("b")]);
    bed.timer.answers = [false];
    expect(await startQueueHead()).toBe(false);
    expect(cachedIds(bed)).toEqual(["a", "b"]);
    expect(useQueueRunStore.getState().run).toBeNull();
    expect(queueTask()).toBeNull();
  });

  it("starts with the task's own allotment and mode", async () => {
    cacheBoard(bed, board(), [task("a", { allotted_minutes: 40 })]);
    cacheQueue(bed, [card("a")]);
    await startQueueHead();
    expect(bed.timer.starts[0]).toMatchObject({ how: "start", input: { task_id: "a", mode: "allotted", work_minutes: 40 } });
  });

  it.each([
    ["a plain running task", {}, ["b", "a"]],
    ["the sprint's card on", { sprint: true }, ["b"]],
    ["an ignored card", { ignored: true }, ["b"]],
    ["the finished task", { finished: true }, ["b"]],
    ["the shared work item", { shared: true }, ["b"]],
  ])(
    "requeue puts back %s only when allowed",
    async (_name, setup: { sprint?: boolean; ignored?: boolean; finished?: boolean; shared?: boolean }, expected) => {
      bed.timer.running = sessionOn({ task_id: "a" });
      cacheQueue(bed, [card("n"), card("b")]);
      if (setup.sprint) queueLinks.set({ sprintCardOn: () => card("a") });
      if (setup.ignored) queueMemory.ignored.add("1:b1:a");
      if (setup.finished) useBoardsStore.setState({ finished: { connection_id: "1", board_id: "b1", task_id: "a" } as FinishedTask });
      if (setup.shared)
        useUiStore.setState({
          sharedWork: { workspace_id: 1, queue_id: 1, queue_name: "Q", item: { id: 1, connection_id: "1", board_id: "b1", task_id: "a" } },
        });
      await startQueueHead();
      expect(bed.timer.starts[0]!.how).toBe("stopAndStart");
      expect(cachedIds(bed)).toEqual(expected);
    },
  );

  it("without requeue marks the old task out instead of putting it back", async () => {
    const out: string[] = [];
    queueLinks.set({ markOut: (c) => out.push(c.task_id) });
    bed.timer.running = sessionOn({ task_id: "a" });
    cacheQueue(bed, [card("n"), card("b")]);
    await startQueueHead({ requeue: false });
    expect(cachedIds(bed)).toEqual(["b"]);
    expect(out).toEqual(["a"]);
  });
});

describe("the switch hook", () => {
  it("puts A first and takes B out after a switch from A to B", async () => {
    cacheQueue(bed, [card("x"), card("b"), card("y")]);
    await autoQueueNext(sessionOn({ task_id: "a" }), sessionOn({ task_id: "b" }));
    expect(cachedIds(bed)).toEqual(["a", "x", "y"]);
    expect(queueMemory.pinned).toBe("1:b1:a");
  });

  it.each([
    ["a queue start is under way", () => void (queueMemory.starting = true)],
    ["the queue is empty", () => cacheQueue(bed, [])],
    ["A is the sprint's card on", () => queueLinks.set({ sprintCardOn: () => card("a") })],
    ["A is ignored", () => void queueMemory.ignored.add("1:b1:a")],
    ["A is the finished task", () => useBoardsStore.setState({ finished: { connection_id: "1", board_id: "b1", task_id: "a" } as FinishedTask })],
    ["the queue without A and B holds 500", () => cacheQueue(bed, many(500))],
  ])("does nothing when %s", async (_name, setup) => {
    cacheQueue(bed, [card("x")]);
    setup();
    const before = cachedIds(bed);
    await autoQueueNext(sessionOn({ task_id: "a" }), sessionOn({ task_id: "b" }));
    expect(cachedIds(bed)).toEqual(before);
    expect(bed.hub.sent).toEqual([]);
  });

  it("lets B come round again once switched to", async () => {
    queueMemory.ignored.add("1:b1:b");
    cacheQueue(bed, []);
    await autoQueueNext(sessionOn({ task_id: "a" }), sessionOn({ task_id: "b" }));
    expect(queueMemory.ignored.has("1:b1:b")).toBe(false);
  });
});

describe("the stop listener", () => {
  it("puts the stopped queue card back first and offers Take it out, which removes it", async () => {
    const out: string[] = [];
    queueLinks.set({ markOut: (c) => out.push(c.task_id) });
    useUiStore.setState({ queueTask: { connection_id: "1", board_id: "b1", task_id: "a" } });
    cacheQueue(bed, [card("x")]);
    await queueSessionStopped(sessionOn({ task_id: "a", task_title: "Draft the report" }));
    expect(cachedIds(bed)).toEqual(["a", "x"]);
    expect(queueTask()).toBeNull();
    expect(toasts()).toEqual([{ kind: "info", message: "“Draft the report” is still first in your queue.", action: "Take it out" }]);
    useToastAction("Take it out");
    await flush();
    expect(cachedIds(bed)).toEqual(["x"]);
    expect(out).toEqual(["a"]);
  });

  it.each([
    ["a session that is not the queue task", { other: true }],
    ["a queue start under way", { starting: true }],
    ["a done card", { done: true }],
    ["an ignored card", { ignored: true }],
  ])("leaves the queue alone for %s", async (_name, setup: { other?: boolean; starting?: boolean; done?: boolean; ignored?: boolean }) => {
    useUiStore.setState({ queueTask: { connection_id: "1", board_id: "b1", task_id: setup.other ? "z" : "a" } });
    if (setup.starting) queueMemory.starting = true;
    if (setup.done) cacheBoard(bed, board(), [task("a", { column_id: "done" })]);
    if (setup.ignored) queueMemory.ignored.add("1:b1:a");
    cacheQueue(bed, [card("x")]);
    await queueSessionStopped(sessionOn({ task_id: "a" }));
    expect(cachedIds(bed)).toEqual(["x"]);
    expect(toasts()).toEqual([]);
  });

  it("unpins the card when the save fails", async () => {
    useUiStore.setState({ queueTask: { connection_id: "1", board_id: "b1", task_id: "a" } });
    cacheQueue(bed, [card("x")]);
    bed.hub.failNext = [refused()];
    await queueSessionStopped(sessionOn({ task_id: "a" }));
    expect(queueMemory.pinned).toBeNull();
    expect(cachedIds(bed)).toEqual(["x"]);
  });
});

describe("the run", () => {
  it("End run puts the two skipped cards at the end of the queue and clears the run", async () => {
    cacheQueue(bed, [card("a"), card("b"), card("c")]);
    await skipQueueCard(card("a"));
    await skipQueueCard(card("b"));
    expect(cachedIds(bed)).toEqual(["c"]);
    expect(useQueueRunStore.getState().run?.skipped.map((c) => c.task_id)).toEqual(["a", "b"]);
    expect(await syncQueueRun()).toBe(true);
    expect(bed.hub.stored.map((c) => c.task_id)).toEqual(["c", "a", "b"]);
    expect(useQueueRunStore.getState().run).toBeNull();
    expect(bed.hub.run).toBeNull();
  });

  it("keeps the run when putting the skipped cards back fails", async () => {
    cacheQueue(bed, [card("a"), card("c")]);
    await skipQueueCard(card("a"));
    bed.hub.failNext = [refused()];
    expect(await syncQueueRun()).toBe(false);
    expect(useQueueRunStore.getState().run?.skipped).toHaveLength(1);
  });

  it("Put back returns a skipped card to the front", async () => {
    cacheQueue(bed, [card("a"), card("b"), card("c")]);
    await skipQueueCard(card("b"));
    await unskipQueueCard(card("b"));
    expect(cachedIds(bed)).toEqual(["b", "a", "c"]);
    expect(useQueueRunStore.getState().run?.skipped).toEqual([]);
  });

  it("skipping sets no run when the save fails", async () => {
    cacheQueue(bed, [card("a")]);
    bed.hub.failNext = [refused()];
    expect(await skipQueueCard(card("a"))).toBe(false);
    expect(useQueueRunStore.getState().run).toBeNull();
  });
});

describe("moving on", () => {
  const rhythm = {
    work_minutes: 25,
    short_break_minutes: 5,
    long_break_minutes: 15,
    long_break_every: 4,
    flow_break_ratio: 5,
    changeover: "tap",
  } as Session["rhythm"];
  const minute = 60_000;
  // A rhythm that started 30 minutes ago and rang at 25: in its break.
  const inBreak = (id: string) =>
    sessionOn(
      { task_id: id, task_title: "Current" },
      {
        mode: "pomodoro",
        rhythm,
        run_id: 9,
        events: [
          { type: "start", at: T0 - 30 * minute, block: 1 },
          { type: "break", at: T0 - 5 * minute, block: 1 },
        ],
      },
    );
  const focusing = (id: string) =>
    sessionOn({ task_id: id, task_title: "Current" }, { mode: "pomodoro", rhythm, run_id: 9, events: [{ type: "start", at: T0 - 10 * minute, block: 1 }] });

  it.each([
    [
      "the sprint's card on, in a rhythm",
      () => {
        bed.timer.running = focusing("a");
        queueLinks.set({ sprintCardOn: () => card("a"), sprintRunning: () => true });
        useUiStore.setState({ queueTask: { connection_id: "1", board_id: "b1", task_id: "a" } });
      },
      "Move on to “Next one”?",
      "Your time on “Current” is kept, and this block carries on with the next one. Your sprint waits on “Current”.",
      "Start it",
      undefined,
    ],
    [
      "the sprint's card on, an open timer",
      () => {
        bed.timer.running = sessionOn({ task_id: "a", task_title: "Current" });
        queueLinks.set({ sprintCardOn: () => card("a") });
      },
      "Move on to “Next one”?",
      "Your time on “Current” is filed, and a new timer starts on the next one. Your sprint waits on “Current”.",
      "Start it",
      undefined,
    ],
    [
      "a break after a done task",
      () => {
        bed.timer.running = inBreak("a");
        cacheBoard(bed, board(), [task("a", { column_id: "done" })]);
      },
      "Move on to “Next one”?",
      "“Current” is done and its time is kept. Your break ends now and block 2 starts on “Next one”.",
      "Start it now",
      undefined,
    ],
    [
      "a break, the task not done",
      () => void (bed.timer.running = inBreak("a")),
      "Next in your queue",
      "You are on a break. “Next one” can start with your next block, or now, which ends the break.",
      "After my break",
      "Start now",
    ],
    [
      "a rhythm's block",
      () => void (bed.timer.running = focusing("a")),
      "Move on to “Next one”?",
      "Your time on “Current” is kept, and this block carries on with the next one. It is not marked done. Should “Current” come round again?",
      "Yes, back of the queue",
      "No, take it out of the queue",
    ],
    [
      "an open timer",
      () => void (bed.timer.running = sessionOn({ task_id: "a", task_title: "Current" })),
      "Move on to “Next one”?",
      "Your time on “Current” is filed, and a new timer starts on the next one. It is not marked done. Should “Current” come round again?",
      "Yes, back of the queue",
      "No, take it out of the queue",
    ],
  ])("asks about %s", async (_name, setup, title, body, confirm, other) => {
    cacheQueue(bed, [card("n", "b1", "Next one"), card("m")]);
    setup();
    await moveOnInQueue();
    expect(dialog()).toMatchObject({ title, body, confirmLabel: confirm });
    expect(dialog()?.other?.label).toBe(other);
  });

  it("Yes, back of the queue starts the next card and puts the current one at the back", async () => {
    cacheQueue(bed, [card("n"), card("m")]);
    bed.timer.running = sessionOn({ task_id: "a" });
    await moveOnInQueue();
    await dialog()!.onConfirm();
    await flush();
    expect(bed.timer.starts.map((s) => s.input.task_id)).toEqual(["n"]);
    expect(cachedIds(bed)).toEqual(["m", "a"]);
  });

  it("No, take it out of the queue starts the next card and marks the old one out", async () => {
    const out: string[] = [];
    queueLinks.set({ markOut: (c) => out.push(c.task_id) });
    cacheQueue(bed, [card("n"), card("m")]);
    bed.timer.running = sessionOn({ task_id: "a" });
    await moveOnInQueue();
    await dialog()!.other!.onPick();
    await flush();
    expect(cachedIds(bed)).toEqual(["m"]);
    expect(out).toEqual(["a"]);
  });

  it("After my break sets up next with the card left and says so", async () => {
    cacheQueue(bed, [card("n", "b1", "Next one")]);
    bed.timer.running = inBreak("a");
    await moveOnInQueue();
    await dialog()!.onConfirm();
    expect(useTeamsStore.getState().upNext).toEqual({ kind: "queue", title: "Next one", from: { connection_id: "1", board_id: "b1", task_id: "a" } });
    expect(toasts()).toContainEqual({ kind: "info", message: "Up next after your break: “Next one”.", action: undefined });
    expect(bed.timer.starts).toEqual([]);
  });

  it("starts at once when nothing runs, and does nothing on an empty queue", async () => {
    await moveOnInQueue();
    expect(dialog()).toBeNull();
    cacheQueue(bed, [card("n")]);
    await moveOnInQueue();
    expect(bed.timer.starts.map((s) => s.input.task_id)).toEqual(["n"]);
  });

  it("while a sprint runs, asks about unsaved edits before moving the sprint on", async () => {
    const advanced: boolean[] = [];
    queueLinks.set({ sprintRunning: () => true, advanceSprint: ({ skip }) => void advanced.push(skip) });
    bed.timer.running = sessionOn({ task_id: "a", task_title: "Current" });
    setDraftField({ connection_id: "1", board_id: "b1", id: "a" }, "title", { field: "title", save: async () => true });
    cacheQueue(bed, [card("n")]);
    const moving = moveOnInQueue();
    await flush();
    expect(dialog()).toMatchObject({ title: "Save your changes first?", confirmLabel: "Save and move on" });
    dialog()!.onCancel!();
    await moving;
    expect(advanced).toEqual([]);
  });
});

describe("adding and removing by hand", () => {
  it("adds a plain task and says how many wait; a second time it is already queued", async () => {
    cacheQueue(bed, [card("x")]);
    await addTaskToQueue(board(), task("a"));
    expect(cachedIds(bed)).toEqual(["x", "a"]);
    expect(toasts()).toEqual([{ kind: "success", message: "Added to your queue: 2 waiting.", action: undefined }]);
    await addTaskToQueue(board(), task("a"));
    expect(toasts()).toContainEqual({ kind: "info", message: "That task is already in your queue.", action: undefined });
  });

  it("adds a heading parent's open subtasks instead of it, after their queued sibling", async () => {
    const b = board({ parents_as_headings: true });
    cacheBoard(bed, b, [
      task("p"),
      task("p1", { parent_id: "p" }),
      task("p2", { parent_id: "p" }),
      task("p3", { parent_id: "p", column_id: "done" }),
      task("x"),
    ]);
    cacheQueue(bed, [card("p1"), card("x")]);
    await addTaskToQueue(b, task("p"));
    expect(cachedIds(bed)).toEqual(["p1", "p2", "x"]);
    expect(toasts()).toEqual([{ kind: "success", message: "Added its subtask to your queue: 3 waiting.", action: undefined }]);
    await addTaskToQueue(b, task("p", { title: "Launch" }));
    expect(toasts()).toContainEqual({ kind: "info", message: "Nothing under “Launch” is left to queue.", action: undefined });
  });

  it("removes a task with Undo, which brings the old queue back", async () => {
    cacheQueue(bed, [card("a"), card("b")]);
    await removeTaskFromQueue(task("a", { title: "Plan" }));
    expect(cachedIds(bed)).toEqual(["b"]);
    expect(toasts()).toEqual([{ kind: "info", message: "“Plan” is off your queue.", action: "Undo" }]);
    useToastAction("Undo");
    await flush();
    expect(cachedIds(bed)).toEqual(["a", "b"]);
  });

  it("clears the queue, undoing the out marks when the save fails", async () => {
    const marks: string[] = [];
    queueLinks.set({ markOut: (c) => marks.push(`out:${c.task_id}`), unmarkOut: (c) => marks.push(`in:${c.task_id}`) });
    cacheQueue(bed, [card("a")]);
    bed.hub.failNext = [refused()];
    expect(await clearQueue()).toBe(false);
    expect(marks).toEqual(["out:a", "in:a"]);
    expect(cachedIds(bed)).toEqual(["a"]);
  });

  it("ignoring takes the card out and keeps it from being put back", async () => {
    cacheQueue(bed, [card("a"), card("b")]);
    ignoreForQueue(card("a"));
    await flush();
    expect(cachedIds(bed)).toEqual(["b"]);
    await autoQueueNext(sessionOn({ task_id: "a" }), sessionOn({ task_id: "c" }));
    expect(cachedIds(bed)).toEqual(["b"]);
  });

  it("drops the board's done cards but not the running one", async () => {
    cacheQueue(bed, [card("a"), card("b"), card("c"), card("a", "b2")]);
    bed.timer.running = sessionOn({ task_id: "b" });
    await dropDoneFromQueue(board(), [task("a", { column_id: "done" }), task("b", { column_id: "done" }), task("c")]);
    expect(cachedIds(bed)).toEqual(["b", "c", "a"]);
  });

  it("the quick box's clear says so and its Undo restores the cards", async () => {
    cacheQueue(bed, [card("a"), card("b")]);
    await runQueueCommand("queue-clear");
    expect(cachedIds(bed)).toEqual([]);
    expect(toasts()).toEqual([{ kind: "info", message: "Queue cleared.", action: "Undo" }]);
    useToastAction("Undo");
    await flush();
    expect(cachedIds(bed)).toEqual(["a", "b"]);
  });
});

describe("askToSaveChanges", () => {
  const t = { connection_id: "1", board_id: "b1", id: "a", title: "Quarterly report" };

  it("goes straight on without unsaved edits", async () => {
    expect(await askToSaveChanges(t, "complete", async () => "ran")).toBe("ran");
  });

  it.each([
    [["title"], "“Quarterly report” has unsaved changes to its title. Not saved, they wait in the tray for when you open it again."],
    [
      ["title", "description"],
      "“Quarterly report” has unsaved changes to its title and description. Not saved, they wait in the tray for when you open it again.",
    ],
  ])("asks with the fields %j", async (fields, body) => {
    for (const f of fields) setDraftField(t, f as "title", { field: f as "title", save: async () => true });
    const asking = askToSaveChanges(t, "complete");
    expect(dialog()).toMatchObject({ title: "Save your changes first?", body, confirmLabel: "Save and complete" });
    expect(dialog()!.other!.label).toBe("Complete without saving");
    dialog()!.other!.onPick();
    expect(await asking).toBe(true);
  });

  it("saves every entry in turn and stops at the first that fails", async () => {
    const saved: string[] = [];
    setDraftField(t, "title", { field: "title", save: async () => (saved.push("title"), false) });
    setDraftField(t, "description", { field: "description", save: async () => (saved.push("description"), true) });
    const then = vi.fn(() => true);
    const asking = askToSaveChanges(t, "move on", then);
    dialog()!.onConfirm();
    expect(await asking).toBe(false);
    expect(saved).toEqual(["title"]);
    expect(then).not.toHaveBeenCalled();
  });

  it("answers on the next turn, after the dialog has closed", async () => {
    setDraftField(t, "title", { field: "title", save: async () => true });
    let answered = false;
    void askToSaveChanges(t, "complete").then(() => (answered = true));
    dialog()!.onConfirm();
    await Promise.resolve();
    expect(answered).toBe(false);
    await flush();
    expect(answered).toBe(true);
  });
});

describe("watching board lists", () => {
  it("drops a queued card whose task arrives in a done column, and leaves other boards' cards", async () => {
    const { watchBoardLists } = await import("./watch.ts");
    const stop = watchBoardLists();
    cacheBoard(bed, board(), [task("a"), task("b")]);
    cacheQueue(bed, [card("a"), card("b"), card("a", "b2")]);
    await bed.qc.fetchQuery({ queryKey: ["tasks", "1", "b1"], queryFn: async () => [task("a", { column_id: "done" }), task("b")], staleTime: 0 });
    await flush();
    stop();
    expect(cachedIds(bed)).toEqual(["b", "a"]);
  });
});
