// Sprints on fakes: a sprint hub that keeps what it is sent (and fails or holds on demand), the
// queue's own test hub and the real queue save, a timer stand-in, the real cache, stores and toasts.
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Session, SharedQueue, Sprint, Workspace } from "../../core/hub/records.ts";
import { HubError } from "../../core/hub/errors.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed } from "../../core/toast/store.ts";
import { cachedMyQueue, saveQueue } from "../queue/index.ts";
import { board, cacheBoard, cacheQueue, card, dialog, flush, queueBed, sessionOn, T0, task, toasts } from "../queue/test/bed.ts";
import { sprintDeps } from "./links.ts";
import {
  advanceSprint,
  endSprint,
  markSprintCardDone,
  sendSprintCardBack,
  startSprint,
  startSprintCard,
  startSprintFromBoard,
  watchDoneCards,
  type NewSprintCard,
} from "./operations.ts";
import { sprintRecord, type SprintCard } from "./rules.ts";
import {
  applyHubSprint,
  emptySprintForAccount,
  fetchSprint,
  installSprintSync,
  resetSprintStore,
  sprintWritesSettled,
  stopSprintSync,
  useSprintStore,
} from "./store.ts";
import { resetAll } from "../../core/links/index.ts";

const bed = queueBed();
keepToastsUntilDismissed();

interface FakeSprintHub {
  stored: Sprint | null;
  writes: (Sprint | null)[];
  failNext: number;
  hold: boolean;
  release: () => void;
  sessionsList: Session[];
  sessionsFail: boolean;
  takes: [number, number | null, boolean][];
  putBacks: [number, number][];
  takeFails: Set<number>;
  sprint: () => Promise<Sprint | null>;
  setSprint: (s: Sprint | null) => Promise<Sprint | null>;
  sessions: (q: unknown) => Promise<Session[]>;
  takeFromSharedQueue: (q: number, i: number | null, o?: { sprint?: boolean }) => Promise<never>;
  putBackSharedItem: (q: number, i: number) => Promise<never>;
}

function fakeSprintHub(): FakeSprintHub {
  const waiting: (() => void)[] = [];
  const hub: FakeSprintHub = {
    stored: null,
    writes: [],
    failNext: 0,
    hold: false,
    release: () => waiting.splice(0).forEach((go) => go()),
    sessionsList: [],
    sessionsFail: false,
    takes: [],
    putBacks: [],
    takeFails: new Set(),
    sprint: async () => (hub.stored ? JSON.parse(JSON.stringify(hub.stored)) : null),
    setSprint: async (s) => {
      hub.writes.push(s);
      if (hub.hold) await new Promise<void>((go) => waiting.push(go));
      if (hub.failNext > 0) {
        hub.failNext--;
        throw new HubError(503, { message: "Down." });
      }
      hub.stored = s;
      return s;
    },
    sessions: async () => {
      if (hub.sessionsFail) throw new HubError(500, { message: "No." });
      return hub.sessionsList;
    },
    takeFromSharedQueue: async (q, i, o) => {
      hub.takes.push([q, i, !!o?.sprint]);
      if (hub.takeFails.has(i ?? -1)) throw new HubError(409, { message: "Taken." });
      return {} as never;
    },
    putBackSharedItem: async (q, i) => {
      hub.putBacks.push([q, i]);
      return {} as never;
    },
  };
  return hub;
}

let hub: FakeSprintHub;
let stopped: { stay?: boolean; quiet?: boolean }[];
let pickedMode: boolean;
let storage: Map<string, string>;

