import { mergeUi, uiDefaults, useUiStore, type UiState } from "./uiStore";
import { withoutWrites } from "./perAccountStorage";
import type { QueueFollow } from "./follows";
import { liveStatusTexts, liveStatusWord, liveUpdatesWorking, useLiveStatusStore } from "./liveStatusStore";

const ui = () => useUiStore.getState();
const follow = (board: string, columns: string[]): QueueFollow => ({
  connection_id: 1,
  board_id: board,
  column_id: columns[0]!,
  ...(columns.length > 1 ? { column_ids: columns } : {}),
});

beforeEach(() => withoutWrites(() => useUiStore.setState(uiDefaults())));

describe("navigation", () => {
  it.each([
    ["connections from the Focus screen opens settings at connections", "focus", "general", "connections", ["settings", "connections"]],
    ["settings from another screen opens the general section", "board", "billing", "settings", ["settings", "general"]],
    ["settings while in settings keeps the section", "settings", "billing", "settings", ["settings", "billing"]],
    ["another route changes only the route", "settings", "billing", "ledger", ["ledger", "billing"]],
  ] as const)("%s", (_name, from, section, to, expected) => {
    useUiStore.setState({ route: from, settingsSection: section, settingsConnection: 5 });
    ui().go(to);
    expect([ui().route, ui().settingsSection]).toEqual(expected);
  });
});

describe("queue follows", () => {
  it("puts a dropped follow at the front of the recent list once, however often it is dropped", () => {
    const x = follow("b1", ["c1"]);
    const y = follow("b2", ["c2", "c3"]);
    ui().setQueueFollows([x, y]);
    ui().setQueueFollows([y]);
    ui().setQueueFollows([{ ...y, column_ids: ["c3", "c2"] }]);
    ui().setQueueFollows([]);
    expect(ui().lastQueueFollows.map((f) => f.board_id)).toEqual(["b2", "b1"]);
    ui().setQueueFollows([x]);
    expect(ui().lastQueueFollows.map((f) => f.board_id)).toEqual(["b2"]);
  });

  it.each([
    ["old single follows become lists", { queueFollow: follow("b", ["c"]), lastQueueFollow: null }, [1, 0]],
    ["absent follows stay as they were", {}, [0, 0]],
    ["lists win over old single fields", { queueFollows: [], queueFollow: follow("b", ["c"]) }, [0, 0]],
  ])("loading a record: %s", (_name, persisted, lengths) => {
    const merged = mergeUi(persisted, ui() as UiState);
    expect([merged.queueFollows.length, merged.lastQueueFollows.length]).toEqual(lengths);
    expect(merged).not.toHaveProperty("queueFollow");
  });
});

describe("lists and maps", () => {
  it("adds new queue ids without duplicates and leaves an empty list alone", () => {
    ui().addMyQueueNew(["a", "b", "a"]);
    ui().addMyQueueNew(["b", "c"]);
    expect(ui().myQueueNew).toEqual(["a", "b", "c"]);
    ui().clearMyQueueNew();
    const before = ui();
    ui().clearMyQueueNew();
    expect(ui()).toBe(before);
  });

  it("adds and removes auto-finished cards and shortcut overrides", () => {
    ui().setAutoFinished("c:1", true);
    ui().setAutoFinished("c:2", true);
    ui().setAutoFinished("c:1", false);
    expect(ui().autoFinished).toEqual({ "c:2": true });
    ui().setShortcut("quickPanel", "");
    ui().setShortcut("focus", "Ctrl+F");
    ui().setShortcut("focus", null);
    expect(ui().shortcuts).toEqual({ quickPanel: "" });
    ui().resetShortcuts();
    expect(ui().shortcuts).toEqual({});
  });

  it("sets the workspace with a space but not with the personal space", () => {
    ui().setSpace(4);
    ui().setSpace(null);
    expect([ui().spaceId, ui().workspaceId]).toEqual([null, 4]);
  });
});

describe("task tray", () => {
  const task = { connection_id: 1, board_id: "b", task_id: "t", title: "Write" };
  it("keeps a queue walk as the tray's queue and marks the shared work item opened", () => {
    useUiStore.setState({
      sharedWork: { workspace_id: 1, queue_id: 2, queue_name: "Q", item: { id: 9, connection_id: 1, board_id: "b", task_id: "t" } },
    });
    const walk = { kind: "queue" as const, name: "Mine", refs: [{ connection_id: 1, board_id: "b", task_id: "t" }] };
    ui().showTask(task, walk);
    expect(ui().trayQueue).toEqual(walk);
    expect(ui().sharedWork?.opened).toBe(true);
    ui().showTask(null, { kind: "sprint" });
    expect([ui().openTask, ui().trayWalk, ui().trayQueue]).toEqual([null, null, null]);
  });
});

describe("live status", () => {
  it.each([
    [{ live: "off", lastEventAt: null, silent: false }, "off", false],
    [{ live: "connecting", lastEventAt: 5, silent: false }, "connecting", false],
    [{ live: "live", lastEventAt: null, silent: false }, "unproven", false],
    [{ live: "live", lastEventAt: 5, silent: true }, "silent", false],
    [{ live: "live", lastEventAt: 5, silent: false }, "live", true],
  ] as const)("%j is %s", (status, word, working) => {
    expect(liveStatusWord(status)).toBe(word);
    expect(liveUpdatesWorking(status)).toBe(working);
    expect(liveStatusTexts[word]).toMatch(/\w/);
  });
});

describe("quiet after a write", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const live = () => useLiveStatusStore.getState();

  it("turns silent 6000 ms after a write unless a live event arrives first", () => {
    useLiveStatusStore.setState({ live: "live", lastEventAt: 1, silent: false });
    live().expectLiveEvent();
    vi.advanceTimersByTime(5999);
    expect(live().silent).toBe(false);
    live().expectLiveEvent();
    vi.advanceTimersByTime(5999);
    live().noteEvent(2);
    vi.advanceTimersByTime(10_000);
    expect(live().silent).toBe(false);
    live().expectLiveEvent();
    vi.advanceTimersByTime(6000);
    expect([live().silent, liveUpdatesWorking(live())]).toEqual([true, false]);
  });

  it("expects nothing while the link is not live", () => {
    useLiveStatusStore.setState({ live: "connecting", lastEventAt: null, silent: false });
    live().expectLiveEvent();
    useLiveStatusStore.setState({ live: "live" });
    vi.advanceTimersByTime(10_000);
    expect(live().silent).toBe(false);
  });
});
