// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { countPointedOpen, pointedCard } from "../../core/shortcuts/index.ts";
import { touchMode } from "../../core/theme/index.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { boardActions } from "../actions.ts";
import { listKey } from "../cache.ts";
import { boardBed, flush, toasts } from "../test/bed.ts";
import { board, cols, task } from "../test/fixtures.ts";
import { BoardScreen } from "./BoardScreen.tsx";
import { giveTasks } from "./bulk.ts";
import { LoadingNote } from "./LoadingNote.tsx";

const bed = boardBed();

beforeEach(() => {
  // The screens read the hub through the cache: seeded entries stand, and nothing reaches a network.
  vi.stubGlobal("fetch", () => new Promise(() => undefined));
});
afterEach(() => vi.unstubAllGlobals());

function seed(b: Board, tasks: Task[]) {
  bed.qc.setQueryData(queryKeys.boards, [b]);
  bed.qc.setQueryData(queryKeys.workspaces, []);
  bed.qc.setQueryData(listKey(b), tasks);
  useUiStore.setState({ boardKey: `${b.connection_id}:${b.id}`, route: "board" });
}

const wrap = (node: ReactNode) => render(<QueryClientProvider client={bed.qc}>{node}</QueryClientProvider>);

describe("LoadingNote", () => {
  it.each([
    [0, "Loading Launch from Trello…"],
    [4000, "Loading Launch from Trello… The first look at a Trello board can take a few seconds."],
    [15000, "This is taking longer than usual. Try again"],
  ])("after %i ms from a provider", async (ms, text) => {
    const retry = vi.fn();
    render(<LoadingNote what="Launch" provider="trello" onRetry={retry} />);
    await act(() => vi.advanceTimersByTimeAsync(ms));
    expect(screen.getByRole("status").textContent).toBe(text);
    if (ms === 15000) {
      fireEvent.click(screen.getByRole("button", { name: "Try again" }));
      expect(retry).toHaveBeenCalledTimes(1);
    }
  });

  it("leaves out the provider for native boards and says it is still going", async () => {
    render(<LoadingNote what="your boards" provider="native" onRetry={() => undefined} />);
    expect(screen.getByRole("status").textContent).toBe("Loading your boards…");
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(screen.getByRole("status").textContent).toBe("Loading your boards… Still going.");
  });
});

