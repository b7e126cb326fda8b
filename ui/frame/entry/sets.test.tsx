// @vitest-environment jsdom
// What each window's set of areas leaves installed. The quick entry panel starts and stops timers
// itself, so its small set must carry every quick box row and every hook the timer calls; the main
// window's set must carry them too. The mini timer only shows what the main window publishes: its set
// must at least bring its root. Each set is loaded into a fresh module registry, as its window loads
// it, and checked through the registration points' own readers and the rows the box would show.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { QueueItem, SharedQueue, Sprint, Workspace } from "../../core/hub/records.ts";

type Loaded = {
  commands: typeof import("../../sessions/start/commands.ts");
  timer: typeof import("../../sessions/links.ts");
  queue: typeof import("../../teams/queue/links.ts");
  myQueue: typeof import("../../teams/queue/save.ts");
  boards: typeof import("../../boards/links.ts");
  cache: typeof import("../../core/cache/queryClient.ts");
  keys: typeof import("../../core/cache/queryKeys.ts");
  ui: typeof import("../../core/stores/uiStore.ts");
  sessionLog: typeof import("../../apple/sessionLog.ts");
  boot: typeof import("../app/boot.tsx");
};

const sets = [
  ["the quick entry panel's set", () => import("./panels.ts")],
  ["the main window's set", () => import("./all.ts")],
] as const;

async function bootInto(boot: typeof import("../app/boot.tsx"), hash: string): Promise<string> {
  window.location.hash = hash;
  const root = document.createElement("div");
  document.body.append(root);
  const stop = await boot.boot(root);
  try {
    await vi.waitFor(() => expect(root.textContent).not.toBe(""));
    return root.textContent ?? "";
  } finally {
    stop();
    root.remove();
  }
}

const item = (task: string): QueueItem => ({ connection_id: "1", board_id: "b1", board_name: "Website", task_id: task, task_title: `Task ${task}` });

const sprint: Sprint = {
  started_at: Date.UTC(2026, 2, 2, 9),
  budget_minutes: null,
  cards: [{ ...item("s1"), allotted_minutes: null, state: "on" }],
  held: { queue: [], shared: [] },
};

const team = { id: 3, name: "Studio", role: "member" } as Workspace;
const support: SharedQueue = {
  id: 9,
  workspace_id: 3,
  name: "Support",
  open: true,
  member_ids: [],
  team_id: null,
  created_by: 2,
  can_take: true,
  auto: false,
  items: [
    {
      id: 1,
      connection_id: "7",
      board_id: "b",
      board_name: "Inbox",
      task_id: "t1",
      task_title: "Reset a password",
      provider: "native",
      taken_by: null,
      added_at: new Date(Date.UTC(2026, 2, 1)).toISOString(),
    },
  ],
};

