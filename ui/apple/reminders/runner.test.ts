// @vitest-environment jsdom
// The runner on fake timers with a recording hub and bridge: one run at a time with one rerun held,
// the stops (no access, no boards, another account, lost access), the missing board, the kept log,
// the cache watch; and switching lists on and off.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient, queryKeys } from "../../core/cache/index.ts";
import type { Board, Connection, Task } from "../../core/hub/records.ts";
import { resetToasts, useToastStore } from "../../core/toast/store.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { AppleError, type AppleStatus } from "../bridge.ts";
import { linkedBoards, linkingDeps, switchReminderListOff, switchReminderListOn, boardNameFor, reminderLink } from "./linking.ts";
import type { RemindersLink } from "./model/sync.ts";
import { nextLog, resetRemindersRunner, runRemindersSync, scheduleRemindersSync, remindersRunDeps, useRemindersSync } from "./runner.ts";
import { remindersStore, UNREADABLE_LINK_TEXT } from "./store.ts";
import { resetAll } from "../../core/links/index.ts";

const columns = [
  { id: "todo", name: "To do", kind: "todo" as const, color: null },
  { id: "done", name: "Done", kind: "done" as const, color: null },
];
const boardOf = (id: string, name = id) => ({ connection_id: "7", id, name, provider: "native", columns }) as Board;
const granted: AppleStatus = { available: true, reminders: "granted", calendar: "granted" };

const linkFor = (list: string, board: string, account = "hub#1", more: Partial<RemindersLink> = {}): RemindersLink => ({
  account,
  list_id: list,
  list_title: `List ${list}`,
  connection_id: "7",
  board_id: board,
  on: true,
  pairs: [],
  ignored_reminders: [],
  ignored_tasks: [],
  last_synced_at: null,
  last_error: null,
  last_log: [],
  ...more,
});

let account: string | null;
let calls: string[];
let status: () => Promise<AppleStatus>;
let tasksOf: Record<string, Task[]>;
let boardsFetch: () => Promise<Board[]>;

beforeEach(() => {
  vi.useFakeTimers();
  resetRemindersRunner();
  resetToasts();
  queryClient.clear();
  remindersStore.setState({ links: [], syncing: false, denied: false });
  account = "hub#1";
  calls = [];
  status = async () => granted;
  tasksOf = {};
  boardsFetch = async () => [];
  remindersRunDeps.set({
    inShell: () => true,
    status: () => {
      calls.push("status");
      return status();
    },
    reminders: async (list) => {
      calls.push(`reminders ${list}`);
      return [];
    },
    saveReminder: async () => {
      throw new Error("no writes expected");
    },
    hub: () => ({
      tasks: async (_c, b) => {
        calls.push(`tasks ${b}`);
        return tasksOf[b] ?? [];
      },
      createTask: async () => {
        throw new Error("no writes expected");
      },
      updateTask: async () => {
        throw new Error("no writes expected");
      },
      completeTask: async () => {
        throw new Error("no writes expected");
      },
      boards: () => {
        calls.push("boards");
        return boardsFetch();
      },
    }),
    account: () => account,
    zones: () => ({ device: "UTC", hub: "UTC" }),
    now: () => Date.UTC(2026, 2, 10, 9, 5, 7),
  });
});

afterEach(() => {
  vi.useRealTimers();
  resetAll();
});

const link = (list: string) => remindersStore.getState().links.find((l) => l.list_id === list)!;

