// @vitest-environment jsdom
// The bar's Start/Pause key and dial in the main window: every event answered first, then the
// timer, queue and sprint operations it comes to, with fake timers and a recording host.
import { act, renderHook } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeRuntime, type FakeRuntime } from "../core/bridge/test/fakeRuntime.ts";
import type { Session, SharedQueue } from "../core/hub/records.ts";
import { session, T0 } from "../sessions/test/recordingHub.ts";

type Modules = {
  input: typeof import("./input.ts");
  deps: typeof import("./deps.ts");
  links: typeof import("./links.ts");
  ui: typeof import("../core/stores/uiStore.ts");
  queue: typeof import("../teams/queue/index.ts");
  keys: typeof import("../core/cache/queryKeys.ts");
};

let host: FakeRuntime;
let m: Modules;
let qc: QueryClient;
let running: Session | null;
let calls: Array<[string, ...unknown[]]>;

const item = (task: string) => ({ connection_id: "1", board_id: "b1", board_name: "Client work", task_id: task, task_title: `Task ${task}` });
const paused = (reason: string | null = null) =>
  session({
    events: [
      { type: "start", at: T0 },
      { type: "pause", at: T0 + 60_000, reason },
    ],
  });
const settings = { enabled: true, address: "http://10.0.4.20", token: "", layout: "stacked", back: false, pause: null };

beforeEach(async () => {
  vi.useFakeTimers({ now: T0 + 120_000 });
  host = fakeRuntime();
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  m = {
    input: await import("./input.ts"),
    deps: await import("./deps.ts"),
    links: await import("./links.ts"),
    ui: await import("../core/stores/uiStore.ts"),
    queue: await import("../teams/queue/index.ts"),
    keys: await import("../core/cache/queryKeys.ts"),
  };
  qc = new QueryClient();
  calls = [];
  running = session();
  const rec =
    (name: string, answer: unknown = undefined) =>
    async (...args: unknown[]): Promise<never> => (calls.push([name, ...args]), answer as never);
  m.deps.barDeps.set({
    qc,
    cachedActiveSession: () => running,
    toggleTimer: rec("toggleTimer"),
    stopTimer: rec("stopTimer"),
    sendSessionEvent: rec("sendSessionEvent"),
    switchSessionTask: rec("switchSessionTask"),
    saveQueue: rec("saveQueue", true),
    startQueueHead: rec("startQueueHead"),
    completeActiveTask: rec("completeActiveTask"),
    runSessions: async () => [],
    boards: async () => [],
  });
  m.queue.queueDeps.set({ qc });
  qc.setQueryData(m.keys.queryKeys.allBoards, [{ id: "b1", connection_id: "1", name: "Client work" }]);
  host.answer("busy_bar_request", () => ({ status: 200, body: "" }));
});

afterEach(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  vi.useRealTimers();
});

const answers = () =>
  host
    .sent()
    .filter(([c]) => c === "busy_bar_handled")
    .map(([, a]) => a);
const drawings = () =>
  host
    .sent()
    .filter(([c]) => c === "busy_bar_request")
    .map(([, a]) => (a as { body: { elements: Array<{ id: string; text?: string }> } }).body.elements);
const titleOf = (elements: Array<{ id: string; text?: string }> | undefined) => elements?.find((e) => e.id === "title")?.text;
const labelOf = (elements: Array<{ id: string; text?: string }> | undefined) => elements?.find((e) => e.id === "label")?.text;
const ops = () => calls.map(([name]) => name);

let seq = 0;
async function send(payload: Record<string, unknown>) {
  await act(async () => host.deliver("busy-bar-input", { seq: ++seq, ...payload }));
  await act(() => vi.advanceTimersByTimeAsync(0));
}
const key = (k: number, down: boolean) => send({ kind: "key", key: k, down, step: null });
const press = async (k: number) => (await key(k, true), await key(k, false));
const turn = (step: number) => send({ kind: "dial", key: null, down: null, step });
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function mount(over: Partial<typeof settings> = {}) {
  return renderHook((s: typeof settings) => m.input.useBusyBarInput(s as never), { initialProps: { ...settings, ...over } });
}

function inMyQueue(...tasks: string[]) {
  m.ui.useUiStore.setState({ queueTask: { connection_id: 1, board_id: "b1", task_id: "t1" } });
  qc.setQueryData(m.queue.myQueueKey, tasks.map(item));
}

