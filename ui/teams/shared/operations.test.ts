// Shared queue operations on a fake hub that keeps queues as the stand-in hub does (first waiting,
// 409 when taken), a timer stand-in that records starts, the real cache, stores and toasts.
import { QueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Board, SharedQueue, SharedQueueItem } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { putBackOf, resetSharedMemory, sharedDeps, sharedMemory, type SharedHub } from "./links.ts";
import {
  defaultSharedQueue,
  deleteSharedQueue,
  dismissSharedQueue,
  dropFromSharedQueues,
  followForSharedQueue,
  takeNextShared,
  takeSharedItem,
  workSharedQueueFor,
} from "./operations.ts";
import { resetAll } from "../../core/links/index.ts";

const ME = 1;
const NOW = Date.UTC(2026, 2, 4, 12);
const bo = { id: 2, name: "Bo Brown" };

let ids = 100;
const item = (task: string, extra: Partial<SharedQueueItem> = {}): SharedQueueItem => ({
  id: ids++,
  connection_id: "7",
  board_id: "b",
  board_name: "Inbox",
  task_id: task,
  task_title: `Task ${task}`,
  provider: "native",
  taken_by: null,
  added_at: new Date(NOW - 86_400_000).toISOString(),
  ...extra,
});
const queueOf = (id: number, items: SharedQueueItem[], extra: Partial<SharedQueue> = {}): SharedQueue => ({
  id,
  workspace_id: 3,
  name: id === 9 ? "Support" : `Queue ${id}`,
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 2,
  can_take: true,
  auto: false,
  items,
  ...extra,
});

type Call = [string, ...unknown[]];
function fakeHub(queues: SharedQueue[]) {
  const calls: Call[] = [];
  const find = (id: number) => queues.find((x) => x.id === id)!;
  const failNext: Record<string, unknown[]> = {};
  const fail = (name: string) => {
    const error = failNext[name]?.shift();
    if (error) throw error;
  };
  const hub: SharedHub & { calls: Call[]; failNext: typeof failNext; queues: SharedQueue[] } = {
    calls,
    failNext,
    queues,
    sharedQueues: async () => queues,
    createSharedQueue: async () => {
      throw new Error("unused");
    },
    updateSharedQueue: async (id, patch) => {
      calls.push(["update", id, patch]);
      return find(id);
    },
    checkSharedQueue: async (id) => find(id),
    deleteSharedQueue: async (id) => {
      calls.push(["delete", id]);
      fail("delete");
    },
    addToSharedQueue: async (id, items) => {
      calls.push(["add", id, items.map((i) => i.task_id)]);
      return find(id);
    },
    takeFromSharedQueue: async (id, itemId) => {
      calls.push(["take", id, itemId]);
      fail("take");
      const open = find(id).items.filter((i) => !i.taken_by);
      const pick = itemId === null ? open[0] : open.find((i) => i.id === itemId);
      if (!pick) throw new HubError(409, { message: "conflict" });
      pick.taken_by = { id: ME, name: "Ada" };
      return { ...pick };
    },
    putBackSharedItem: async (id, itemId) => {
      calls.push(["putBack", id, itemId]);
      fail("putBack");
      const q = find(id);
      const it = q.items.find((i) => i.id === itemId)!;
      it.taken_by = null;
      q.items = [it, ...q.items.filter((i) => i !== it)];
      return q;
    },
    removeSharedItem: async (id, itemId) => {
      calls.push(["remove", id, itemId]);
      const q = find(id);
      q.items = q.items.filter((i) => i.id !== itemId);
      return q;
    },
    thread: async () => null,
  };
  return hub;
}

let qc: QueryClient;
let hub: ReturnType<typeof fakeHub>;
let starts: { how: string; card: Record<string, unknown> }[];
let startAnswers: boolean[];
let running: { task_id: string; board_id: string; connection_id: string; task_title: string; mode: string; rhythm: unknown } | null;
let sprintDone: unknown[];

function setup(queues: SharedQueue[]) {
  hub = fakeHub(queues);
  qc.setQueryData(queryKeys.sharedQueues(3), queues);
}

