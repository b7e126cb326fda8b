// @vitest-environment jsdom
// The queue and sprint widgets over a registered queue summary; nothing while the slot is empty.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { resetFocusLinks, setFocusLinks, type QueueSummary } from "./links.ts";
import { QueueButton, QueueOrSprintButton, QueueStrip } from "./QueueWidgets.tsx";

const takeNext = vi.fn();
const summary = (over: Partial<QueueSummary>): QueueSummary => ({ kind: "queue", left: 3, next: { title: "Call Acme" }, takeNext, ...over });

beforeEach(() => {
  resetFocusLinks();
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
    setFocusLinks({ useQueue: () => summary(over) });
    render(<QueueStrip />);
    for (const text of texts) expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("moves on in the queue from the strip and the start view's button", () => {
    setFocusLinks({ useQueue: () => summary({}) });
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
    setFocusLinks({ useQueue: () => summary(over) });
    render(<QueueButton />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(useUiStore.getState().queueWindow).toBe("mine");
  });

  it("says the way back into a sprint", () => {
    setFocusLinks({ useQueue: () => summary({ kind: "sprint", left: 4 }) });
    render(<QueueOrSprintButton />);
    expect(screen.getByRole("button", { name: "Back to your sprint: Call Acme · 4 left" })).toBeInTheDocument();
  });
});