describe("answers", () => {
  it.each([
    ["handed back", { pause: { held: true } }, () => session(), "ignored: the bar is handed back"],
    ["no session", {}, () => null, "ignored: no timer on this computer"],
    ["a running session", {}, () => session(), "handled"],
  ])("%s", async (_what, over, make, outcome) => {
    running = make();
    mount(over as never);
    await press(2);
    expect(answers()).toEqual([
      { seq: seq - 1, outcome },
      { seq, outcome },
    ]);
    expect(ops()).toEqual(outcome === "handled" ? ["toggleTimer"] : []);
  });

  it.each([
    ["no seq", { kind: "key", key: 2, down: true }, false],
    ["a text seq", { kind: "key", key: 2, down: true, seq: "4" }, false],
    ["a negative seq", { kind: "key", key: 2, down: true, seq: -1 }, false],
    ["no kind", { seq: 9 }, true],
    ["another key", { kind: "key", key: 5, down: true, seq: 9 }, true],
    ["a dial of step 0", { kind: "dial", step: 0, seq: 9 }, true],
    ["a dial of text", { kind: "dial", step: "up", seq: 9 }, true],
  ])("a payload with %s is answered only with a seq, and does nothing more", async (_what, payload, answered) => {
    mount();
    await act(async () => host.deliver("busy-bar-input", payload));
    await wait(5_000);
    expect(answers()).toHaveLength(answered ? 1 : 0);
    expect(ops()).toEqual([]);
  });

  it.each([null, 3, "text", [], { kind: "key", key: 2, down: true, seq: 2 ** 60 }])("%j never throws", async (payload) => {
    mount();
    expect(() => host.deliver("busy-bar-input", payload)).not.toThrow();
  });
});

describe("Start/Pause", () => {
  it.each([
    ["focus pauses", () => session(), ["toggleTimer"]],
    ["paused resumes", () => paused(), ["toggleTimer"]],
    ["at the bell starts the break", () => session({ started_at: T0 - 30 * 60_000, events: [{ type: "start", at: T0 - 30 * 60_000 }] }), ["sendSessionEvent"]],
  ])("pressed and released in %s", async (_what, make, expected) => {
    running = make();
    mount();
    await key(2, true);
    await wait(1_000);
    await key(2, false);
    expect(ops()).toEqual(expected);
    if (expected[0] === "sendSessionEvent") expect(calls[0]).toEqual(["sendSessionEvent", "break"]);
  });

  it("held 1.5 s stops the timer, and its release then does nothing", async () => {
    mount();
    await key(2, true);
    await wait(1_500);
    expect(ops()).toEqual(["stopTimer"]);
    await key(2, false);
    expect(ops()).toEqual(["stopTimer"]);
  });
});

describe("the dial's press", () => {
  it("at the bell goes on into overtime, and its release does nothing", async () => {
    running = session({ events: [{ type: "start", at: T0 - 30 * 60_000 }], started_at: T0 - 30 * 60_000 });
    inMyQueue("t2");
    mount();
    await press(0);
    expect(calls).toEqual([["sendSessionEvent", "overtime"]]);
  });

  it.each([
    ["a shared queue takes its next item", true, ["t2"], ["takeSharedItem"]],
    ["the user's queue starts its head", false, ["t2"], ["startQueueHead"]],
    ["an empty queue does nothing", false, [], []],
  ])("in focus with nothing chosen: %s", async (_what, shared, queue, expected) => {
    const q = { id: 7, items: [] } as unknown as SharedQueue;
    if (shared) m.links.barLinks.set({ activeSharedQueue: () => q, takeSharedItem: async () => void calls.push(["takeSharedItem"]) });
    inMyQueue(...queue);
    mount();
    await press(0);
    expect(ops()).toEqual(expected);
  });

  it("held 1.5 s offers to finish; a press within 5 s completes the task and starts the next", async () => {
    inMyQueue("t2");
    mount();
    await key(0, true);
    await wait(1_500);
    expect(titleOf(drawings().at(-1))).toBe("Done? Press to finish: Write the report");
    await key(0, false);
    expect(ops()).toEqual([]);
    await press(0);
    await wait(0);
    expect(calls).toEqual([
      ["completeActiveTask", { id: "b1", connection_id: "1", name: "Client work" }],
      ["startQueueHead", { requeue: false }],
    ]);
  });

  it("the finish prompt closes after 5 s and the normal title returns", async () => {
    inMyQueue("t2");
    mount();
    await key(0, true);
    await wait(1_500);
    await key(0, false);
    await wait(5_000);
    expect(titleOf(drawings().at(-1))).toBe("Write the report");
    await press(0);
    expect(ops()).toEqual(["startQueueHead"]);
  });

  it("holding without a queue being worked offers nothing", async () => {
    mount();
    await key(0, true);
    await wait(1_500);
    await key(0, false);
    expect(drawings()).toEqual([]);
    expect(ops()).toEqual([]);
  });
});

