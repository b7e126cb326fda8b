// Followed columns on fakes: the queue's test hub with the real queue save, a hub answering whose
// conversation's latest message is ours (or failing, or held), the real cache, UI store and toasts.
import type { Board, Task } from "../../core/hub/records.ts";
import { HubError } from "../../core/hub/errors.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { keepToastsUntilDismissed } from "../../core/toast/store.ts";
import { cachedMyQueue, queueColumn, saveQueue, queueLinks } from "../queue/index.ts";
import { board, cacheBoard, cacheQueue, card, dialog, flush, queueBed, sessionOn, T0, task, toasts } from "../queue/test/bed.ts";
import {
  cancelLiningUp,
  checkReplies,
  followAfterQueueing,
  followColumn,
  followOpenColumns,
  followsSettled,
  hideLiningUp,
  lineUpReplies,
  markOut,
  processFollowedList,
  refollowColumn,
  followDeps,
  setInboxOrder,
  unfollowColumn,
  watchFollowedLists,
} from "./operations.ts";
import { followKey, type QueueFollow } from "./rules.ts";
import { resetAll } from "../../core/links/index.ts";

const bed = queueBed();
keepToastsUntilDismissed();

let ours: Map<string, boolean | Error>;
let asked: string[];
let inFlight: number;
let mostAtOnce: number;
let notices: [string, string][];
let gate: Promise<void> | null;

beforeEach(() => {
  ours = new Map();
  asked = [];
  inFlight = 0;
  mostAtOnce = 0;
  notices = [];
  gate = null;
  followDeps.set({
    hub: () => ({
      latestIsOurs: async (_c: string, _b: string, id: string) => {
        asked.push(id);
        inFlight++;
        mostAtOnce = Math.max(mostAtOnce, inFlight);
        await (gate ?? Promise.resolve());
        await new Promise((go) => setTimeout(go, 0));
        inFlight--;
        const answer = ours.get(id);
        if (answer instanceof Error) throw answer;
        return answer === true;
      },
    }),
    qc: bed.qc,
    now: () => T0,
    running: () => bed.timer.running,
    notify: (title, body) => void notices.push([title, body]),
  });
});
afterEach(() => resetAll());

const follows = () => useUiStore.getState().queueFollows;
const queued = () =>
  cachedMyQueue()
    .map((c) => c.task_id)
    .join(" ");
const inbox = (extra: Partial<Board> = {}) =>
  board({
    id: "mb",
    name: "Support",
    provider: "missive",
    creatable: false,
    columns: [{ id: "inbox", name: "Inbox", kind: "todo", color: null }],
    ...extra,
  } as Partial<Board>);
const convo = (id: string, minute: number, extra: Partial<Task> = {}) =>
  task(id, {
    board_id: "mb",
    column_id: "inbox",
    updated_at: new Date(T0 - 60 * 60_000 + minute * 60_000).toISOString(),
    unread: true,
    ...extra,
  } as Partial<Task>);
const mbCard = (id: string) => ({ ...card(id, "mb"), board_name: "Support" });