describe("runRemindersSync", () => {
  it("holds triggers during a run as one rerun 4 seconds after it ends", async () => {
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    queryClient.setQueryData(queryKeys.boards, [boardOf("b1")]);
    let release!: () => void;
    status = () => new Promise((resolve) => (release = () => resolve(granted)));
    const first = runRemindersSync();
    void runRemindersSync();
    void runRemindersSync();
    expect(calls).toEqual(["status"]);
    expect(remindersStore.getState().syncing).toBe(true);
    status = async () => granted;
    release();
    await first;
    expect(remindersStore.getState().syncing).toBe(false);
    await vi.advanceTimersByTimeAsync(3_999);
    expect(calls.filter((c) => c === "status")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.filter((c) => c === "status")).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls.filter((c) => c === "status")).toHaveLength(2);
  });

  it.each([
    ["Reminders access denied", () => (status = async () => ({ ...granted, reminders: "denied" }))],
    ["the boards not readable", () => (boardsFetch = async () => Promise.reject(new Error("The hub is down.")))],
  ])("a run stopped by %s lets the next one go", async (_name, arrange) => {
    remindersStore.setState({ links: [linkFor("L", "b1"), linkFor("M", "b2")] });
    arrange();
    await runRemindersSync();
    const denied = remindersStore.getState().denied;
    if (denied) expect(link("L").last_error).toBeNull();
    else expect([link("L").last_error, link("M").last_error]).toEqual(["The hub is down.", "The hub is down."]);
    expect(remindersStore.getState().syncing).toBe(false);
    status = async () => granted;
    boardsFetch = async () => [boardOf("b1"), boardOf("b2")];
    calls = [];
    await runRemindersSync();
    expect(calls).toContain("reminders L");
    expect(calls).toContain("reminders M");
  });

  it("stops before the next link when the signed-in account changes", async () => {
    remindersStore.setState({ links: [linkFor("L", "b1"), linkFor("M", "b2")] });
    queryClient.setQueryData(queryKeys.boards, [boardOf("b1"), boardOf("b2")]);
    tasksOf.b1 = [];
    remindersRunDeps.set({
      ...{},
      inShell: () => true,
      status: async () => granted,
      reminders: async (list) => {
        calls.push(`reminders ${list}`);
        account = "hub#2";
        return [];
      },
      hub: () => ({ tasks: async () => [], createTask: vi.fn(), updateTask: vi.fn(), completeTask: vi.fn(), boards: vi.fn() }),
      account: () => account,
      zones: () => ({ device: "UTC", hub: "UTC" }),
      now: () => 0,
    });
    await runRemindersSync();
    expect(calls).toEqual(["reminders L"]);
  });

  it("names a board that is gone, skips an unreadable link, and syncs the others", async () => {
    const broken = { ...linkFor("X", "b1"), pairs: "not a list" } as unknown as RemindersLink;
    remindersStore.setState({ links: [linkFor("L", "gone"), broken, linkFor("M", "b2")] });
    boardsFetch = async () => [boardOf("b1"), boardOf("b2")];
    await runRemindersSync();
    expect(link("L").last_error).toBe("The board for “List L” is no longer in Vantle. Switch the list off and on again to make a new one.");
    expect(link("X").last_error).toBe(UNREADABLE_LINK_TEXT);
    expect(calls).not.toContain("reminders X");
    expect(calls).toContain("reminders M");
    expect(link("M").last_synced_at).toBe(Date.UTC(2026, 2, 10, 9, 5, 7));
    expect(link("M").last_error).toBeNull();
  });

  it("a permission failure sets denied and stops the other links", async () => {
    remindersStore.setState({ links: [linkFor("L", "b1"), linkFor("M", "b2")] });
    queryClient.setQueryData(queryKeys.boards, [boardOf("b1"), boardOf("b2")]);
    remindersRunDeps.set({
      inShell: () => true,
      status: async () => granted,
      reminders: async (list) => {
        calls.push(`reminders ${list}`);
        throw new AppleError("permission", "Vantle has not been given access to Reminders.");
      },
      hub: () => ({ tasks: async () => [], createTask: vi.fn(), updateTask: vi.fn(), completeTask: vi.fn(), boards: vi.fn() }),
      account: () => account,
      zones: () => ({ device: "UTC", hub: "UTC" }),
      now: () => 0,
    });
    await runRemindersSync();
    expect(calls).toEqual(["reminders L"]);
    expect(remindersStore.getState().denied).toBe(true);
    expect(link("L").last_error).toBe("Vantle has not been given access to Reminders.");
    expect(linkedBoards(remindersStore.getState().links, "hub#1", granted).stuck).toEqual(["7:b1"]);
  });

  it("does nothing outside the desktop shell or without a link that is on", async () => {
    remindersStore.setState({ links: [linkFor("L", "b1", "hub#1", { on: false }), linkFor("M", "b2", "hub#9")] });
    await runRemindersSync();
    expect(calls).toEqual([]);
  });
});