describe("turning the dial", () => {
  it("two steps forward in focus shows the second next task; a press goes to it", async () => {
    inMyQueue("t2", "t3", "t4");
    mount();
    await turn(1);
    await turn(1);
    expect(titleOf(drawings().at(-1))).toBe("Next: Task t3");
    await press(0);
    await wait(0);
    expect(calls).toEqual([["saveQueue", [item("t3"), item("t2"), item("t4")]], ["startQueueHead"]]);
    expect(m.input.barTrail()).toEqual({ keys: ["b1:t1", "b1:t2", "b1:t3", "b1:t4"], at: "b1:t3" });
  });

  it("without a press the normal title returns after 5 s", async () => {
    inMyQueue("t2");
    mount();
    await turn(1);
    await wait(5_000);
    expect(titleOf(drawings().at(-1))).toBe("Write the report");
    await press(0);
    expect(ops()).toEqual(["startQueueHead"]);
  });

  it("back goes through the run's parked tasks, newest first", async () => {
    running = session({ run_id: 7 });
    m.deps.barDeps.set({
      runSessions: async () => [
        session({ id: 1, task_id: "old", task_title: "Old", status: "parked", started_at: T0 - 2_000 }),
        session({ id: 2, task_id: "new", task_title: "New", status: "parked", started_at: T0 - 1_000 }),
        session({ id: 3, task_id: "t1", status: "parked", started_at: T0 - 500 }),
      ],
    });
    mount();
    await turn(-1);
    expect(titleOf(drawings().at(-1))).toBe("Back: New");
    await turn(-5);
    expect(titleOf(drawings().at(-1))).toBe("Back: Old");
    await press(0);
    expect(calls).toEqual([["switchSessionTask", { connection_id: 1, board_id: "b1", board_name: "Client work", task_id: "old", task_title: "Old" }]]);
  });

  it.each([
    ["one turn forward from no reason", null, [1], "Call", "Call"],
    ["one turn back from no reason", null, [-1], "Coffee", "Coffee"],
    ["forward past the last reason", "Coffee", [1], "No reason", null],
    ["two turns from a reason", "Slack", [1, 1], "Coffee", "Coffee"],
  ])("while paused, %s", async (_what, reason, steps, shown, sent) => {
    running = paused(reason);
    mount();
    for (const step of steps) await turn(step);
    expect(labelOf(drawings().at(-1))).toBe(shown);
    await wait(1_499);
    expect(ops()).toEqual([]);
    await wait(1);
    expect(calls).toEqual([["sendSessionEvent", "label", sent]]);
  });

  it("a turn while the finish prompt shows closes it without finishing", async () => {
    inMyQueue("t2");
    mount();
    await key(0, true);
    await wait(1_500);
    await key(0, false);
    await turn(1);
    expect(titleOf(drawings().at(-1))).toBe("Write the report");
    await press(0);
    expect(ops()).toEqual(["startQueueHead"]);
  });
});

describe("listening", () => {
  it("listens over the local network while on, and stops when switched off", async () => {
    const hook = mount();
    await wait(0);
    const listens = () =>
      host
        .sent()
        .filter(([c]) => c === "busy_bar_listen")
        .map(([, a]) => a);
    expect(listens()).toEqual([{ address: "http://10.0.4.20" }]);
    hook.rerender({ ...settings, enabled: false });
    expect(listens()).toEqual([{ address: "http://10.0.4.20" }, { address: null }]);
    expect(host.listeners("busy-bar-input")).toBe(0);
  });

  it("does not listen through the cloud", async () => {
    mount({ address: "https://api.busy.app" });
    await wait(0);
    expect(host.sent().filter(([c]) => c === "busy_bar_listen")).toEqual([]);
  });
});