describe("following", () => {
  it("follows after queueing a column, marking out what was left aside, and replaces an overlapping follow", () => {
    cacheBoard(bed, board(), [task("a"), task("b"), task("c")]);
    cacheQueue(bed, [card("a")]);
    followAfterQueueing(board(), "*open", null);
    followAfterQueueing(board(), "todo", "b");
    expect(follows().map(followKey)).toEqual(["1:b1:todo"]);
    expect(follows()[0].out).toEqual(["c"]);
    expect(useUiStore.getState().lastQueueFollows.map(followKey)).toEqual(["1:b1:*open"]);
  });

  it('"Also add" appends what is there and not queued, taking their out marks off', async () => {
    cacheBoard(bed, board(), [task("a"), task("b"), task("c", { column_id: "doing" })]);
    cacheQueue(bed, [card("a")]);
    await followColumn(board(), "todo", true);
    expect(queued()).toBe("a b");
    expect(follows()[0].out).toBeUndefined();
    expect(toasts().map((x) => x.message)).toContain("Following To do, and 1 added to the end of your queue.");
  });

  it("without adding, only says it follows; an unknown column does nothing", async () => {
    cacheBoard(bed, board(), [task("a")]);
    expect(await followColumn(board(), "nope", true)).toBe(false);
    await followColumn(board(), "todo", false);
    expect(queued()).toBe("");
    expect(toasts().map((x) => x.message)).toEqual(["Following To do on Website."]);
  });

  it("on an inbox, adds only the conversations waiting on a reply", async () => {
    cacheBoard(bed, inbox(), [convo("m1", 1), convo("m2", 2), convo("m3", 3)]);
    ours.set("m2", true);
    ours.set("m3", new Error("down"));
    await followColumn(inbox(), "inbox", true);
    expect(queued()).toBe("m1 m3");
    expect(useTeamsStore.getState().liningUp).toBeNull();
  });

  it("follows the open columns of a task board, the first open column of an inbox", () => {
    followOpenColumns(board());
    followOpenColumns(inbox());
    expect(follows().map(followKey)).toEqual(["1:b1:*open", "1:mb:inbox"]);
    expect(toasts().map((x) => x.message)).toEqual(["Following the open columns on Website.", "Following Inbox on Support."]);
  });

  it("stops following with its held arrivals forgotten, and follows again as it was", () => {
    const f: QueueFollow = { connection_id: "1", board_id: "b1", board_name: "Website", column_id: "todo", column_name: "To do", seen: { a: null } };
    useUiStore.getState().setQueueFollows([f]);
    useTeamsStore.getState().setMyQueueHeld(followKey(f), ["1:b1:x"]);
    unfollowColumn(f);
    expect(follows()).toEqual([]);
    expect(useTeamsStore.getState().myQueueHeld).toEqual({});
    refollowColumn(useUiStore.getState().lastQueueFollows[0]);
    expect(follows()).toEqual([f]);
    expect(useUiStore.getState().lastQueueFollows).toEqual([]);
  });

  it("marks out and unmarks on the follows that saw the card", () => {
    useUiStore.getState().setQueueFollows([{ connection_id: "1", board_id: "b1", column_id: "todo", seen: { a: null } }]);
    markOut([card("a")]);
    expect(follows()[0].out).toEqual(["a"]);
    markOut([card("a")], true);
    expect(follows()[0].out).toBeUndefined();
  });
});

describe("lining up", () => {
  it("checks six at a time with progress, and keeps those not answered", async () => {
    const list = Array.from({ length: 14 }, (_, i) => convo(`c${i}`, i));
    ours.set("c0", true);
    ours.set("c13", true);
    const seen: unknown[] = [];
    const stop = useTeamsStore.subscribe((s) => s.liningUp && seen.push({ ...(s.liningUp as object) }));
    const waiting = await checkReplies(inbox(), list, false);
    stop();
    expect(waiting?.map((x) => x.id)).toHaveLength(12);
    expect(mostAtOnce).toBe(6);
    expect(seen.map((s) => (s as { checked: number }).checked)).toEqual([0, 6, 12, 14]);
    expect(seen.at(-1)).toMatchObject({ board_name: "Support", total: 14, waiting: 12 });
  });

  it("a cancelled lining-up answers null; hiding it says the queue starts by itself", async () => {
    let open!: () => void;
    gate = new Promise((go) => (open = go));
    const running = checkReplies(inbox(), [convo("a", 1), convo("b", 2)], true);
    await flush();
    hideLiningUp();
    expect(useTeamsStore.getState().liningUp).toMatchObject({ hidden: true });
    expect(toasts().map((x) => x.message)).toContain("Your queue starts by itself once Support is checked.");
    cancelLiningUp();
    open();
    expect(await running).toBeNull();
    expect(useTeamsStore.getState().liningUp).toBeNull();
  });
});