beforeEach(() => {
  hub = fakeSprintHub();
  stopped = [];
  pickedMode = false;
  storage = new Map();
  resetSprintStore();
  const timer = bed.timer;
  const starter = (how: "start" | "stopAndStart" | "switch") => async (input: Record<string, unknown>) => {
    timer.starts.push({ how, input: input as never });
    const ok = timer.answers.length > 0 ? timer.answers.shift()! : true;
    if (ok) timer.running = sessionOn(input as never, how === "switch" && timer.running ? { mode: timer.running.mode, rhythm: timer.running.rhythm } : {});
    return ok;
  };
  sprintDeps.set({
    hub: () => hub as never,
    qc: bed.qc,
    now: () => T0,
    running: () => timer.running,
    startTimer: starter("start"),
    stopAndStart: starter("stopAndStart"),
    switchTask: starter("switch"),
    hasStartMode: () => pickedMode,
    startWithPickedMode: (c) => starter("start")({ ...c, picked: true }),
    stopTimer: async (options) => {
      stopped.push(options);
      timer.running = null;
    },
    isDoneOnBoard: () => false,
    accountKey: () => "https://hub#7",
    storage: () =>
      ({
        getItem: (k: string) => storage.get(k) ?? null,
        removeItem: (k: string) => void storage.delete(k),
      }) as unknown as Storage,
  });
  installSprintSync();
});

afterEach(() => {
  stopSprintSync();
  resetAll();
});

const sc = (id: string, allotted: number | null = null, boardId = "b1"): NewSprintCard => ({ ...card(id, boardId), allotted_minutes: allotted });
const states = () =>
  useSprintStore
    .getState()
    .cards.map((c) => `${c.task_id}${c.state[0]}`)
    .join(" ");
const started = () => bed.timer.starts.map((s) => `${s.how}:${s.input.task_id}`);
const receipt = () => useSprintStore.getState().receipt;