beforeEach(() => {
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  starts = [];
  startAnswers = [];
  running = null;
  sprintDone = [];
  const starter = (how: string) => async (card: Record<string, unknown>) => {
    starts.push({ how, card });
    const ok = startAnswers.length > 0 ? startAnswers.shift()! : true;
    if (ok)
      running = {
        task_id: String(card.task_id),
        board_id: String(card.board_id),
        connection_id: String(card.connection_id),
        task_title: String(card.task_title),
        mode: "open",
        rhythm: null,
      };
    return ok;
  };
  sharedDeps.set({
    hub: () => hub,
    qc,
    now: () => NOW,
    userId: () => ME,
    running: () => running as never,
    startCard: starter("card"),
    startTimer: starter("start"),
    stopAndStart: starter("stopAndStart"),
    markSprintCardDone: (task) => void sprintDone.push(task),
  });
  resetSharedMemory();
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
});
afterEach(() => resetAll());

const toasts = () => useToastStore.getState().toasts.map((x) => [x.kind, x.message]);
const work = () => useUiStore.getState().sharedWork;
const confirm = () => useToastStore.getState().confirm;

describe("taking", () => {
  it("takes the hub's first, starts it and makes it the work item", async () => {
    const q = queueOf(9, [item("a"), item("b")]);
    setup([q]);
    expect(await takeSharedItem(q)).toBe(true);
    expect(hub.calls).toEqual([["take", 9, null]]);
    expect(starts.map((s) => s.card.task_id)).toEqual(["a"]);
    expect(work()).toMatchObject({
      workspace_id: 3,
      queue_id: 9,
      queue_name: "Support",
      item: { id: q.items[0]!.id, task_id: "a", task_title: "Task a" },
      opened: false,
    });
    expect(sharedMemory.taking).toBe(false);
  });

  it("retries once without an item when the preferred one was just taken by a teammate", async () => {
    const [a, b, c] = [item("a"), item("b"), item("c")];
    const q = queueOf(9, [a, b, c]);
    setup([q]);
    sharedMemory.putBack.set(9, new Set([a.id]));
    b.taken_by = bo; // gone at the hub, still waiting in the cached copy
    const cached = queueOf(9, [a, { ...b, taken_by: null }, c]);
    expect(await takeSharedItem(cached)).toBe(true);
    expect(hub.calls).toEqual([
      ["take", 9, b.id],
      ["take", 9, null],
    ]);
    expect(work()?.item?.task_id).toBe("a");
    expect(putBackOf(9).has(a.id)).toBe(false);
  });

  it.each([
    ["an asked item gone", { itemId: "b" }, "That one is no longer waiting."],
    ["nothing left", {}, "Nothing is left in Support."],
  ])("on a 409 with %s it says so and starts nothing", async (_what, opts, message) => {
    const b = item("b", { taken_by: bo });
    setup([queueOf(9, [b])]);
    const cached = queueOf(9, [{ ...b, taken_by: null }]);
    expect(await takeSharedItem(cached, "itemId" in opts ? { itemId: b.id } : {})).toBe(false);
    expect(toasts()).toEqual([["info", message]]);
    expect(starts).toEqual([]);
  });

  it("puts an item back at once when the user has no connection to its provider", async () => {
    const q = queueOf(9, [item("a", { connection_id: null, provider: "missive", task_title: "Refund for Jo" })]);
    setup([q]);
    expect(await takeSharedItem(q)).toBe(false);
    expect(hub.calls.map((c) => c[0])).toEqual(["take", "putBack"]);
    expect(toasts()).toEqual([["error", "Connect Missive in Settings to work on “Refund for Jo”. It is back in Support."]]);
    expect(work()).toBeNull();
  });

  it("puts the item back when its start fails", async () => {
    const q = queueOf(9, [item("a")]);
    setup([q]);
    startAnswers = [false];
    expect(await takeSharedItem(q)).toBe(false);
    expect(hub.calls.map((c) => c[0])).toEqual(["take", "putBack"]);
    expect(q.items[0]!.taken_by).toBeNull();
    expect(work()).toBeNull();
  });

  it("moving on with put-back returns the old item first in line and passes over it next time", async () => {
    const [a, b, c] = [item("a", { provider: "missive" }), item("b"), item("c")];
    const q = queueOf(9, [a, b, c]);
    setup([q]);
    await takeSharedItem(q);
    expect(await takeSharedItem(q, { putBack: true })).toBe(true);
    expect(work()?.item?.task_id).toBe("b");
    expect(q.items.map((i) => [i.task_id, i.taken_by?.id ?? null])).toEqual([
      ["a", null],
      ["b", ME],
      ["c", null],
    ]);
    expect([...putBackOf(9)]).toEqual([a.id]);
    await takeSharedItem(q, { putBack: true });
    expect(hub.calls.filter((x) => x[0] === "take").at(-1)).toEqual(["take", 9, c.id]);
  });
});