describe("queueing an inbox column", () => {
  beforeEach(() =>
    queueLinks.set({
      checkReplies: (b, list) => lineUpReplies(b, list, false),
      followAfterQueueing: (b, column, first) => void followAfterQueueing(b, column, first),
    }),
  );

  it("lines up only the conversations waiting on a reply, oldest first, unread before read", async () => {
    const day = 24 * 60 * 60_000;
    cacheBoard(bed, inbox(), [
      convo("new-read", 50, { unread: false }),
      convo("answered", 10),
      convo("old-unread", 5),
      convo("mid-read", 20, { unread: false }),
      convo("stale-read", 0, { unread: false, updated_at: new Date(T0 - 2 * day).toISOString() }),
    ]);
    ours.set("answered", true);
    const queueing = queueColumn(inbox(), "inbox");
    await until(() => dialog() !== null);
    expect(dialog()?.title).toBe("Queue these 4 cards?");
    void dialog()!.onConfirm();
    expect(await queueing).toBe(true);
    expect(queued()).toBe("stale-read old-unread mid-read new-read");
    expect(follows().map(followKey)).toEqual(["1:mb:inbox"]);
  });

  it("says so when nothing waits on a reply, and stops when the check is cancelled", async () => {
    cacheBoard(bed, inbox(), [convo("a", 1)]);
    ours.set("a", true);
    expect(await queueColumn(inbox(), "inbox")).toBe(false);
    expect(toasts().map((x) => x.message)).toContain("Nothing there is waiting on a reply.");
    ours.clear();
    let open!: () => void;
    gate = new Promise((go) => (open = go));
    const queueing = queueColumn(inbox(), "inbox");
    await flush();
    cancelLiningUp();
    open();
    expect(await queueing).toBe(false);
    expect(dialog()).toBeNull();
  });
});

describe("Start when ready", () => {
  beforeEach(() =>
    queueLinks.set({
      checkReplies: (b, list) => lineUpReplies(b, list, false),
      followAfterQueueing: (b, column, first) => void followAfterQueueing(b, column, first),
    }),
  );

  /** Queues the inbox column, presses "Start when ready" while the check runs, then lets the check finish. */
  async function startWhenReady() {
    let open!: () => void;
    gate = new Promise((go) => (open = go));
    const queueing = queueColumn(inbox(), "inbox");
    await until(() => useTeamsStore.getState().liningUp !== null);
    hideLiningUp();
    open();
    let settled = false;
    void queueing.finally(() => (settled = true));
    await until(() => settled || dialog() !== null);
    expect(dialog()?.title ?? null).toBeNull();
    return queueing;
  }

  it.each([
    { what: "an empty queue, no timer", before: [], running: null, how: "start", after: "m3", toast: "Queue started: 1 more after this one." },
    {
      what: "cards queued before, which stay after the conversations",
      before: [card("x", "b2"), mbCard("m3")],
      running: null,
      how: "start",
      after: "m3 x",
      toast: "Queue started: 2 more after this one.",
    },
    {
      what: "another task's timer running",
      before: [card("x", "b2")],
      running: card("y", "b2"),
      how: "stopAndStart",
      after: "m3 x",
      toast: "Queue started: 2 more after this one.",
    },
  ])("starts the first conversation waiting on a reply without asking: $what", async ({ before, running, how, after, toast }) => {
    cacheBoard(bed, inbox(), [convo("m1", 1), convo("answered", 2), convo("m3", 3)]);
    ours.set("answered", true);
    cacheQueue(bed, before);
    if (running) bed.timer.running = sessionOn(running);
    expect(await startWhenReady()).toBe(true);
    expect(dialog()).toBeNull();
    expect(bed.timer.starts.map((s) => [s.how, s.input.task_id])).toEqual([[how, "m1"]]);
    expect(useUiStore.getState().queueTask).toMatchObject({ board_id: "mb", task_id: "m1" });
    expect(queued()).toBe(after);
    expect(follows().map(followKey)).toEqual(["1:mb:inbox"]);
    expect(toasts().map((x) => x.message)).toEqual(["Your queue starts by itself once Support is checked.", toast]);
  });

  it("with nothing waiting says so and starts nothing", async () => {
    cacheBoard(bed, inbox(), [convo("a", 1)]);
    ours.set("a", true);
    expect(await startWhenReady()).toBe(false);
    expect(bed.timer.starts).toEqual([]);
    expect(toasts().map((x) => x.message)).toContain("Nothing there is waiting on a reply.");
  });

  it.each([
    { how: "Start when ready", after: "m1 m2 x" },
    { how: "Replace and start", after: "m1 m2" },
  ])("a start that fails keeps the conversation first in the queue ($how)", async ({ how, after }) => {
    cacheBoard(bed, inbox(), [convo("m1", 1), convo("m2", 2)]);
    cacheQueue(bed, [card("x", "b2")]);
    bed.timer.answers = [false];
    if (how === "Start when ready") expect(await startWhenReady()).toBe(false);
    else {
      const queueing = queueColumn(inbox(), "inbox");
      await until(() => dialog() !== null);
      dialog()!.other!.onPick();
      expect(await queueing).toBe(false);
    }
    expect(queued()).toBe(after);
    expect(useUiStore.getState().queueTask).toBeNull();
  });

  it("watched to the end, the usual question still comes", async () => {
    cacheBoard(bed, inbox(), [convo("m1", 1)]);
    const queueing = queueColumn(inbox(), "inbox");
    await until(() => dialog() !== null);
    expect(dialog()?.title).toBe("Queue this card?");
    expect(bed.timer.starts).toEqual([]);
    dialog()!.onCancel?.();
    expect(await queueing).toBe(false);
  });
});