describe("starting a sprint", () => {
  it("borrows the queue's cards, starts the first with its allotment and says so", async () => {
    cacheQueue(bed, [card("x"), card("a"), card("y"), card("b")]);
    expect(await startSprint([sc("a", 20), sc("b")], 45)).toBe(true);
    expect(states()).toBe("ao bw");
    expect(cachedMyQueue().map((c) => c.task_id)).toEqual(["x", "y"]);
    expect(useSprintStore.getState().held.queue.map((h) => [h.item.task_id, h.index])).toEqual([
      ["a", 1],
      ["b", 3],
    ]);
    expect(bed.timer.starts[0]).toMatchObject({ how: "start", input: { task_id: "a", mode: "allotted", work_minutes: 20 } });
    expect(toasts()).toContainEqual({ kind: "success", message: "Sprint: 2 cards in 45 min, starting with “Task a”.", action: undefined });
  });

  it("undoes everything when the first card fails to start", async () => {
    cacheQueue(bed, [card("x"), card("a")]);
    bed.timer.answers = [false];
    expect(await startSprint([sc("a"), sc("b")], null)).toBe(false);
    expect(useSprintStore.getState().cards).toEqual([]);
    expect(cachedMyQueue().map((c) => c.task_id)).toEqual(["x", "a"]);
    await sprintWritesSettled();
    expect(hub.stored).toBeNull();
  });

  it("refuses a second sprint while one runs, but ends a finished one first", async () => {
    await startSprint([sc("a")], null);
    expect(await startSprint([sc("b")], null)).toBe(false);
    expect(toasts().map((x) => x.message)).toContain("A sprint is already running. End it first to start another.");
    useSprintStore.getState().set({ cards: [{ ...sc("a"), state: "done" }] });
    expect(await startSprint([sc("b")], null)).toBe(true);
    // the finished sprint ended first: its timer stopped, its receipt made way for the new sprint
    expect(stopped).toEqual([{ stay: true, quiet: true }]);
    expect(receipt()).toBeNull();
    expect(states()).toBe("bo");
  });

  it.each([
    { name: "a picked start mode wins over the allotment", picked: true, running: null, want: "start", input: { picked: true } },
    { name: "a running rhythm switches in its block", picked: false, running: { mode: "pomodoro", rhythm: {} }, want: "switch", input: {} },
    {
      name: "another session stops and the card starts allotted",
      picked: false,
      running: { mode: "open" },
      want: "stopAndStart",
      input: { mode: "allotted", work_minutes: 15 },
    },
  ])("starts the card: $name", async ({ picked, running, want, input }) => {
    pickedMode = picked;
    if (running) bed.timer.running = sessionOn({ task_id: "zz" }, running as Partial<Session>);
    await startSprint([sc("a", 15)], null);
    expect(bed.timer.starts[0].how).toBe(want);
    expect(bed.timer.starts[0].input).toMatchObject(input);
    if (want === "switch") expect(bed.timer.starts[0].input.mode).toBeUndefined();
  });

  it("starts the card private when new timers start private in a team space", async () => {
    queryClient.setQueryData(queryKeys.workspaces, [{ id: 3, name: "Crew" } as Workspace]);
    useUiStore.setState({ spaceId: 3, startPrivate: true });
    await startSprint([sc("a", 15)], null);
    expect(bed.timer.starts[0].input).toMatchObject({ task_id: "a", mode: "allotted", work_minutes: 15, private: true });
    queryClient.removeQueries({ queryKey: queryKeys.workspaces });
  });

  it("takes matching shared items for the sprint once asked, skipping a failed take", async () => {
    const queue = (id: number, name: string, items: [number, string, boolean][]): SharedQueue =>
      ({
        id,
        workspace_id: 3,
        name,
        can_take: true,
        items: items.map(([iid, tid, taken]) => ({ id: iid, board_id: "b1", task_id: tid, taken_by: taken ? { id: 9, name: "Bo" } : null })),
      }) as unknown as SharedQueue;
    bed.qc.setQueryData(
      ["sharedQueues", 3],
      [
        queue(1, "Support", [
          [11, "a", false],
          [12, "c", true],
        ]),
        queue(2, "Web", [[21, "b", false]]),
      ],
    );
    hub.takeFails.add(21);
    const starting = startSprint([sc("a"), sc("b"), sc("c")], null);
    await flush();
    expect(dialog()?.title).toBe("Take them for the sprint?");
    expect(dialog()?.body).toBe(
      "2 of these are in Support and Web: they will be yours until the sprint ends, and the team sees them glow gold. Any you don't finish go back, first in line.",
    );
    void dialog()!.onConfirm();
    expect(await starting).toBe(true);
    expect(hub.takes).toEqual([
      [1, 11, true],
      [2, 21, true],
    ]);
    expect(useSprintStore.getState().held.shared.map((s) => s.item_id)).toEqual([11]);
  });

  it("starts nothing when the take question is cancelled", async () => {
    bed.qc.setQueryData(
      ["sharedQueues", 3],
      [{ id: 1, workspace_id: 3, name: "Support", can_take: true, items: [{ id: 11, board_id: "b1", task_id: "a", taken_by: null }] }],
    );
    const starting = startSprint([sc("a")], null);
    await flush();
    dialog()!.onCancel!();
    expect(await starting).toBe(false);
    expect(bed.timer.starts).toEqual([]);
  });

  it("makes cards of a board's picked tasks in the order picked, leaving out unknown and unsaved ones", async () => {
    cacheBoard(bed, board(), [task("a", { allotted_minutes: 30 }), task("b"), task("tmp-1")]);
    await startSprintFromBoard(board(), ["b", "zz", "tmp-1", "a"]);
    expect(useSprintStore.getState().cards.map((c) => [c.task_id, c.allotted_minutes, c.board_name])).toEqual([
      ["b", null, "Website"],
      ["a", 30, "Website"],
    ]);
  });

  it("takes a picked heading's open subtasks in its place, each once", async () => {
    const headings = board({ parents_as_headings: true });
    cacheBoard(bed, headings, [
      task("p"),
      task("s1", { parent_id: "p" }),
      task("s2", { parent_id: "p", column_id: "done" }),
      task("s3", { parent_id: "p" }),
      task("x"),
    ]);
    await startSprintFromBoard(headings, ["x", "p", "s3"]);
    expect(useSprintStore.getState().cards.map((c) => c.task_id)).toEqual(["x", "s1", "s3"]);
  });
});

