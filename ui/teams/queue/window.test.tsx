// @vitest-environment jsdom
// The queue window drawn: a card moved by "Do this next" shows at once (a failed save puts the
// order back), and a long queue draws only the rows within reach of its view, drawing again only
// when other rows come into reach.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Profiler } from "react";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useToastStore } from "../../core/toast/store.ts";
import { MyQueueWindow } from "./MyQueueWindow.tsx";
import { queueRowPx } from "./rules.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { cacheQueue, cachedIds, card, queueBed, task } from "./test/bed.ts";

const bed = queueBed();
const cards = (n: number) => Array.from({ length: n }, (_, i) => card(`t${i + 1}`, "b1", `Card ${i + 1}`));
/** The drawn rows as "<position>:<card number>". */
const drawnRows = () =>
  screen.getAllByTestId("queue-row").map((row) => {
    const [, position, cardNo] = /^(\d+)Card (\d+)/.exec(row.textContent ?? "") ?? [];
    return `${position}:${cardNo}`;
  });
/** Runs pending promise callbacks only: no timer fires meanwhile (the timers are fake). */
const settlePromises = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
const scrollListTo = (list: HTMLElement, top: number) => {
  Object.defineProperty(list, "scrollTop", { value: top, configurable: true });
  fireEvent.scroll(list);
};

afterEach(() => vi.useRealTimers());

describe("MyQueueWindow", () => {
  it("shows a card moved by Do this next before any timer runs, and puts the order back when the save fails", async () => {
    cacheQueue(bed, cards(4));
    useUiStore.setState({ queueWindow: "mine" });
    render(<MyQueueWindow />);
    expect(drawnRows()).toEqual(["1:1", "2:2", "3:3", "4:4"]);
    vi.useFakeTimers();
    bed.hub.hold = true;

    fireEvent.click(within(screen.getAllByTestId("queue-row")[2]).getByRole("button", { name: "Do this next" }));
    await settlePromises();
    expect(drawnRows()).toEqual(["1:3", "2:1", "3:2", "4:4"]);
    expect(bed.hub.sent.map((list) => list.map((c) => c.task_id))).toEqual([["t3", "t1", "t2", "t4"]]);

    bed.hub.failNext.push(new Error("The hub is down"));
    bed.hub.release();
    await settlePromises();
    expect(drawnRows()).toEqual(["1:1", "2:2", "3:3", "4:4"]);
    expect(cachedIds(bed)).toEqual(["t1", "t2", "t3", "t4"]);
    expect(useToastStore.getState().toasts.map((t) => t.kind)).toEqual(["error"]);
  });

  it("heads each run of subtasks with their parent's title, from the boards' cached tasks", () => {
    bed.qc.setQueryData(queryKeys.tasks("1", "b1"), [
      task("p1", { title: "Launch" }),
      task("a", { parent_id: "p1" }),
      task("b", { parent_id: "p1" }),
      task("c"),
    ]);
    cacheQueue(bed, [card("a"), card("b"), card("c"), card("x", "b2")]);
    useUiStore.setState({ queueWindow: "mine" });
    render(<MyQueueWindow />);
    const list = screen.getByTestId("queue-list");
    const lines = [...list.querySelectorAll(":scope > li")].map((li) =>
      li.getAttribute("data-testid") === "queue-row" ? `row ${li.querySelector("button")?.firstChild?.textContent}` : `heading ${li.textContent}`,
    );
    expect(lines).toEqual(["heading Launch", "row Task a", "row Task b", "row Task c", "row Task x"]);
  });

  it("draws only the rows within reach of the view, and draws again only when others come into reach", async () => {
    cacheQueue(bed, cards(500));
    useUiStore.setState({ queueWindow: "mine" });
    let commits = 0;
    render(
      <Profiler id="queue-window" onRender={() => commits++}>
        <MyQueueWindow />
      </Profiler>,
    );
    const list = screen.getByTestId("queue-list");
    expect(list.getAttribute("data-count")).toBe("500");
    const atTop = drawnRows();
    expect(atTop[0]).toBe("1:1");
    expect(atTop.length).toBeLessThan(25);
    scrollListTo(list, 5);
    await act(async () => {});
    const near = drawnRows();

    // Scrolling on within the same row keeps the same rows in reach: nothing is drawn again.
    const before = commits;
    for (const top of [12, 30, 39]) scrollListTo(list, top);
    await act(async () => {});
    expect(commits).toBe(before);
    expect(drawnRows()).toEqual(near);

    scrollListTo(list, 399 * queueRowPx.row);
    await act(async () => {});
    expect(commits).toBe(before + 1);
    const far = drawnRows();
    expect(far).toContain("400:400");
    expect(far).not.toContain("1:1");
    expect(far.length).toBeLessThan(25);
    // What is not drawn keeps its height, so the scroll bar and the position stay true.
    const [above] = list.querySelectorAll<HTMLElement>(":scope > li[aria-hidden]");
    const firstDrawn = Number(far[0].split(":")[0]);
    expect(above.style.height).toBe(`${(firstDrawn - 1) * queueRowPx.row}px`);
  });
});