async function until(check: () => boolean) {
  for (let i = 0; i < 50 && !check(); i++) await flush();
}

describe("processing fetched lists", () => {
  const taskFollow = (seen: Record<string, string | null>, extra: Partial<QueueFollow> = {}): QueueFollow => ({
    connection_id: "1",
    board_id: "b1",
    board_name: "Website",
    column_id: "todo",
    column_name: "To do",
    seen,
    ...extra,
  });

  it("a card created in a followed column joins the end and is marked new", async () => {
    cacheBoard(bed, board(), []);
    cacheQueue(bed, [card("x", "b2")]);
    useUiStore.getState().setQueueFollows([taskFollow({ a: null })]);
    await processFollowedList(board(), [task("a"), task("n")]);
    expect(queued()).toBe("x n");
    expect(useUiStore.getState().myQueueNew).toEqual(["1:b1:n"]);
    expect(Object.keys(follows()[0].seen!)).toEqual(["a", "n"]);
  });

  it("a failed save keeps the follow where it was, so the arrival comes again next time", async () => {
    useUiStore.getState().setQueueFollows([taskFollow({ a: null })]);
    bed.hub.failNext = [new HubError(503, { message: "Down." })];
    await processFollowedList(board(), [task("a"), task("n")]);
    expect(queued()).toBe("");
    expect(follows()[0].seen).toEqual({ a: null });
    await processFollowedList(board(), [task("a"), task("n")]);
    expect(queued()).toBe("n");
  });

  it("with 498 queued and 5 arrivals, 2 join and 3 wait for room", async () => {
    cacheQueue(
      bed,
      Array.from({ length: 498 }, (_, i) => card(`q${i}`, "b2")),
    );
    useUiStore.getState().setQueueFollows([taskFollow({})]);
    await processFollowedList(
      board(),
      ["n1", "n2", "n3", "n4", "n5"].map((id) => task(id)),
    );
    expect(cachedMyQueue()).toHaveLength(500);
    expect(useTeamsStore.getState().myQueueHeld).toEqual({ "1:b1:todo": ["1:b1:n3", "1:b1:n4", "1:b1:n5"] });
  });

  it("runs lists one at a time so two follows' changes both land", async () => {
    useUiStore.getState().setQueueFollows([taskFollow({}), taskFollow({}, { board_id: "b2", board_name: "Other" })]);
    bed.hub.hold = true;
    const one = processFollowedList(board(), [task("a")]);
    const two = processFollowedList(board({ id: "b2", name: "Other" }), [task("z", { board_id: "b2" })]);
    for (let i = 0; i < 4; i++) {
      await flush();
      bed.hub.release();
    }
    await Promise.all([one, two]);
    expect(queued()).toBe("a z");
    expect(follows().map((f) => Object.keys(f.seen!).join())).toEqual(["a", "z"]);
  });

  it("an inbox: the answered conversation leaves, a reply comes back first with a toast and, with no timer, a notification", async () => {
    const f: QueueFollow = { connection_id: "1", board_id: "mb", board_name: "Support", column_id: "inbox", column_name: "Inbox", inbox: true, seen: {} };
    useUiStore.getState().setQueueFollows([f]);
    cacheQueue(bed, [card("x", "b2")]);
    await processFollowedList(inbox(), [convo("m1", 1)]);
    expect(queued()).toBe("x m1"); // new, oldest first: the end
    ours.set("m1", true);
    await processFollowedList(inbox(), [convo("m1", 5)]);
    expect(queued()).toBe("x");
    ours.set("m1", false);
    await processFollowedList(inbox(), [convo("m1", 9)]);
    expect(queued()).toBe("m1 x");
    expect(toasts().map((x) => x.message)).toContain("New in Inbox: “Task m1”, first in your queue.");
    expect(notices).toEqual([["New in Inbox", "“Task m1” is first in your queue. Press Start in Vantle to take it."]]);
    expect(asked).toEqual(["m1", "m1", "m1"]);
  });

  it("asks nothing when no conversation changed", async () => {
    const f: QueueFollow = {
      connection_id: "1",
      board_id: "mb",
      column_id: "inbox",
      column_name: "Inbox",
      inbox: true,
      seen: { m1: convo("m1", 1).updated_at ?? null },
    };
    useUiStore.getState().setQueueFollows([f]);
    cacheQueue(bed, [mbCard("m1")]);
    await processFollowedList(inbox(), [convo("m1", 1)]);
    expect(asked).toEqual([]);
    expect(queued()).toBe("m1");
  });

  it("processes a followed board's list when it arrives in the cache, once per new list", async () => {
    cacheBoard(bed, board(), []);
    useUiStore.getState().setQueueFollows([taskFollow({})]);
    const stop = watchFollowedLists();
    const list = [task("a")];
    bed.qc.setQueryData(["tasks", "1", "b1"], list);
    await flush();
    await followsSettled();
    expect(queued()).toBe("a");
    await saveQueue([]);
    bed.qc.setQueryData(["tasks", "1", "b1"], list);
    await flush();
    expect(queued()).toBe("");
    stop();
  });

  it("orders a followed inbox's cards by time when the order changes", async () => {
    const f: QueueFollow = { connection_id: "1", board_id: "mb", column_id: "inbox", inbox: true, seen: {} };
    useUiStore.getState().setQueueFollows([f]);
    cacheBoard(bed, inbox(), [
      convo("new", 9, { unread: false, updated_at: new Date(T0 - 60_000).toISOString() }),
      convo("old", 1, { unread: false, updated_at: new Date(T0 - 120_000).toISOString() }),
    ]);
    cacheQueue(bed, [mbCard("new"), card("x", "b2"), mbCard("old")]);
    await setInboxOrder(true);
    expect(queued()).toBe("old x new");
    await setInboxOrder(false);
    expect(queued()).toBe("new x old");
    expect(useUiStore.getState().inboxOldestFirst).toBe(false);
  });
});