describe("the kept log", () => {
  const at = new Date(2026, 2, 10, 9, 5, 7).getTime();
  it.each([
    [
      "an idle run is one line and replaces the earlier idle ones",
      ["(idle) 09:00:00: a; b", "10:00:00:", "  x"],
      ["read 1", "cols", "nothing to do"],
      ["10:00:00:", "  x", "(idle) 09:05:07: read 1; cols"],
    ],
    [
      "a run with actions adds its lines indented",
      ["(idle) 09:00:00: a; b"],
      ["read 1", "cols", "create_task “A” → ok"],
      ["(idle) 09:00:00: a; b", "09:05:07:", "  read 1", "  cols", "  create_task “A” → ok"],
    ],
  ])("%s", (_name, kept, run, expected) => {
    expect(nextLog(kept, run, at)).toEqual(expected);
  });

  it("keeps the last 80 lines", () => {
    const kept = Array.from({ length: 80 }, (_, i) => `line ${i}`);
    const next = nextLog(kept, ["r", "c", "x"], at);
    expect(next).toHaveLength(80);
    expect(next.at(-1)).toBe("  x");
    expect(next[0]).toBe("line 4");
  });
});

describe("useRemindersSync", () => {
  it("runs at once and every 20 seconds, 0.8 s after focus, and 4 s after a linked board's list changes", async () => {
    useAuthStore.setState({ hubUrl: "hub", token: "secret", user: { id: 1 } as never });
    remindersStore.setState({ links: [linkFor("L", "b1")] });
    queryClient.setQueryData(queryKeys.boards, [boardOf("b1")]);
    const runs = () => calls.filter((c) => c === "reminders L").length;
    const hook = renderHook(() => useRemindersSync());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(runs()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(19_999));
    expect(runs()).toBe(1);
    // the interval's tick schedules the run at once, one timer turn later
    await act(() => vi.advanceTimersByTimeAsync(2));
    expect(runs()).toBe(2);
    window.dispatchEvent(new Event("focus"));
    await act(() => vi.advanceTimersByTimeAsync(799));
    expect(runs()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(runs()).toBe(3);

    // The same list fetched again: nothing; a changed one: a run 4 s later.
    const same: Task[] = [];
    await act(() => queryClient.fetchQuery({ queryKey: queryKeys.tasks("7", "b1"), queryFn: async () => same }));
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(runs()).toBe(3);
    const changed = [{ id: "t1", connection_id: "7", board_id: "b1", column_id: "todo", title: "New", labels: [] }] as unknown as Task[];
    await act(() => queryClient.fetchQuery({ queryKey: queryKeys.tasks("7", "b1"), queryFn: async () => changed, staleTime: 0 }));
    await act(() => vi.advanceTimersByTimeAsync(3_999));
    expect(runs()).toBe(3);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(runs()).toBe(4);

    // Unmounted, the interval, the focus listener and the pending timer go with it.
    scheduleRemindersSync(4_000);
    hook.unmount();
    window.dispatchEvent(new Event("focus"));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(runs()).toBe(4);
  });
});

describe("switching a list on and off", () => {
  const native = { id: "7", name: "Vantle", provider: "native", kinds: ["tasks"], status: "ok", last_error: null } as Connection;
  const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
  const made: string[] = [];
  beforeEach(() => {
    made.length = 0;
    linkingDeps.set({
      connections: async () => [native],
      createBoard: async (_c, name) => {
        made.push(name);
        return boardOf(`new-${made.length}`, name);
      },
    });
  });

  it("makes a board named after the list and links it; off keeps the pairs; on again resumes with them", async () => {
    await switchReminderListOn({ id: "L", title: "  Errands ", account: "iCloud" }, "hub#1");
    expect(made).toEqual(["Errands"]);
    expect(link("L")).toMatchObject({ account: "hub#1", list_title: "  Errands ", connection_id: "7", board_id: "new-1", on: true, pairs: [] });
    expect(toasts()).toEqual([["success", "“  Errands ” now syncs with the board “Errands”."]]);

    const pair = {
      reminder_id: "r",
      task_id: "t",
      r: { title: "A", notes: "", due: null, done: false, urgent: false },
      t: { title: "A", notes: "", due: null, done: false, urgent: false },
    };
    remindersStore.getState().patch("hub#1", "L", { pairs: [pair] });
    switchReminderListOff({ id: "L", title: "Errands" }, "hub#1");
    expect(link("L")).toMatchObject({ on: false, pairs: [pair] });
    expect(toasts().at(-1)).toEqual(["info", "“Errands” no longer syncs. Its board and its reminders stay as they are."]);

    queryClient.setQueryData(queryKeys.boards, [boardOf("new-1")]);
    await switchReminderListOn({ id: "L", title: "Errands", account: "iCloud" }, "hub#1");
    expect(made).toHaveLength(1);
    expect(link("L")).toMatchObject({ on: true, pairs: [pair] });
    expect(toasts().at(-1)).toEqual(["info", "“Errands” is syncing again."]);
  });

  it("makes a fresh board and link when the old board is gone", async () => {
    remindersStore.setState({ links: [linkFor("L", "deleted", "hub#1", { on: false, pairs: [{ reminder_id: "r", task_id: "t" } as never] })] });
    queryClient.setQueryData(queryKeys.boards, [boardOf("b1")]);
    await switchReminderListOn({ id: "L", title: "", account: "" }, "hub#1");
    expect(made).toEqual(["Reminders"]);
    expect(link("L")).toMatchObject({ board_id: "new-1", pairs: [], on: true });
  });

  it("refuses without Vantle's own boards", async () => {
    linkingDeps.set({ connections: async () => [{ ...native, provider: "trello" }] });
    await switchReminderListOn({ id: "L", title: "Errands", account: "" }, "hub#1");
    expect(remindersStore.getState().links).toEqual([]);
    expect(toasts()).toEqual([["error", "Vantle’s own boards aren’t available yet. Try again in a moment."]]);
  });

  it.each([
    ["a short title", "Errands", "Errands"],
    ["blanks only", "   ", "Reminders"],
    ["a title over the hub's 80 characters, cut between characters", `${"a".repeat(79)}😀b`, "a".repeat(79)],
  ])("names the board for %s", (_name, title, name) => {
    expect(boardNameFor(title)).toBe(name);
  });

  it.each([
    ["outside the app", { available: false, reminders: "undetermined" as const }, { all: [], stuck: [], lostAccess: false }],
    ["with access", { available: true, reminders: "granted" as const }, { all: ["7:b1", "7:b2"], stuck: ["7:b2"], lostAccess: false }],
    ["with access lost", { available: true, reminders: "denied" as const }, { all: ["7:b1", "7:b2"], stuck: ["7:b1", "7:b2"], lostAccess: true }],
  ])("tells the linked and stuck boards %s", (_name, status, expected) => {
    const links = [
      linkFor("L", "b1"),
      linkFor("M", "b2", "hub#1", { last_error: "No." }),
      linkFor("N", "b3", "hub#1", { on: false }),
      linkFor("O", "b4", "hub#2"),
    ];
    expect(linkedBoards(links, "hub#1", status)).toEqual(expected);
  });

  it("links a reminder for the Reminders app", () => {
    expect(reminderLink("ABC-1")).toBe("x-apple-reminderkit://REMCDReminder/ABC-1");
  });
});