describe("moving through a sprint", () => {
  it("skips the card on and starts the next; skipping the last ends with a receipt listing it skipped", async () => {
    await startSprint([sc("a"), sc("b")], null);
    expect(await advanceSprint(true)).toBe(true);
    expect(states()).toBe("as bo");
    expect(started()).toEqual(["start:a", "stopAndStart:b"]);
    await advanceSprint(true);
    expect(useSprintStore.getState().cards).toEqual([]);
    expect(receipt()).toMatchObject({
      cutShort: false,
      cards: [
        { task_id: "a", state: "skipped" },
        { task_id: "b", state: "skipped" },
      ],
    });
    expect(stopped).toEqual([{ stay: true, quiet: true }]);
  });

  it("while the sprint waits, moving on only goes back to the card on", async () => {
    await startSprint([sc("a"), sc("b")], null);
    bed.timer.running = sessionOn({ task_id: "other" });
    await advanceSprint(false);
    expect(states()).toBe("ao bw");
    expect(started()).toEqual(["start:a", "stopAndStart:a"]);
  });

  it("skipping while the sprint waits turns the next card on without starting it", async () => {
    await startSprint([sc("a"), sc("b")], null);
    bed.timer.running = null;
    await advanceSprint(true);
    expect(states()).toBe("as bo");
    expect(started()).toEqual(["start:a"]);
  });

  it("puts the cards back when the next card fails to start", async () => {
    await startSprint([sc("a"), sc("b")], null);
    bed.timer.answers = [false];
    expect(await advanceSprint(false)).toBe(false);
    expect(states()).toBe("ao bw");
  });

  it("goes to a card now, the card left waiting in its place, and back when the start fails", async () => {
    await startSprint([sc("a"), sc("b"), sc("c")], null);
    expect(await startSprintCard({ connection_id: "1", board_id: "b1", task_id: "c" })).toBe(true);
    expect(states()).toBe("aw bw co");
    bed.timer.answers = [false];
    expect(await startSprintCard({ connection_id: "1", board_id: "b1", task_id: "b" })).toBe(false);
    expect(states()).toBe("aw bw co");
  });

  it("sends a card back straight after the card on without touching the timer", async () => {
    await startSprint([sc("a"), sc("b"), sc("c")], null);
    sendSprintCardBack({ connection_id: "1", board_id: "b1", task_id: "c" });
    expect(states()).toBe("ao cw bw");
    expect(started()).toEqual(["start:a"]);
  });

  it("a completed waiting card is done without touching the card on, named with or without its connection", async () => {
    await startSprint([sc("a"), sc("b"), sc("c")], null);
    await markSprintCardDone({ connection_id: "1", board_id: "b1", task_id: "b" });
    expect(states()).toBe("ao bd cw");
    await markSprintCardDone({ connection_id: "2", board_id: "b1", task_id: "c" });
    expect(states()).toBe("ao bd cw");
    await markSprintCardDone({ board_id: "b1", task_id: "c" });
    expect(states()).toBe("ao bd cd");
  });

  it("completing the card on turns the next on without a timer; with only skipped cards left the sprint ends", async () => {
    await startSprint([sc("a"), sc("b"), sc("c")], null);
    await advanceSprint(true); // a skipped, b on
    await markSprintCardDone({ connection_id: "1", board_id: "b1", task_id: "b" });
    expect(states()).toBe("as bd co");
    expect(started()).toEqual(["start:a", "stopAndStart:b"]);
    await startSprintCard({ connection_id: "1", board_id: "b1", task_id: "a" }); // a on, c waits
    await advanceSprint(true); // a skipped, c on
    await markSprintCardDone({ connection_id: "1", board_id: "b1", task_id: "c" });
    expect(useSprintStore.getState().cards).toEqual([]);
    expect(receipt()?.cards.map((c) => `${c.task_id}${c.state[0]}`)).toEqual(["as", "bd", "cd"]);
  });
});