describe("the board screen", () => {
  const chips = () => within(screen.getByRole("group", { name: "Statuses" })).getAllByRole("button");

  it("opens a board that cannot take tasks as a list with its done cards hidden", async () => {
    const convo = board({ creatable: false, provider: "missive" });
    seed(convo, [task("a", { title: "Open thread" }), task("d", { title: "Closed thread", column_id: "done" })]);
    wrap(<BoardScreen />);
    await flush();
    expect(screen.getByRole("radio", { name: "List" }).getAttribute("aria-checked")).toBe("true");
    expect(document.querySelector("[data-task-list]")).not.toBeNull();
    expect(chips().map((c) => [c.textContent, c.getAttribute("aria-pressed")])).toEqual([
      ["To do1", "true"],
      ["Doing0", "true"],
      ["Review0", "true"],
      ["Done1", "false"],
    ]);
    expect(screen.getByText("Open thread")).toBeTruthy();
    expect(screen.queryByText("Closed thread")).toBeNull();
  });

  it("keeps the last visible column's chip on", async () => {
    seed(board(), [task("a")]);
    wrap(<BoardScreen />);
    await flush();
    for (const chip of chips()) fireEvent.click(chip);
    expect(chips().map((c) => c.getAttribute("aria-pressed"))).toEqual(["false", "false", "false", "true"]);
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Done"]);
    fireEvent.click(chips()[3]!);
    expect(chips()[3]!.getAttribute("aria-pressed")).toBe("true");
  });

  it("searches titles, people and labels and picks cards with Ctrl and Shift", async () => {
    seed(board(), [
      task("a", { title: "Alpha" }),
      task("b", { title: "Beta", labels: ["ops"] }),
      task("c", { title: "Gamma" }),
      task("d", { title: "Delta", column_id: "doing" }),
    ]);
    wrap(<BoardScreen />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Alpha" }), { ctrlKey: true });
    fireEvent.click(screen.getByRole("button", { name: "Gamma" }), { shiftKey: true });
    expect(screen.getByRole("toolbar", { name: "3 picked" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("toolbar")).toBeNull();
    fireEvent.change(screen.getByRole("searchbox", { name: "Search tasks" }), { target: { value: "OPS" } });
    expect(document.querySelectorAll("[data-card]").length).toBe(1);
    expect(screen.getByRole("button", { name: "Beta" })).toBeTruthy();
  });
});

describe("headings on the board screen", () => {
  const headings = board({ parents_as_headings: true });
  const family = (last: string) => [
    task("p", { title: "Paint the kitchen", column_id: "doing" }),
    task("s1", { parent_id: "p", column_id: "done" }),
    task("s2", { parent_id: "p", column_id: last }),
  ];
  const parentWrites = () =>
    bed.hub
      .of("updateTask")
      .filter((c) => c.args[2] === "p")
      .map((c) => c.args[3]);

  it("finishes a heading when the list brings its last subtask done from elsewhere", async () => {
    seed(headings, family("doing"));
    bed.hub.answer("updateTask", (_c, _b, id, patch) => task(id, patch as Partial<Task>));
    wrap(<BoardScreen />);
    await flush();
    expect(parentWrites()).toEqual([]);
    // Another window, device or the hub moved the last subtask; the list is read again.
    act(() => bed.qc.setQueryData(listKey(headings), family("done")));
    await flush();
    expect(parentWrites()).toEqual([{ column_id: "done" }]);
    expect(bed.qc.getQueryData<Task[]>(listKey(headings))!.find((t) => t.id === "p")!.column_id).toBe("done");
    expect(useUiStore.getState().autoFinished).toEqual({ "1:b1:p": true });
  });

  it("finishes a heading once when its last subtask is completed here, and says so", async () => {
    seed(headings, family("doing"));
    bed.hub.answer("updateTask", (_c, _b, id, patch) => task(id, patch as Partial<Task>));
    bed.hub.answer("completeTask", (_c, _b, id) => task(id, { parent_id: "p", column_id: "done" }));
    wrap(<BoardScreen />);
    await flush();
    await act(() => boardActions(() => headings).complete(family("doing")[2]!, { asked: true }));
    await flush();
    expect(parentWrites()).toEqual([{ column_id: "done" }]);
    expect(toasts().map((t) => t.message)).toContain("Everything under “Paint the kitchen” is done, so it is too.");
  });
});

describe("the focus pill", () => {
  it("tells how to open the focused card and goes with Escape", async () => {
    seed(board(), [task("a", { title: "Alpha" })]);
    wrap(<BoardScreen />);
    await flush();
    fireEvent.focus(screen.getByRole("button", { name: "Alpha" }));
    expect(screen.getByText("Alpha press ↵ Enter or")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(useUiStore.getState().openTask?.task_id).toBe("a");
    useUiStore.getState().showTask(null);
    await flush();
    fireEvent.keyDown(screen.getByRole("button", { name: "Alpha" }), { key: "Escape" });
    expect(screen.queryByText("Alpha press ↵ Enter or")).toBeNull();
  });
});

describe("giving cards to people", () => {
  it("gives only the cards that change and puts back who was on each with Undo", async () => {
    const b = board();
    const list = [task("a", { title: "Alpha", assignees: [{ id: 2, name: "Grace" }] }), task("b", { title: "Beta" })];
    bed.qc.setQueryData(listKey(b), list);
    bed.hub.answer("updateTask", (_c, _b, id, patch) => ({ ...list.find((t) => t.id === id)!, ...(patch as object) }));
    const actions = boardActions(() => b);
    await giveTasks(
      actions,
      list,
      [
        { id: 2, name: "Grace" },
        { id: 7, name: "Ada" },
      ],
      ["Grace", "you"],
    );
    expect(bed.hub.of("updateTask").map((c) => [c.args[2], c.args[3]])).toEqual([
      [
        "a",
        {
          assignees: [
            { id: 2, name: "Grace" },
            { id: 7, name: "Ada" },
          ],
        },
      ],
      [
        "b",
        {
          assignees: [
            { id: 2, name: "Grace" },
            { id: 7, name: "Ada" },
          ],
        },
      ],
    ]);
    expect(toasts().at(-1)).toEqual({ kind: "success", message: "Gave 2 cards to Grace and you", action: "Undo" });
    await useToastStore.getState().toasts.at(-1)!.action!.run();
    expect(
      bed.hub
        .of("updateTask")
        .slice(2)
        .map((c) => [c.args[2], c.args[3]]),
    ).toEqual([
      ["a", { assignees: [{ id: 2, name: "Grace" }] }],
      ["b", { assignees: [] }],
    ]);
  });

  it.each([
    [1, "They’re on it already."],
    [2, "They’re on all of them already."],
  ])("says so when nothing changes for %i card(s)", async (n, message) => {
    const list = [task("a", { assignees: [{ id: 2, name: "Grace" }] }), task("b", { assignees: [{ id: 2, name: "Grace" }] })].slice(0, n);
    await giveTasks(
      boardActions(() => board()),
      list,
      [{ id: 2, name: "Grace" }],
      ["Grace"],
    );
    expect(bed.hub.of("updateTask")).toHaveLength(0);
    expect(toasts().at(-1)?.message).toBe(message);
  });
});

void cols;

describe("dates on cards and rows", () => {
  // Monday 5 January 2026, 18:00 in Tokyo; a day-only value is the start of its day there.
  const dayInTokyo = (iso: string) => new Date(Date.parse(`${iso}T00:00:00+09:00`)).toISOString();
  const cases: [string, Partial<Task>, string[]][] = [
    ["a start later today shows its time", { start_at: "2026-01-05T10:00:00Z", start_has_time: true }, ["Starts 19:00"]],
    ["a day-only due date of today is not overdue yet", { due_at: dayInTokyo("2026-01-05") }, ["Due Today"]],
    ["a due date tomorrow", { due_at: dayInTokyo("2026-01-06") }, ["Due Tomorrow"]],
    ["a due day gone by", { due_at: dayInTokyo("2026-01-03") }, ["Overdue: was due 3 Jan"]],
    ["a due day gone by on a done card", { due_at: dayInTokyo("2026-01-03"), column_id: "done" }, ["Due 3 Jan"]],
    ["a due time passed earlier today", { due_at: "2026-01-05T08:00:00Z", due_has_time: true }, ["Overdue: was due 17:00"]],
    [
      "a start this week and a due time more than 300 days away",
      { start_at: dayInTokyo("2026-01-08"), due_at: "2027-02-01T00:30:00Z", due_has_time: true },
      ["Starts Thu 8", "Due 1 Feb 2027 09:30"],
    ],
  ];
  const titles = (el: Element) => [...el.querySelectorAll("[title]")].map((e) => e.getAttribute("title")!).filter((t) => /^(Starts|Due|Overdue)/.test(t));

  describe.each(["kanban", "list"] as const)("in the %s view", (view) => {
    it.each(cases)("%s", async (_name, dates, expected) => {
      bed.qc.setQueryData(queryKeys.me, { id: 1, name: "Ada", email: "ada@example.com", settings: { timezone: "Asia/Tokyo" } });
      seed(board(), [task("a", { title: "Alpha", ...dates })]);
      useUiStore.setState({ boardView: view });
      wrap(<BoardScreen />);
      await flush();
      if (view === "list" && dates.column_id === "done") fireEvent.click(screen.getByRole("button", { name: "Show 1 done" }));
      const card = document.querySelector(view === "kanban" ? '[data-card="a"]' : '[data-row="a"]')!;
      expect(titles(card)).toEqual(expected);
    });
  });
});

describe("the card under the pointer", () => {
  it("is the pointed card while hovered, and its O hint goes once the key has opened pointed cards three times", async () => {
    localStorage.removeItem("vantle.pointedOpens");
    const b = board({ provider: "clickup", columns: cols });
    seed(b, [task("a", { url: "https://app.clickup.com/t/a" }), task("b")]);
    wrap(<BoardScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const a = screen.getByRole("button", { name: "Task a" });
    fireEvent.pointerEnter(a);
    expect(pointedCard()).toEqual({ connection_id: "1", board_id: "b1", task_id: "a" });
    fireEvent.pointerLeave(screen.getByRole("button", { name: "Task b" }));
    expect(pointedCard()?.task_id).toBe("a");
    fireEvent.pointerLeave(a);
    expect(pointedCard()).toBeNull();

    expect(screen.getAllByRole("button", { name: "Press O to open in ClickUp" })).toHaveLength(1);
    act(() => {
      for (let i = 0; i < 3; i++) countPointedOpen();
    });
    expect(screen.queryByRole("button", { name: "Press O to open in ClickUp" })).toBeNull();
  });
});

describe("cards on a touch screen", () => {
  afterEach(() => touchMode.setState({ setting: "off" }));

  it("open on a tap only once focused a moment before, drag by their grip, and show their buttons", async () => {
    touchMode.setState({ setting: "on" });
    seed(board(), [task("a")]);
    wrap(<BoardScreen />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    const a = screen.getByRole("button", { name: "Task a" });
    expect(a.querySelector("[data-grip]")).not.toBeNull();
    expect(within(a).getByRole("button", { name: "Complete" })).toBeTruthy();

    fireEvent.focus(a);
    fireEvent.click(a);
    expect(useUiStore.getState().openTask).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(600));
    fireEvent.click(a);
    expect(useUiStore.getState().openTask?.task_id).toBe("a");
  });
});
