// @vitest-environment jsdom
import type { Board, Task } from "../core/hub/records.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { pointAt, pointAway, pointedOpens, type ShortcutContext } from "../core/shortcuts/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { setRunning } from "../sessions/chain.ts";
import { session } from "../sessions/test/recordingHub.ts";
import { onCompleteTaskKey, onGoToCardKey, onOpenProviderKey } from "./keys.ts";
import { boardLinks } from "./links.ts";
import { boardBed, dialog, flush, toasts } from "./test/bed.ts";
import { board, task } from "./test/fixtures.ts";

const opened: [string, string | null | undefined][] = [];
vi.mock("../core/bridge/index.ts", async (original) => ({
  ...(await original<typeof import("../core/bridge/index.ts")>()),
  openInProvider: async (url: string, app?: string | null) => {
    opened.push([url, app]);
  },
}));

const bed = boardBed();

function context(): ShortcutContext & { claimed: () => boolean } {
  let claimed = false;
  return {
    event: new KeyboardEvent("keydown"),
    otherDialogOpen: false,
    dialogOpen: false,
    claim: () => {
      claimed = true;
    },
    claimed: () => claimed,
  };
}

const native = board();
const clickup = board({ connection_id: "2", id: "cu", name: "Sprint list", provider: "clickup" });
const card = (t: Task) => ({ connection_id: t.connection_id, board_id: t.board_id, task_id: t.id });

function seed(boards: Board[], lists: Record<string, Task[]>) {
  bed.qc.setQueryData(queryKeys.boards, boards);
  for (const b of boards) bed.qc.setQueryData(queryKeys.tasks(b.connection_id, b.id), lists[b.id] ?? []);
}

const trayTask = task("t1", { connection_id: "2", board_id: "cu", url: "https://app.clickup.com/t/t1" });
const pointedTask = task("p1", { connection_id: "2", board_id: "cu", url: "https://app.clickup.com/t/p1" });
const runningTask = task("r1", { connection_id: "2", board_id: "cu", url: "https://app.clickup.com/t/r1" });

beforeEach(() => {
  opened.length = 0;
  localStorage.clear();
  pointAway({ connection_id: "2", board_id: "cu", task_id: "p1" });
  seed([native, clickup], { cu: [trayTask, pointedTask, runningTask] });
});

describe("the open-in-provider key", () => {
  type Row = { name: string; tray: boolean; pointed: boolean; running: boolean; route: "board" | "focus"; opens: string | null; counted: number };
  it.each<Row>([
    { name: "the tray's task before anything", tray: true, pointed: true, running: true, route: "board", opens: "t1", counted: 0 },
    { name: "the pointed card on the board, counted", tray: false, pointed: true, running: true, route: "board", opens: "p1", counted: 1 },
    { name: "the running task off the board, the pointer ignored", tray: false, pointed: true, running: true, route: "focus", opens: "r1", counted: 0 },
    { name: "the running task with nothing pointed", tray: false, pointed: false, running: true, route: "board", opens: "r1", counted: 0 },
    { name: "nothing to act on", tray: false, pointed: false, running: false, route: "board", opens: null, counted: 0 },
  ])("acts on $name", async ({ tray, pointed, running, route, opens, counted }) => {
    useUiStore.setState({ route, openTask: tray ? { ...card(trayTask), title: trayTask.title } : null });
    if (pointed) pointAt(card(pointedTask));
    if (running) setRunning(session({ connection_id: "2", board_id: "cu", task_id: "r1", task_title: "Task r1" }));
    const c = context();
    await onOpenProviderKey(c);
    expect(pointedOpens()).toBe(counted);
    if (opens === null) {
      expect(c.claimed()).toBe(false);
      expect(opened).toEqual([]);
      expect(toasts()).toEqual([{ kind: "info", message: "Point at a card, open a task, or start a timer, and this key acts on it.", action: undefined }]);
      return;
    }
    expect(c.claimed()).toBe(true);
    expect(opened).toEqual([[`https://app.clickup.com/t/${opens}`, `clickup://t/${opens}`]]);
  });

  it("reads a provider task's link afresh when no cache has it, and says so when there is none", async () => {
    seed([native, clickup], { cu: [] });
    useUiStore.setState({ openTask: { ...card(trayTask), title: "Task t1" } });
    const pressing = onOpenProviderKey(context());
    await flush();
    const read = bed.hub.next("task");
    expect(read.args).toEqual(["2", "cu", "t1"]);
    read.resolve(trayTask);
    await pressing;
    expect(opened).toEqual([["https://app.clickup.com/t/t1", "clickup://t/t1"]]);

    opened.length = 0;
    bed.hub.answer("task", () => Promise.reject(new Error("offline")));
    await onOpenProviderKey(context());
    expect(opened).toEqual([]);
    expect(toasts().at(-1)?.message).toBe("This task lives in Vantle: there is nowhere else to open it.");
  });

  it("never asks the hub about a native task without a link", async () => {
    seed([native, clickup], { b1: [task("n1")] });
    useUiStore.setState({ openTask: { connection_id: "1", board_id: "b1", task_id: "n1", title: "Task n1" } });
    await onOpenProviderKey(context());
    expect(bed.hub.of("task")).toHaveLength(0);
    expect(toasts().at(-1)?.message).toBe("This task lives in Vantle: there is nowhere else to open it.");
  });
});