describe("ending a sprint", () => {
  it("gives back the unfinished queue cards and shared items, not the finished ones", async () => {
    cacheQueue(bed, [card("a"), card("x"), card("b")]);
    bed.qc.setQueryData(
      ["sharedQueues", 3],
      [
        {
          id: 1,
          workspace_id: 3,
          name: "S",
          can_take: true,
          items: [
            { id: 11, board_id: "b1", task_id: "a", taken_by: null },
            { id: 12, board_id: "b1", task_id: "c", taken_by: null },
          ],
        },
      ],
    );
    const starting = startSprint([sc("a"), sc("b"), sc("c")], null);
    await flush();
    void dialog()!.onConfirm();
    await starting;
    expect(cachedMyQueue().map((c) => c.task_id)).toEqual(["x"]);
    await advanceSprint(false); // a done
    await saveQueue((q) => [...q, card("y")]);
    bed.timer.running = null;
    await endSprint(true);
    expect(cachedMyQueue().map((c) => c.task_id)).toEqual(["x", "y", "b"]);
    expect(hub.putBacks).toEqual([[1, 12]]);
    expect(receipt()).toMatchObject({ cutShort: true });
  });

  it("asks before ending with the timer on a card; keeping it leaves the session and lists the card where it ended", async () => {
    await startSprint([sc("a"), sc("b")], null);
    useUiStore.getState().setQueueTask({ connection_id: "1", board_id: "b1", task_id: "a" });
    const ending = endSprint(true);
    await flush();
    expect(dialog()).toMatchObject({ title: "End the sprint?", body: "The timer is still on “Task a”.", confirmLabel: "End and stop the timer" });
    void dialog()!.other!.onPick();
    await ending;
    expect(stopped).toEqual([]);
    expect(bed.timer.running?.task_id).toBe("a");
    expect(useUiStore.getState().queueTask).toBeNull();
    expect(receipt()?.cards.map((c) => c.state)).toEqual(["on", "waiting"]);
  });

  it("cancelling the question keeps the sprint going", async () => {
    await startSprint([sc("a")], null);
    const ending = endSprint(true);
    await flush();
    dialog()!.onCancel!();
    await ending;
    expect(states()).toBe("ao");
    expect(receipt()).toBeNull();
  });

  it("counts sessions from half a second before the start, not two, and the running one", async () => {
    await startSprint([sc("a"), sc("b")], null);
    const start = useSprintStore.getState().startedAt;
    hub.sessionsList = [
      sessionOn({ task_id: "a" }, { started_at: start - 500, focus_seconds: 300, overtime_seconds: 60, status: "tracked" }),
      sessionOn({ task_id: "a" }, { started_at: start - 2000, focus_seconds: 999, status: "tracked" }),
      sessionOn({ task_id: "b" }, { started_at: start + 5, focus_seconds: 100, status: "discarded" }),
    ];
    await endSprint(false);
    expect(receipt()?.cards.map((c) => c.seconds)).toEqual([360, 0]);
    expect(receipt()?.cards[0].state).toBe("done");
  });

  it("files zero seconds when the sessions cannot be read", async () => {
    await startSprint([sc("a")], null);
    hub.sessionsFail = true;
    hub.sessionsList = [sessionOn({ task_id: "a" }, { started_at: T0, focus_seconds: 300 })];
    await endSprint(false);
    expect(receipt()?.cards.map((c) => c.seconds)).toEqual([0]);
  });
});

describe("done columns", () => {
  it("marks cards done when their board's list shows them in a done column, not the card on while it runs", async () => {
    cacheBoard(bed, board(), [task("a"), task("b"), task("c")]);
    const stop = watchDoneCards();
    await startSprint([sc("a"), sc("b"), sc("c")], null);
    bed.qc.setQueryData(["tasks", "1", "b1"], [task("a", { column_id: "done" }), task("b", { column_id: "done" }), task("c")]);
    await flush();
    expect(states()).toBe("ao bd cw");
    bed.timer.running = null;
    bed.qc.setQueryData(["tasks", "1", "b1"], [task("a", { column_id: "done" }), task("b", { column_id: "done" }), task("c")]);
    await flush();
    expect(states()).toBe("ad bd co");
    stop();
  });
});