describe.each(sets)("%s", (_name, load) => {
  let m: Loaded;

  beforeAll(async () => {
    vi.resetModules();
    window.location.hash = "";
    await load();
    m = {
      commands: await import("../../sessions/start/commands.ts"),
      timer: await import("../../sessions/links.ts"),
      queue: await import("../../teams/queue/links.ts"),
      myQueue: await import("../../teams/queue/save.ts"),
      boards: await import("../../boards/links.ts"),
      cache: await import("../../core/cache/queryClient.ts"),
      keys: await import("../../core/cache/queryKeys.ts"),
      ui: await import("../../core/stores/uiStore.ts"),
      sessionLog: await import("../../apple/sessionLog.ts"),
      boot: await import("../app/boot.tsx"),
    };
    const qc = m.cache.queryClient;
    qc.setQueryData(m.keys.queryKeys.myQueue, [item("q1"), item("q2")]);
    qc.setQueryData(m.keys.queryKeys.workspaces, [team]);
    qc.setQueryData(m.keys.queryKeys.sharedQueues(3), [support]);
    // The sprint as a window reads it from the hub: its sync hands it to the sprint's store.
    qc.setQueryData(["sprint"], sprint);
    m.ui.useUiStore.setState({ spaceId: 3, workspaceId: 3 });
    m.ui.useUiStore.getState().setBusyBar({ enabled: true, pause: null });
    // Loading every area into a fresh registry takes a while on a small, busy machine.
  }, 120_000);

  afterAll(() => {
    m.cache.queryClient.clear();
    window.location.hash = "";
  });

  const rows = (slot: Parameters<Loaded["commands"]["quickCommandRows"]>[0], text: string) =>
    m.commands.quickCommandRows(slot, { text, running: null, inPanel: true }).map((r) => r.label);

  it.each([
    ["busyBar", "bar off 15m", "Hand the BUSY Bar back for 15 min"],
    ["sprint", "end sprint", "End the sprint here, and see its receipt"],
    ["queueRun", "work my queue 45", "Work through your queue for 45 min, starting with Task q1 (2 in it)"],
    ["queue", "open queue", "Open your queue (2 waiting)"],
    ["sharedQueue", "take support", "Take the next in Support: Reset a password (1 waiting)"],
    ["sharedStretch", "work support 30", "Work through Support for 30 min, starting with Reset a password (1 waiting)"],
  ] as const)("fills the quick box's %s rows (%s)", (slot, text, label) => {
    expect(rows(slot, text)).toContain(label);
  });

  it("hands the timer the calendar log", () => {
    expect(m.timer.timerLinks().logSessionsToCalendar).toBe(m.sessionLog.logSessionsToCalendar);
  });

  it("reads the jobs again after a stop", () => {
    const qc = m.cache.queryClient;
    qc.setQueryData(["job", "1", "b1"], { steps: [] });
    m.timer.emitSessionStopped({ id: 1 } as Parameters<typeof m.timer.emitSessionStopped>[0]);
    expect(qc.getQueryState(["job", "1", "b1"])?.isInvalidated).toBe(true);
  });

  it("puts a queue card stopped from this window back first in the queue", async () => {
    const saved: QueueItem[][] = [];
    const realHub = m.queue.queueDeps().hub;
    m.queue.queueDeps.set({
      hub: () =>
        ({
          setQueue: async (items: QueueItem[]) => {
            saved.push(items);
            return items;
          },
          queueWithRun: async () => ({ items: [], run: null }),
          setQueueRun: async () => null,
        }) as never,
    });
    try {
      const card = item("q3");
      m.ui.useUiStore.getState().setQueueTask(card);
      m.timer.emitSessionStopped({ id: 2, ...card, mode: "open" } as unknown as Parameters<typeof m.timer.emitSessionStopped>[0]);
      await vi.waitFor(() => expect(m.myQueue.cachedMyQueue().map((c) => c.task_id)).toEqual(["q3", "q1", "q2"]));
      expect(saved).toHaveLength(1);
      expect(m.ui.useUiStore.getState().queueTask).toBeNull();
    } finally {
      m.queue.queueDeps.set({ hub: realHub });
      m.cache.queryClient.setQueryData(m.keys.queryKeys.myQueue, [item("q1"), item("q2")]);
    }
  });

  it("gives the queue the sprint, the card start and the follows", () => {
    const links = m.queue.queueLinks();
    expect(links.sprintRunning()).toBe(true);
    expect(links.sprintCards()).toBe(1);
    expect(links.sprintCardOn()?.task_id).toBe("s1");
    expect(links.startCard).not.toBeNull();
    expect(links.checkReplies).not.toBeNull();
    m.ui.useUiStore.setState({ queueFollows: [] });
    expect(links.following()).toBe(false);
    m.ui.useUiStore.setState({ queueFollows: [{ connection_id: "1", board_id: "b1", column_id: "c1" }] });
    expect(links.following()).toBe(true);
    m.ui.useUiStore.setState({ queueFollows: [] });
  });

  it.each([
    ["#quick", "Sign in to Vantle first"],
    ["#mini", "Nothing running"],
  ])("boots the %s window into its own root", async (hash, text) => {
    expect(await bootInto(m.boot, hash)).toContain(text);
  });
});

describe("the mini timer's set", () => {
  it("boots the mini timer into its own root", async () => {
    vi.resetModules();
    await import("./mini.ts");
    const boot = await import("../app/boot.tsx");
    expect(await bootInto(boot, "#mini")).toContain("Nothing running");
    window.location.hash = "";
  });
});