describe("the show-on-its-board key", () => {
  it("chooses the board, flashes the card, closes the tray and goes to the board", () => {
    useUiStore.setState({ route: "focus", boardKey: "1:b1", openTask: { ...card(trayTask), title: "Task t1" } });
    pointAt(card(pointedTask));
    const c = context();
    onGoToCardKey(c);
    const ui = useUiStore.getState();
    expect(c.claimed()).toBe(true);
    expect([ui.route, ui.boardKey, ui.openTask]).toEqual(["board", "2:cu", null]);
    expect(ui.flashTask).toEqual({ board_id: "cu", task_id: "t1" });
  });

  it("ignores the pointed card and tells how to give it a task", () => {
    useUiStore.setState({ route: "board" });
    pointAt(card(pointedTask));
    const c = context();
    onGoToCardKey(c);
    expect(c.claimed()).toBe(false);
    expect(useUiStore.getState().flashTask).toBeNull();
    expect(toasts().at(-1)?.message).toBe("Point at a card, open a task, or start a timer, and this key acts on it.");
  });
});

describe("the complete key", () => {
  const long = "A".repeat(44) + "  BCDEFG"; // 50 characters: cut after 46, the blanks trimmed
  it.each([
    { title: "Short", shown: "Complete “Short”?" },
    { title: "B".repeat(48), shown: `Complete “${"B".repeat(48)}”?` },
    { title: long, shown: `Complete “${"A".repeat(44)}…”?` },
  ])("asks with the title cut only past 48 characters ($title.length)", async ({ title, shown }) => {
    seed([native], { b1: [task("a", { title })] });
    useUiStore.setState({ openTask: { connection_id: "1", board_id: "b1", task_id: "a", title } });
    await onCompleteTaskKey(context());
    expect(dialog()).toMatchObject({ title: shown, body: "It moves to the board’s done column.", confirmLabel: "Complete" });
  });

  it("completes the tray's task on its board once confirmed", async () => {
    seed([native], { b1: [task("a")] });
    useUiStore.setState({ openTask: { connection_id: "1", board_id: "b1", task_id: "a", title: "Task a" } });
    await onCompleteTaskKey(context());
    dialog()!.onConfirm!();
    await flush();
    expect(bed.hub.next("completeTask").args).toEqual(["1", "b1", "a"]);
  });

  it("tells the running task's put-back note and completes the running task", async () => {
    seed([native], { b1: [task("a", { title: "Write it up" })] });
    setRunning(session({ connection_id: "1", board_id: "b1", task_id: "a", task_title: "Write it up", mode: "open" }));
    boardLinks.set({ putBackNote: (s) => (s.mode === "open" ? "Until you do, the timer is stopped." : "held") });
    await onCompleteTaskKey(context());
    expect(dialog()).toMatchObject({ title: "Complete “Write it up”?", body: "It moves to the board’s done column. Until you do, the timer is stopped." });
    dialog()!.onConfirm!();
    await flush();
    await flush();
    expect(bed.hub.of("completeTask").map((c) => c.args)).toEqual([["1", "b1", "a"]]);
  });

  it.each([
    { name: "nothing open or running", set: () => undefined, says: "Open a task, or start a timer, and C completes it." },
    {
      name: "a board not in the list",
      set: () => useUiStore.setState({ openTask: { connection_id: "9", board_id: "gone", task_id: "x", title: "X" } }),
      says: "That task’s board is not loaded yet; open it first.",
    },
  ])("asks nothing with $name", async ({ set, says }) => {
    set();
    await onCompleteTaskKey(context());
    expect(dialog()).toBeNull();
    expect(toasts().at(-1)?.message).toBe(says);
  });

  it("stops when unsaved edits are not resolved, and says when the task is in no cache", async () => {
    seed([native], { b1: [] });
    useUiStore.setState({ openTask: { connection_id: "1", board_id: "b1", task_id: "z", title: "" } });
    boardLinks.set({ askToSaveChanges: () => false });
    await onCompleteTaskKey(context());
    expect(dialog()).toBeNull();

    boardLinks.set({ askToSaveChanges: null });
    await onCompleteTaskKey(context());
    expect(dialog()?.title).toBe("Complete this task?");
    dialog()!.onConfirm!();
    expect(bed.hub.of("completeTask")).toHaveLength(0);
    expect(toasts().at(-1)?.message).toBe("That task is not loaded yet; open its board first.");
  });
});