describe("sync with the hub", () => {
  const cardsOf = (s: string): SprintCard[] => [...s].map((id, i) => ({ ...sc(id), state: i === 0 ? "on" : "waiting" }));
  const record = (s: string, at = 5) => sprintRecord({ cards: cardsOf(s), startedAt: at, budgetMinutes: null, held: { queue: [], shared: [] } })!;

  it("sends each change once and ignores the echo of its own write", async () => {
    useSprintStore.getState().set({ cards: cardsOf("ab"), startedAt: 5 });
    await sprintWritesSettled();
    expect(hub.writes).toEqual([record("ab")]);
    const before = useSprintStore.getState().cards;
    // the echo arrives with its fields in another order
    applyHubSprint(JSON.parse(JSON.stringify({ held: { shared: [], queue: [] }, cards: record("ab").cards, budget_minutes: null, started_at: 5 })));
    expect(useSprintStore.getState().cards).toBe(before);
    expect(hub.writes).toHaveLength(1);
    useSprintStore.getState().set({ receipt: null, windowOpen: true });
    await sprintWritesSettled();
    expect(hub.writes).toHaveLength(1);
  });

  it("keeps a read from overwriting a write in flight", async () => {
    hub.hold = true;
    useSprintStore.getState().set({ cards: cardsOf("ab"), startedAt: 5 });
    await flush();
    applyHubSprint(null);
    expect(states()).toBe("ao bw");
    hub.release();
    await sprintWritesSettled();
    applyHubSprint(record("xy", 9));
    expect(states()).toBe("xo yw");
    expect(useSprintStore.getState().startedAt).toBe(9);
  });

  it("after a failed write, a stale read sends the window's sprint again instead of losing it", async () => {
    hub.failNext = 1;
    useSprintStore.getState().set({ cards: cardsOf("ab"), startedAt: 5, held: { queue: [{ item: card("q"), index: 0 }], shared: [] } });
    await sprintWritesSettled();
    expect(hub.stored).toBeNull();
    applyHubSprint(null);
    expect(states()).toBe("ao bw");
    await sprintWritesSettled();
    expect(hub.stored?.held.queue).toHaveLength(1);
    applyHubSprint(hub.stored);
    expect(states()).toBe("ao bw");
  });

  it("empties the store for another account without sending, then sends the next change whatever it is", async () => {
    useSprintStore.getState().set({ cards: cardsOf("a"), startedAt: 5 });
    await sprintWritesSettled();
    emptySprintForAccount();
    await sprintWritesSettled();
    expect(hub.writes).toHaveLength(1);
    applyHubSprint(record("z"));
    expect(states()).toBe("zo");
  });

  it("sends a locally kept sprint when the hub has none, removing the records only once it took it", async () => {
    const legacy = JSON.stringify({ state: { cards: cardsOf("lm"), startedAt: 77, budgetMinutes: 30 }, version: 0 });
    storage.set("vantle.sprint@https://hub#7", legacy);
    storage.set("vantle.sprint", JSON.stringify({ state: { cards: [] } }));
    hub.failNext = 1;
    expect(await fetchSprint()).toBeNull();
    expect([...storage.keys()]).toHaveLength(2);
    const answer = await fetchSprint();
    expect(answer?.cards.map((c) => c.task_id)).toEqual(["l", "m"]);
    expect(answer?.budget_minutes).toBe(30);
    expect([...storage.keys()]).toEqual([]);
    applyHubSprint(answer);
    expect(states()).toBe("lo mw");
  });

  it("answers the hub's sprint as it is when there is one, touching no local record", async () => {
    hub.stored = record("ab");
    storage.set("vantle.sprint", JSON.stringify({ state: { cards: cardsOf("z") } }));
    expect((await fetchSprint())?.cards).toHaveLength(2);
    expect(storage.size).toBe(1);
  });
});