describe("Take next", () => {
  it("says nothing is left when nothing waits", async () => {
    const q = queueOf(9, [item("a", { taken_by: bo })]);
    setup([q]);
    expect(await takeNextShared(q)).toBe(false);
    expect(toasts()).toEqual([["info", "Nothing is left in Support."]]);
  });

  it("goes back to an item still mine before taking another", async () => {
    const q = queueOf(9, [item("a", { taken_by: { id: ME, name: "Ada" } }), item("b")]);
    setup([q]);
    expect(await takeNextShared(q)).toBe(true);
    expect(hub.calls).toEqual([]);
    expect(starts.map((s) => s.card.task_id)).toEqual(["a"]);
    expect(work()).toMatchObject({ queue_id: 9, item: { task_id: "a" } });
  });

  it("asks while something runs, offering to put back a conversation never opened", async () => {
    const a = item("a", { provider: "missive", task_title: "Refund" });
    const q = queueOf(9, [a, item("b")]);
    setup([q]);
    await takeSharedItem(q);
    const pending = takeNextShared(q);
    await vi.waitFor(() => expect(confirm()).not.toBeNull());
    expect(confirm()).toMatchObject({
      title: "Move on to the next in Support?",
      confirmLabel: "Next, and put this one back",
      other: { label: "Next, and keep this one" },
    });
    expect(confirm()!.body).toBe(
      "“Refund” is stopped and filed, and a new timer starts on “Task b”. “Refund” was never opened, so it goes back to the front of Support for someone else while you work on down; if nobody takes it, it comes round to you at the end. Or keep it, and it stays yours.",
    );
    await confirm()!.onConfirm();
    expect(await pending).toBe(true);
    expect(q.items.find((i) => i.id === a.id)!.taken_by).toBeNull();
  });
});

describe("the queue being worked", () => {
  it("does not choose a queue dismissed with 2 waiting until a third waits", () => {
    const first = queueOf(9, [item("a"), item("b")]);
    const second = queueOf(10, []);
    setup([first, second]);
    expect(defaultSharedQueue([first, second], ME, NOW)?.id).toBe(9);
    dismissSharedQueue(first);
    expect(work()).toBeNull();
    expect(defaultSharedQueue([first, second], ME, NOW)?.id).toBe(10);
    first.items.push(item("c"));
    expect(defaultSharedQueue([first, second], ME, NOW)?.id).toBe(9);
  });
});

describe("completing a task", () => {
  it("clears the work item, takes it off its queue, drops its copies and marks the sprint card", async () => {
    const a = item("t");
    const elsewhere = item("t");
    const theirs = item("t", { taken_by: bo });
    const q = queueOf(9, [a, item("b")]);
    const other = queueOf(10, [elsewhere, theirs]);
    setup([q, other]);
    await takeSharedItem(q);
    expect(await dropFromSharedQueues({ connection_id: "7", board_id: "b", task_id: "t" }, "native")).toBe(true);
    expect(work()).toMatchObject({ queue_id: 9, item: null });
    expect(hub.calls.filter((c) => c[0] === "remove")).toEqual([
      ["remove", 9, a.id],
      ["remove", 10, elsewhere.id],
    ]);
    expect(sprintDone).toEqual([{ connection_id: "7", board_id: "b", task_id: "t" }]);
    expect(await dropFromSharedQueues({ board_id: "b", task_id: "zzz" })).toBe(false);
  });
});

describe("removing a queue", () => {
  it("puts it back in the cache with a toast when the hub refuses", async () => {
    const q = queueOf(9, [item("a")]);
    setup([q]);
    useUiStore.setState({ sharedWork: { workspace_id: 3, queue_id: 9, queue_name: "Support", item: null } });
    hub.failNext.delete = [new HubError(403, { message: "Only whoever may add boards to this space, or made the queue, can change it." })];
    expect(await deleteSharedQueue(q)).toBe(false);
    expect(qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(3))?.map((x) => x.id)).toEqual([9]);
    expect(toasts()).toEqual([["error", "Only whoever may add boards to this space, or made the queue, can change it."]]);
    expect(work()?.queue_id).toBe(9);
    expect(await deleteSharedQueue(q)).toBe(true);
    expect(qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(3))).toEqual([]);
    expect(work()).toBeNull();
  });
});

