import type { ShortcutContext } from "../../core/shortcuts/index.ts";
import { queueLinks } from "./links.ts";
import { onOpenQueueKey, onQueueNextKey } from "./keys.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { cacheQueue, card, flush, queueBed, sessionOn, toasts } from "./test/bed.ts";

const bed = queueBed();
const context = () => ({ event: {} as KeyboardEvent, dialogOpen: false, otherDialogOpen: false, claim: () => undefined }) satisfies ShortcutContext;

describe("the next-in-queue key", () => {
  it("says the queue is empty when there is nothing to take and no sprint runs", async () => {
    bed.timer.running = sessionOn({ task_id: "a" });
    onQueueNextKey(context());
    await flush();
    expect([toasts(), bed.timer.starts]).toEqual([[{ kind: "info", message: "Your queue is empty." }], []]);
  });

  it("takes the queue's first card when nothing runs", async () => {
    cacheQueue(bed, [card("n"), card("m")]);
    onQueueNextKey(context());
    await flush();
    expect([toasts(), bed.timer.starts.map((s) => s.input.task_id)]).toEqual([[], ["n"]]);
  });

  it("moves a running sprint on even with an empty queue", async () => {
    const advanced: unknown[] = [];
    queueLinks.set({ sprintRunning: () => true, advanceSprint: async (o) => void advanced.push(o) });
    bed.timer.running = sessionOn({ task_id: "a" });
    onQueueNextKey(context());
    await flush();
    expect([toasts(), advanced]).toEqual([[], [{ skip: true }]]);
  });
});

describe("the open-queue key", () => {
  const shared = (workspace_id: number, task_id = "s1") =>
    ({ workspace_id, queue_id: 7, queue_name: "Support", item: { id: 1, connection_id: "1", board_id: "b1", task_id } }) as never;
  type Row = {
    name: string;
    window: "mine" | "shared" | null;
    sprint: { cards: number; open: boolean; on?: string };
    mine: boolean;
    shared: boolean;
    running?: string;
    then: "mine" | "shared" | "sprint" | null | "none";
  };
  it.each<Row>([
    { name: "nothing queued anywhere", window: null, sprint: { cards: 0, open: false }, mine: false, shared: false, then: "none" },
    { name: "my queue first when only it has cards", window: null, sprint: { cards: 0, open: false }, mine: true, shared: true, then: "mine" },
    { name: "the sprint before my queue", window: null, sprint: { cards: 3, open: false }, mine: true, shared: false, then: "sprint" },
    { name: "the shared queue whose item runs", window: null, sprint: { cards: 3, open: false }, mine: true, shared: true, running: "s1", then: "shared" },
    {
      name: "the sprint whose card runs, before all",
      window: null,
      sprint: { cards: 3, open: false, on: "a" },
      mine: true,
      shared: true,
      running: "a",
      then: "sprint",
    },
    { name: "on from my queue to the shared one", window: "mine", sprint: { cards: 0, open: false }, mine: true, shared: true, then: "shared" },
    { name: "on from the sprint window to my queue", window: null, sprint: { cards: 2, open: true }, mine: true, shared: false, then: "mine" },
    { name: "closed after the last tab", window: "shared", sprint: { cards: 0, open: false }, mine: true, shared: true, then: null },
  ])("$name", ({ window, sprint, mine, shared: hasShared, running, then }) => {
    const shown: boolean[] = [];
    queueLinks.set({
      sprintCards: () => sprint.cards,
      sprintWindowOpen: () => sprint.open,
      showSprintWindow: (open) => void shown.push(open),
      sprintCardOn: () => (sprint.on ? { connection_id: "1", board_id: "b1", task_id: sprint.on } : null),
    });
    if (mine) cacheQueue(bed, [card("q")]);
    if (running) bed.timer.running = sessionOn({ task_id: running });
    useUiStore.setState({ queueWindow: window, spaceId: 5, sharedWork: hasShared ? shared(5) : null });
    let claimed = false;
    onOpenQueueKey({ ...context(), otherDialogOpen: window !== null || sprint.open, claim: () => (claimed = true) });
    const ui = useUiStore.getState();
    if (then === "none") {
      expect([claimed, toasts()]).toEqual([true, [{ kind: "info", message: "No queue yet. Queue a column, or cards, on a board." }]]);
      return;
    }
    expect(ui.queueWindow).toBe(then === "sprint" ? null : then);
    expect(shown).toEqual(then === "sprint" ? [true] : sprint.open ? [false] : []);
  });

  it("stays quiet over another dialog when no queue window is open", () => {
    cacheQueue(bed, [card("q")]);
    onOpenQueueKey({ ...context(), otherDialogOpen: true });
    expect(useUiStore.getState().queueWindow).toBeNull();
  });

  it("leaves a shared queue of another space out", () => {
    useUiStore.setState({ spaceId: 5, sharedWork: shared(6) });
    onOpenQueueKey(context());
    expect(toasts()).toEqual([{ kind: "info", message: "No queue yet. Queue a column, or cards, on a board." }]);
  });
});
