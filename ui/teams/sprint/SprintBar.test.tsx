// @vitest-environment jsdom
// The sidebar's sprint bar drawn from the store and the cache: where the sprint is, the card on or
// that the sprint waits on it, the slack against the budget, and which actions it offers.
import { act, render, renderHook, screen } from "@testing-library/react";
import { queryClient } from "../../core/cache/queryClient.ts";
import { activeSessionKey } from "../../sessions/index.ts";
import { myQueueKey } from "../queue/index.ts";
import { sessionOn, T0 } from "../queue/test/bed.ts";
import { sprintDeps } from "./links.ts";
import { useSprintProgress } from "./hooks.ts";
import { SprintBar } from "./SprintBar.tsx";
import { freshSprintCards } from "./rules.ts";
import { resetSprintStore, useSprintStore } from "./store.ts";
import { resetAll } from "../../core/links/index.ts";

const card = (id: string, allotted: number | null = null) => ({
  connection_id: "1",
  board_id: "b1",
  board_name: "Website",
  task_id: id,
  task_title: `Task ${id}`,
  allotted_minutes: allotted,
});

beforeEach(() => {
  resetSprintStore();
  sprintDeps.set({ now: () => T0, hub: () => ({ sessions: async () => [] }) as never });
  const cards = freshSprintCards([card("a"), card("b", 30), card("c")]);
  cards[0] = { ...cards[0], state: "done" };
  cards[1] = { ...cards[1], state: "on" };
  useSprintStore.setState({ cards, startedAt: T0 - 10 * 60_000, budgetMinutes: 45 });
});
afterEach(() => {
  queryClient.clear();
  resetAll();
  resetSprintStore();
});

describe("SprintBar", () => {
  it("shows the card on, the slack left of the budget, Skip, Queue with the queue's first, and End", () => {
    const on = sessionOn({ task_id: "b" }, { started_at: T0 - 5 * 60_000, events: [{ type: "start", at: T0 - 5 * 60_000 }] });
    queryClient.setQueryData(activeSessionKey, on);
    queryClient.setQueryData(myQueueKey, [{ connection_id: "1", board_id: "b9", board_name: "Other", task_id: "q", task_title: "Reply to Sam" }]);
    render(<SprintBar />);
    expect(screen.getByText("Sprint · 2 of 3")).toBeTruthy();
    expect(screen.getByTestId("sprint-bar-title").textContent).toBe("Task b");
    expect(screen.getByTestId("sprint-slack").textContent).toBe("40m left");
    expect(screen.getByTestId("sprint-slack").getAttribute("title")).toBe("40m left of the 45m you gave it");
    expect(screen.getByRole("button", { name: "Skip" }).getAttribute("title")).toBe("Skip this card and go on to the next");
    expect(screen.getByRole("button", { name: "Queue" }).getAttribute("title")).toBe(
      "Next in your queue: Reply to Sam. The sprint waits on this card; Back to your sprint returns to it.",
    );
    expect(screen.getByRole("button", { name: "End" }).getAttribute("title")).toBe("End the sprint here");
    expect(screen.queryByRole("button", { name: "Back to it" })).toBeNull();
  });

  it("while the timer is on something else, says the sprint is paused and offers Back to it, no Queue", () => {
    queryClient.setQueryData(activeSessionKey, sessionOn({ task_id: "elsewhere" }));
    queryClient.setQueryData(myQueueKey, [{ connection_id: "1", board_id: "b9", board_name: "Other", task_id: "q", task_title: "Reply to Sam" }]);
    render(<SprintBar />);
    expect(screen.getByTestId("sprint-bar-title").textContent).toBe("Paused · Task b");
    expect(screen.getByRole("button", { name: "Back to it" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Skip" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Queue" })).toBeNull();
  });

  it("draws nothing without a card on", () => {
    useSprintStore.setState({ cards: [] });
    const { container } = render(<SprintBar />);
    expect(container.textContent).toBe("");
  });
});

describe("the time spent on the card on, in a window that hides", () => {
  const setHidden = async (hidden: boolean) => {
    if (hidden) Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    else delete (document as { visibilityState?: string }).visibilityState;
    await act(async () => void document.dispatchEvent(new Event("visibilitychange")));
  };
  afterEach(() => {
    delete (document as { visibilityState?: string }).visibilityState;
    vi.useRealTimers();
  });

  it("ticks each second while shown, not at all while hidden, and catches up as the window shows", async () => {
    vi.useFakeTimers({ now: T0 });
    sprintDeps.set({ now: () => Date.now(), hub: () => ({ sessions: async () => [] }) as never });
    queryClient.setQueryData(activeSessionKey, sessionOn({ task_id: "b" }, { started_at: T0 - 5 * 60_000, events: [{ type: "start", at: T0 - 5 * 60_000 }] }));
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useSprintProgress();
    });
    const spent = () => Math.max(...result.current.values());
    expect(spent()).toBe(300);
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(spent()).toBe(302);

    await setHidden(true);
    const hiddenAt = renders;
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(renders).toBe(hiddenAt);
    expect(spent()).toBe(302);

    await setHidden(false);
    expect(spent()).toBe(307);
  });
});
