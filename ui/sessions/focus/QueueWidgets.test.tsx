// @vitest-environment jsdom
// The queue and sprint widgets over a registered queue summary; nothing while the slot is empty.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { focusLinks, type QueueSummary } from "./links.ts";
import { setRunning } from "../chain.ts";
import { timerBed } from "../test/bed.ts";
import { session, T0 } from "../test/recordingHub.ts";
import { ActiveTaskTime, QueueButton, QueueOrSprintButton, QueueStrip } from "./QueueWidgets.tsx";

const takeNext = vi.fn();
const summary = (over: Partial<QueueSummary>): QueueSummary => ({ kind: "queue", left: 3, next: { title: "Call Acme" }, takeNext, ...over });

beforeEach(() => {
  takeNext.mockClear();
  useUiStore.setState({ ...uiDefaults() });
});
afterEach(() => cleanup());

describe("queue widgets", () => {
  it("show nothing while no queue is registered", () => {
    const { container } = render(
      <>
        <QueueStrip />
        <QueueButton />
        <QueueOrSprintButton />
      </>,
    );
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    ["the next task", {}, ["Queue · 3 left", "Next: Call Acme"]],
    ["a watched column", { next: null, watching: "Inbox" }, ["Queue · 3 left", "Watching Inbox for new ones"]],
    ["skipped cards", { next: null, left: 0, skipped: 2 }, ["Queue · 0 left", "2 skipped, waiting for you"]],
  ])("strip: %s", (_name, over, texts) => {
    focusLinks.set({ useQueue: () => summary(over) });
    render(<QueueStrip />);
    for (const text of texts) expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("moves on in the queue from the strip and the start view's button", () => {
    focusLinks.set({ useQueue: () => summary({}) });
    render(
      <>
        <QueueStrip />
        <QueueOrSprintButton />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    fireEvent.click(screen.getByRole("button", { name: "Next in your queue: Call Acme · 3 left" }));
    expect(takeNext).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a queue", {}, "Queue · 3"],
    ["a sprint", { kind: "sprint" as const, index: 2, total: 5 }, "Sprint · 2 of 5"],
    ["a paused sprint card", { kind: "sprint" as const, index: 2, total: 5, paused: "Call Acme" }, "Paused: Call Acme"],
  ])("header button for %s reads %s and opens the queue", (_name, over, label) => {
    focusLinks.set({ useQueue: () => summary(over) });
    render(<QueueButton />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(useUiStore.getState().queueWindow).toBe("mine");
  });

  it("says the way back into a sprint", () => {
    focusLinks.set({ useQueue: () => summary({ kind: "sprint", left: 4 }) });
    render(<QueueOrSprintButton />);
    expect(screen.getByRole("button", { name: "Back to your sprint: Call Acme · 4 left" })).toBeInTheDocument();
  });
});

describe("the header's task time", () => {
  const bed = timerBed();

  it("turns once a second, at the task's own second edges, in a box that keeps its size", async () => {
    // Begun 10.3 s ago: the task's time reads 00:10 and turns to 00:11 as 10.5 s have passed.
    setRunning(session({ started_at: T0 - 10_000, events: [{ type: "start", at: T0 - 10_000 }] }));
    let renders = 0;
    render(
      <QueryClientProvider client={bed.qc}>
        <Profiler id="time" onRender={() => (renders += 1)}>
          <ActiveTaskTime />
        </Profiler>
      </QueryClientProvider>,
    );
    const box = screen.getByTestId("active-task-time");
    expect(box.textContent).toBe("00:10");
    const size = [box.style.width, box.style.height];
    const face = box.firstElementChild!;
    const digits = face.firstChild;
    renders = 0;
    const turns: { at: number; text: string }[] = [];
    const seen = new MutationObserver(() => turns.push({ at: Date.now(), text: box.textContent ?? "" }));
    seen.observe(box, { characterData: true, childList: true, subtree: true });
    for (let i = 0; i < 300; i++)
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1000 / 60);
      });
    seen.disconnect();
    // Five seconds: five turns, each at its edge (10.5 s, then each second), never a frame loop.
    expect(turns.map((t) => t.text)).toEqual(["00:11", "00:12", "00:13", "00:14", "00:15"]);
    for (const [i, turn] of turns.entries()) {
      const due = T0 + 500 + i * 1000;
      expect(turn.at - due).toBeGreaterThanOrEqual(0);
      expect(turn.at - due).toBeLessThanOrEqual(50);
    }
    // The digits turned by themselves, in the text they were first written to: no render of the box,
    // which kept its size.
    expect(renders).toBe(0);
    expect([box.style.width, box.style.height]).toEqual(size);
    expect(face.childNodes).toHaveLength(1);
    expect(face.firstChild).toBe(digits);
  });
});