describe("working a queue for a while", () => {
  it("starts a block on the next item through the stretch input, asking first when something runs", async () => {
    const q = queueOf(9, [item("a"), item("b")]);
    setup([q]);
    const input = (it: SharedQueueItem) => ({
      connection_id: it.connection_id!,
      board_id: it.board_id,
      task_id: it.task_id,
      task_title: it.task_title,
      mode: "pomodoro" as const,
      work_minutes: 45,
    });
    expect(await workSharedQueueFor(q, 45, input)).toBe(true);
    expect(starts).toEqual([{ how: "start", card: expect.objectContaining({ task_id: "a", work_minutes: 45 }) }]);
    const pending = workSharedQueueFor(q, 45, input);
    await vi.waitFor(() => expect(confirm()).not.toBeNull());
    expect(confirm()).toMatchObject({ title: "Work Support for 45 min?", confirmLabel: "Stop and start" });
    expect(confirm()!.body).toBe(
      "“Task a” is stopped and filed in the Ledger, and a block of 45 minutes starts on “Task b”. Next in queue then moves on inside that block. “Task a” stays yours.",
    );
    confirm()!.onCancel?.();
    expect(await pending).toBe(false);
  });
});

describe("following a column from the panel", () => {
  const column = { id: "todo", name: "Inbox" };
  const boardOf = (creatable: boolean) =>
    ({ id: "b", connection_id: "7", name: "Support mail", provider: creatable ? "native" : "missive", creatable }) as unknown as Board;
  const newItem = (task: string) => ({ connection_id: "7", board_id: "b", board_name: "Support mail", task_id: task, task_title: `Task ${task}` });
  let checked: string[][];
  let replies: (string[] | null)[];
  beforeEach(() => {
    checked = [];
    replies = [];
    sharedDeps.set({
      checkReplies: async (_board, ids) => {
        checked.push([...ids]);
        return replies.length > 0 ? replies.shift()! : [];
      },
    });
  });
  const follow = { connection_id: "7", board_id: "b", board_name: "Support mail", column_ids: ["todo"], column_name: "Inbox" };

  it.each([
    ["a task board adds the others as they are", true, null, ["x", "y"], [], ["success", "Support follows Inbox, and 2 added to the end."]],
    ["an inbox adds only those waiting on a reply", false, ["y"], ["y"], [["x", "y"]], ["success", "Support follows Inbox, and 1 added to the end."]],
    ["an inbox where none waits adds nothing", false, [], null, [["x", "y"]], ["info", "Support follows Inbox. Nothing else there needed adding."]],
    ["a cancelled lining-up adds nothing and says nothing more", false, null, null, [["x", "y"]], null],
  ] as const)("%s", async (_what, creatable, reply, added, expectChecked, toast) => {
    const q = queueOf(9, [item("a", { board_id: "b" })]);
    setup([q]);
    replies.push(reply === null ? null : [...reply]);
    expect(await followForSharedQueue(q, boardOf(creatable), column, [newItem("x"), newItem("a"), newItem("y")])).toBe(true);
    expect(hub.calls[0]).toEqual(["update", 9, { follow: { ...follow, inbox: !creatable } }]);
    expect(hub.calls.slice(1)).toEqual(added ? [["add", 9, added]] : []);
    expect(checked).toEqual(expectChecked);
    expect(toasts()).toEqual(toast ? [toast] : []);
  });

  it("follows at once when nothing else is there, and refuses a second lining-up while one runs", async () => {
    const q = queueOf(9, [item("a", { board_id: "b" })]);
    setup([q]);
    expect(await followForSharedQueue(q, boardOf(false), column, [newItem("a")])).toBe(true);
    expect(toasts()).toEqual([["info", "Support follows Inbox on Support mail."]]);
    resetToasts();
    keepToastsUntilDismissed();
    useTeamsStore.getState().setLiningUp({ board_name: "Other", total: 3, checked: 1, waiting: 0, hidden: true, adding: true });
    expect(await followForSharedQueue(q, boardOf(false), column, [newItem("x")])).toBe(true);
    expect(toasts()).toEqual([["info", "A queue is already being lined up."]]);
    expect(checked).toEqual([]);
    expect(hub.calls.filter((c) => c[0] === "add")).toEqual([]);
  });

  it("stops when the follow is refused", async () => {
    const q = queueOf(9, [item("a", { board_id: "b" })]);
    setup([q]);
    hub.updateSharedQueue = async () => {
      throw new HubError(403, { message: "Only whoever may add boards to this space, or made the queue, can change it." });
    };
    expect(await followForSharedQueue(q, boardOf(false), column, [newItem("x")])).toBe(false);
    expect(checked).toEqual([]);
    expect(toasts()).toEqual([["error", "Only whoever may add boards to this space, or made the queue, can change it."]]);
  });
});
