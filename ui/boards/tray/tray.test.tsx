// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Session, SprintCard, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { boardActions } from "../actions.ts";
import { listKey } from "../cache.ts";
import { boardBed, flush } from "../test/bed.ts";
import { board, task } from "../test/fixtures.ts";
import { formatDuration as formatDurationOf } from "../../sessions/model/format.ts";
import { DateField, TitleEditor } from "./fields.tsx";
import { DescriptionEditor } from "./DescriptionEditor.tsx";
import { safeLink } from "../model/index.ts";
import { TaskTray } from "./TaskTray.tsx";
import { timeTiles } from "./TaskTime.tsx";
import { ProviderFields } from "./ProviderFields.tsx";
import { toasts } from "../test/bed.ts";
import { installExternalLinks } from "../../frame/app/links.ts";
import { activeSessionKey } from "../../sessions/keys.ts";
import { recordingHub as timerHub, session, T0, type RecordingHub as TimerHub } from "../../sessions/test/recordingHub.ts";
import { timerDeps } from "../../sessions/links.ts";
import { boardPageLinks } from "../page/links.ts";
import { boardSlots } from "../slots.tsx";
import { CardTimerPicker } from "./TimerPickerSlot.tsx";
import { Dialog } from "../../core/kit/index.ts";
import { resetAll } from "../../core/links/index.ts";

const bed = boardBed();
beforeEach(() => vi.stubGlobal("fetch", () => new Promise(() => undefined)));
afterEach(() => vi.unstubAllGlobals());

const wrap = (node: ReactNode) => render(<QueryClientProvider client={bed.qc}>{node}</QueryClientProvider>);

function openTray(b: Board, t: Task) {
  bed.qc.setQueryData(queryKeys.boards, [b]);
  bed.qc.setQueryData(listKey(b), [t]);
  bed.qc.setQueryData(queryKeys.task(t.connection_id, t.board_id, t.id), t);
  useUiStore.getState().showTask({ connection_id: t.connection_id, board_id: t.board_id, task_id: t.id, title: t.title });
}

/** The description's Markdown reader is loaded on first use: wait until it has replaced the plain text. */
async function markdownShown() {
  for (let i = 0; i < 20 && document.querySelector("[data-description] > p.whitespace-pre-wrap"); i++) {
    await act(async () => {
      await import("./DescriptionMarkdown.tsx");
      await vi.advanceTimersByTimeAsync(0);
    });
  }
  expect(document.querySelector("[data-description] > p.whitespace-pre-wrap")).toBeNull();
}

describe("the tray", () => {
  it("closes on Escape only once the status list over it has closed", async () => {
    const b = board();
    openTray(b, task("a", { title: "Alpha" }));
    wrap(<TaskTray />);
    await flush();
    fireEvent.click(screen.getByTitle("Change status (M)"));
    expect(screen.getByRole("listbox")).toBeTruthy();
    fireEvent.keyDown(screen.getByRole("listbox"), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(useUiStore.getState().openTask).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(useUiStore.getState().openTask).toBeNull();
  });

  it("closes a dialog opened from the tray with one Escape, the tray staying open", async () => {
    const closes: string[] = [];
    function Picker() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" onClick={() => setOpen(true)}>
            Pick
          </button>
          <Dialog
            open={open}
            onClose={() => {
              closes.push("dialog");
              setOpen(false);
            }}
            title="Pick one"
          >
            <input aria-label="Search" />
          </Dialog>
        </>
      );
    }
    const off = boardSlots.fill("descriptionActions", Picker);
    try {
      openTray(board(), task("a", { title: "Alpha", description: "Agenda" }));
      wrap(<TaskTray />);
      await flush();
      fireEvent.click(screen.getByRole("button", { name: "Pick" }));
      await flush();
      // One press, where the keyboard sends it: the field that has the focus.
      fireEvent.keyDown(screen.getByRole("textbox", { name: "Search" }), { key: "Escape" });
      await flush();
      expect(closes).toEqual(["dialog"]);
      expect(useUiStore.getState().openTask).not.toBeNull();
    } finally {
      off();
    }
  });

  it("keeps the tray open under a confirmation", async () => {
    openTray(board(), task("a", { title: "Alpha" }));
    wrap(<TaskTray />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Complete" }));
    await flush();
    expect(useUiStore.getState().confirm?.title).toBe("Complete this task?");
    expect(useUiStore.getState().confirm?.body).toBe("“Alpha” moves to Done.");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(useUiStore.getState().openTask).not.toBeNull();
  });

  it("explains a task whose board is gone", async () => {
    bed.qc.setQueryData(queryKeys.boards, []);
    bed.qc.setQueryData(queryKeys.allBoards, []);
    useUiStore.getState().showTask({ connection_id: "1", board_id: "gone", task_id: "x", title: "Old task" });
    wrap(<TaskTray />);
    await flush();
    expect(screen.getByText("Its board is no longer in your list, so it cannot be opened here. Its time is still in the Ledger.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Old task" })).toBeTruthy();
  });

  it("walks the column with the arrow keys and has no next card after the last", async () => {
    const b = board();
    const list = [task("a", { title: "Alpha" }), task("b", { title: "Beta" })];
    openTray(b, list[0]!);
    bed.qc.setQueryData(listKey(b), list);
    bed.qc.setQueryData(queryKeys.task("1", "b1", "b"), list[1]);
    wrap(<TaskTray />);
    await flush();
    expect(screen.getByText("To do · 1 of 2")).toBeTruthy();
    fireEvent.keyDown(window, { key: "ArrowDown" });
    await flush();
    expect(useUiStore.getState().openTask?.task_id).toBe("b");
    expect(screen.getByText("To do · 2 of 2")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Next card (down arrow)" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("field editors", () => {
  it("puts back an emptied title with its message and sends nothing", async () => {
    const b = board();
    const t = task("a", { title: "Alpha" });
    wrap(<TitleEditor board={b} task={t} actions={boardActions(() => b)} />);
    const field = screen.getByRole("textbox", { name: "Title" }) as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByRole("alert").textContent).toBe("A task needs a title.");
    fireEvent.blur(field);
    await flush();
    expect(field.value).toBe("Alpha");
    expect(screen.getByRole("alert").textContent).toBe("A task needs a title — kept the previous one.");
    expect(bed.hub.of("updateTask")).toHaveLength(0);
  });

  it("shows a title changed on the hub, but never over an edit in hand", async () => {
    const b = board();
    const editor = (title: string) => (
      <QueryClientProvider client={bed.qc}>
        <TitleEditor board={b} task={task("a", { title })} actions={boardActions(() => b)} />
      </QueryClientProvider>
    );
    const { rerender } = render(editor("Alpha"));
    const field = screen.getByRole("textbox", { name: "Title" }) as HTMLTextAreaElement;
    rerender(editor("Alpha from elsewhere"));
    expect(field.value).toBe("Alpha from elsewhere");

    // Emptied, then the hub's copy catches up before the field is left: the emptied title is still
    // refused with its message, and the hub's title comes back.
    fireEvent.change(field, { target: { value: "" } });
    rerender(editor("Alpha again"));
    expect(field.value).toBe("");
    fireEvent.blur(field);
    await flush();
    expect(field.value).toBe("Alpha again");
    expect(screen.getByRole("alert").textContent).toBe("A task needs a title — kept the previous one.");

    // A half-typed title stays as it is while the hub's changes.
    fireEvent.change(field, { target: { value: "Alpha, half" } });
    rerender(editor("Alpha once more"));
    expect(field.value).toBe("Alpha, half");
    expect(bed.hub.of("updateTask")).toHaveLength(0);
  });

  it("refuses a due date before the start and sends nothing", async () => {
    const b = board({ dates: { start: true, due: true, time: false } });
    const t = task("a", { start_at: "2026-03-20T00:00:00.000Z", due_at: null });
    wrap(<DateField board={b} task={t} which="due" actions={boardActions(() => b)} zone="UTC" now={Date.parse("2026-03-10T09:00:00Z")} done={false} />);
    fireEvent.click(screen.getByRole("button", { name: "Pick from a calendar" }));
    fireEvent.change(screen.getByLabelText("Due"), { target: { value: "2026-03-18" } });
    await flush();
    expect(screen.getByRole("alert").textContent).toBe(
      "That is before the start (Fri 20 Mar). Give the due date a later day or time, or change the start first.",
    );
    expect(bed.hub.of("updateTask")).toHaveLength(0);
    fireEvent.change(screen.getByLabelText("Due"), { target: { value: "2026-03-21" } });
    await act(() => flush());
    expect(bed.hub.of("updateTask").map((c) => c.args[3])).toEqual([{ due_at: "2026-03-21T00:00:00.000Z", due_has_time: false }]);
  });

  it("takes its shake's timer with it when a refused field goes within the shake", async () => {
    const b = board({ dates: { start: true, due: true, time: false } });
    const t = task("a", { start_at: "2026-03-20T00:00:00.000Z", due_at: null });
    const view = wrap(
      <DateField board={b} task={t} which="due" actions={boardActions(() => b)} zone="UTC" now={Date.parse("2026-03-10T09:00:00Z")} done={false} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Pick from a calendar" }));
    const before = vi.getTimerCount();
    fireEvent.change(screen.getByLabelText("Due"), { target: { value: "2026-03-18" } });
    expect(screen.getByRole("alert")).toBeTruthy();
    expect(vi.getTimerCount()).toBe(before + 1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(before);
  });

  it("ticks the box clicked among identical lines, shows HTML as text and leaves javascript links dead", async () => {
    const b = board();
    const description = "- [ ] call\n- [ ] call\n\n<b>bold</b> and [bad](javascript:alert(1))";
    const t = task("a", { description });
    bed.hub.answer("updateTask", (_c, _b, id, patch) => task(id, patch as Partial<Task>));
    wrap(<DescriptionEditor board={b} task={t} actions={boardActions(() => b)} />);
    await markdownShown();
    const markdown = document.querySelector("[data-description]")!;
    expect(markdown.querySelector("b")).toBeNull();
    expect(markdown.querySelector("a")?.getAttribute("href")).toBeNull();
    const boxes = screen.getAllByRole("checkbox");
    expect(boxes).toHaveLength(2);
    fireEvent.click(boxes[1]!);
    await flush();
    expect(bed.hub.of("updateTask").map((c) => c.args[3])).toEqual([{ description: "- [ ] call\n- [x] call\n\n<b>bold</b> and [bad](javascript:alert(1))" }]);
  });

  it("draws a description's image from the hub and leaves one from elsewhere to the reader's click", async () => {
    const fetched: unknown[] = [];
    vi.stubGlobal("fetch", (url: unknown) => {
      fetched.push(url);
      return new Promise(() => undefined);
    });
    useAuthStore.setState({ hubUrl: "http://127.0.0.1:8000", token: "t", user: { id: 1 } });
    const b = board();
    const description =
      "![map](http://127.0.0.1:8000/files/f1/map.png) and ![router](http://192.168.1.1/x.png) in [a link ![logo](https://example.com/l.png)](https://example.com)";
    wrap(<DescriptionEditor board={b} task={task("a", { description })} actions={boardActions(() => b)} />);
    await markdownShown();
    const markdown = document.querySelector("[data-description]")!;
    expect([...markdown.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual(["http://127.0.0.1:8000/files/f1/map.png"]);
    expect(within(markdown as HTMLElement).getByRole("button", { name: "Show the image “router” from 192.168.1.1" })).toBeInTheDocument();
    expect(within(markdown as HTMLElement).getByRole("button", { name: "Show the image “logo” from example.com" })).toBeInTheDocument();
    expect(fetched).toEqual([]);
  });

  it.each([
    ["with", true],
    ["without", false],
  ])("opens a description link outside the page once, %s the window's link handler", async (_name, windowHandler) => {
    // Outside the desktop shell a link opens through window.open: count the opens.
    const opened: unknown[] = [];
    vi.stubGlobal("open", (url: string) => {
      opened.push(url);
      return null;
    });
    const remove = windowHandler ? installExternalLinks(document) : () => {};
    try {
      const b = board();
      wrap(<DescriptionEditor board={b} task={task("a", { description: "See [the docs](https://example.com/docs?x=1)" })} actions={boardActions(() => b)} />);
      await markdownShown();
      fireEvent.click(screen.getByRole("link", { name: "the docs" }));
      await flush();
      expect(opened).toEqual(["https://example.com/docs?x=1"]);
    } finally {
      remove();
    }
  });

  it.each([
    ["https://example.com/a?b=1", "https://example.com/a?b=1"],
    ["mailto:sam@example.com", "mailto:sam@example.com"],
    ["javascript:alert(1)", null],
    ["JaVaScRiPt:alert(1)", null],
    ["data:text/html,hi", null],
    ["/relative", null],
  ])("opens %s as %s", (href, opened) => {
    expect(safeLink(href)).toBe(opened);
  });
});

describe("provider fields", () => {
  it("shows read-only fields, refuses a non-number for a number field and saves a changed one", async () => {
    const b = board({ provider: "clickup" });
    const t = task("a", {
      fields: { Priority: "urgent", Billable: true, Estimate: 3 },
      editable_fields: [{ id: "f1", name: "Estimate", type: "number", value: 3 }],
    });
    bed.hub.answer("updateTask", () => t);
    wrap(<ProviderFields board={b} task={t} actions={boardActions(() => b)} loading={false} />);
    expect(screen.getByRole("region", { name: "ClickUp fields" })).toBeTruthy();
    expect(screen.getByText("✓")).toBeTruthy();
    expect(screen.getByText("urgent").className).toContain("text-danger");
    fireEvent.click(screen.getByRole("button", { name: "3" }));
    fireEvent.change(screen.getByLabelText("Estimate"), { target: { value: "three" } });
    fireEvent.keyDown(screen.getByLabelText("Estimate"), { key: "Enter" });
    await flush();
    expect(toasts().at(-1)?.message).toBe("Estimate takes a number.");
    expect(bed.hub.of("updateTask")).toHaveLength(0);
    fireEvent.change(screen.getByLabelText("Estimate"), { target: { value: "5" } });
    fireEvent.keyDown(screen.getByLabelText("Estimate"), { key: "Enter" });
    await flush();
    expect(bed.hub.of("updateTask").map((c) => c.args[3])).toEqual([{ custom_fields: { f1: 5 } }]);
  });
});

describe("time tiles", () => {
  const x = (status: string, minutes: number, amount: number | null = null) => ({
    id: minutes,
    started_at: 0,
    ended_at: 0,
    status,
    focus_seconds: minutes * 60,
    billable_minutes: minutes,
    amount,
    currency: "EUR",
  });
  it.each([
    ["a board that does not bill counts sessions", {}, [x("tracked", 30), x("tracked", 15)], ["Total", "Sessions"], "2"],
    ["a billed entry brings the money tiles", {}, [x("billed", 60, 90), x("unbilled", 30, 45)], ["Total", "Billable", "Billed", "Unbilled"], "1.5 h"],
    [
      "a billing board brings them with no entry billed yet",
      { link: { client_name: "Acme" } },
      [x("tracked", 30)],
      ["Total", "Billable", "Billed", "Unbilled"],
      "0.5 h",
    ],
  ])("%s", (_name, over, sessions, labels, second) => {
    const tiles = timeTiles(board(over as Partial<Board>), sessions, 5400);
    expect(tiles.map((t) => t.label)).toEqual(labels);
    expect(tiles[1]!.value).toBe(second);
    expect(tiles[0]!.value).toBe(formatDurationOf(5400));
  });

  it("accents unbilled money above nothing", () => {
    const tiles = timeTiles(board(), [x("unbilled", 30, 45)], 1800);
    expect(tiles.find((t) => t.label === "Unbilled")?.accent).toBe(true);
    expect(timeTiles(board(), [x("billed", 30, 45)], 1800).find((t) => t.label === "Unbilled")?.accent).toBe(false);
  });
});

describe("the running session's line in the task's time", () => {
  // The tray's own clock, a second at a time, over a session the timer store holds as running.
  async function lineOver(running: ReturnType<typeof session>, seconds: number[]) {
    const b = board();
    const t = task("t1", { title: "Write the report" });
    bed.qc.setQueryData(activeSessionKey, running);
    bed.qc.setQueryData(queryKeys.taskTime("1", "b1", "t1"), { total_seconds: 0, last_worked_at: null, sessions: [running] });
    openTray(b, t);
    wrap(<TaskTray />);
    await flush();
    const lines: (string | null)[] = [];
    // Read just after each whole second, once the clock has ticked.
    let at = 0;
    for (const second of seconds) {
      await act(() => vi.advanceTimersByTimeAsync(second * 1000 + 10 - at));
      at = second * 1000 + 10;
      const row = document.querySelector('[data-session="1"]');
      lines.push(row && row.children.length > 1 ? row.lastElementChild!.textContent : null);
    }
    return lines;
  }

  it("an allotted timer counts what is left, then runs straight into overtime with no stop at a bell", async () => {
    // 45 minutes allotted, 2 seconds of them left when the tray opens.
    const running = session({
      mode: "allotted",
      work_minutes: 45,
      started_at: T0 - 45 * 60_000 + 2000,
      events: [{ type: "start", at: T0 - 45 * 60_000 + 2000 }],
    });
    expect(await lineOver(running, [0, 1, 2, 3, 62])).toEqual([
      "45m on this card · 00:02 left",
      "45m on this card · 00:01 left",
      "45m on this card · 00:00 over",
      "45m on this card · 00:01 over",
      "46m on this card · 01:00 over",
    ]);
  });

  it("a pomodoro stops at its bell as done until overtime is chosen", async () => {
    const running = session({
      mode: "pomodoro",
      work_minutes: 25,
      started_at: T0 - 25 * 60_000 + 1000,
      events: [{ type: "start", at: T0 - 25 * 60_000 + 1000 }],
    });
    expect(await lineOver(running, [0, 1, 61])).toEqual([
      "25m on this card · block 1, 00:01 left",
      "25m on this card · block 1, done",
      "25m on this card · block 1, done",
    ]);
  });
});

describe("the footer of the running task", () => {
  let timer: TimerHub;
  beforeEach(() => {
    timer = timerHub();
    timerDeps.set({ hub: () => timer });
  });
  const footer = () => document.querySelector("footer") as HTMLElement;
  const buttons = () =>
    within(footer())
      .getAllByRole("button")
      .map((b) => b.textContent);
  const runningA = (events: Session["events"], over: Partial<Session> = {}) =>
    session({
      connection_id: 1,
      board_id: "b1",
      task_id: "a",
      task_title: "Alpha",
      mode: "pomodoro",
      work_minutes: 25,
      started_at: T0 - 60_000,
      events,
      ...over,
    });

  it.each<[string, Session["events"], string[], string, string]>([
    [
      "working: Interruption, Stop and what is left of the block",
      [{ type: "start", at: T0 - 60_000 }],
      ["Interruption", "Stop", "24:00 left", "Complete"],
      "Go to the timer (24:00 left in this block)",
      "sendEvent:pause",
    ],
    [
      "paused: Resume, Stop and Paused",
      [
        { type: "start", at: T0 - 60_000 },
        { type: "pause", at: T0 - 30_000 },
      ],
      ["Resume", "Stop", "Paused", "Complete"],
      "Go to the timer",
      "sendEvent:resume",
    ],
  ])("%s; the main button sends its event", async (_name, events, expected, timerTitle, sent) => {
    timer.answer("sendEvent", () => runningA(events));
    openTray(board(), task("a", { title: "Alpha" }));
    bed.qc.setQueryData(activeSessionKey, runningA(events));
    wrap(<TaskTray />);
    await flush();
    expect(buttons()).toEqual(expected);
    expect(within(footer()).getByRole("button", { name: expected[2] }).getAttribute("title")).toBe(timerTitle);
    fireEvent.click(within(footer()).getByRole("button", { name: expected[0] }));
    await flush();
    expect(timer.log()).toContain(sent);
  });

  it("leaves the timer picker to a task that is not running", async () => {
    const off = boardSlots.fill("trayActions", CardTimerPicker);
    try {
      openTray(board(), task("a", { title: "Alpha" }));
      bed.qc.setQueryData(listKey(board()), [task("a", { title: "Alpha" }), task("b", { title: "Beta" })]);
      bed.qc.setQueryData(queryKeys.task("1", "b1", "b"), task("b", { title: "Beta" }));
      bed.qc.setQueryData(activeSessionKey, runningA([{ type: "start", at: T0 - 60_000 }]));
      wrap(<TaskTray />);
      await flush();
      expect(within(footer()).queryByText("Start with a different timer")).toBeNull();
      act(() => useUiStore.getState().showTask({ connection_id: "1", board_id: "b1", task_id: "b", title: "Beta" }));
      await flush();
      expect(within(footer()).getByText("Start with a different timer")).toBeTruthy();
    } finally {
      off();
    }
  });

  it("at the bell offers only the way to the timer", async () => {
    openTray(board(), task("a", { title: "Alpha" }));
    bed.qc.setQueryData(activeSessionKey, runningA([{ type: "start", at: T0 - 26 * 60_000 }], { started_at: T0 - 26 * 60_000 }));
    wrap(<TaskTray />);
    await flush();
    expect(buttons()).toEqual(["Running · go to timer", "Complete"]);
    fireEvent.click(within(footer()).getByRole("button", { name: "Running · go to timer" }));
    expect([useUiStore.getState().route, useUiStore.getState().openTask]).toEqual(["focus", null]);
  });

  it("asks a chained job's question on its running step instead of Complete this task?", async () => {
    const job = { chained: true, quote: null, prices_hidden: false, extras_need_ok: false, completed_at: null, bill_travel: false, yours: true };
    const step = (task_id: string, title: string) => ({
      task_id,
      title,
      done: false,
      running: false,
      extra: false,
      unpriced: false,
      billing: null,
      allotted_minutes: null,
      actual_seconds: 0,
      usual_seconds: null,
      value: null,
      area: null,
    });
    // The hub still names the running step as the job's next; the one after it starts next.
    bed.hub.answer("job", () => ({ next_task_id: "a", steps: [step("a", "Alpha"), step("b", "Tile the floor")] }));
    openTray(board({ job }), task("a", { title: "Alpha" }));
    bed.qc.setQueryData(activeSessionKey, runningA([{ type: "start", at: T0 - 60_000 }]));
    wrap(<TaskTray />);
    await flush();
    fireEvent.click(within(footer()).getByRole("button", { name: "Complete" }));
    await flush();
    expect(useUiStore.getState().confirm).toMatchObject({
      title: "End this step and start the next?",
      body: "This step is marked done and its time is kept; “Tile the floor” starts straight away.",
      confirmLabel: "Next step",
    });
  });
});

describe("the walk menu", () => {
  afterEach(() => resetAll());
  const sprintCard = (id: string, state: SprintCard["state"]): SprintCard => ({
    connection_id: "1",
    board_id: "b1",
    board_name: "Client work",
    task_id: id,
    task_title: `Task ${id}`,
    allotted_minutes: null,
    state,
  });
  const walkButton = () => screen.getByRole("button", { name: "Walk" });
  const pick = async (name: string) => {
    fireEvent.click(walkButton());
    fireEvent.click(within(screen.getByRole("menu", { name: "Walk" })).getByRole("menuitemcheckbox", { name }));
    await flush();
  };

  it("walks the sprint or the column, and stays while the column holds the one card", async () => {
    boardPageLinks.set({ useSprintCards: () => [sprintCard("a", "on"), sprintCard("x", "waiting")] });
    openTray(board(), task("a", { title: "Alpha" }));
    wrap(<TaskTray />);
    await flush();
    expect(walkButton().textContent).toBe("Sprint · 1 of 2");
    expect(walkButton().getAttribute("title")).toBe("Previous / next in Sprint");
    fireEvent.click(walkButton());
    const menu = screen.getByRole("menu", { name: "Walk" });
    expect(
      within(menu)
        .getAllByRole("menuitemcheckbox")
        .map((i) => [i.textContent, i.getAttribute("aria-checked"), i.getAttribute("title")]),
    ).toEqual([
      ["Sprint", "true", "Previous / next in Sprint"],
      ["To do", "false", "Previous / next in To do"],
    ]);
    fireEvent.click(within(menu).getByRole("menuitemcheckbox", { name: "To do" }));
    await flush();
    expect(useUiStore.getState().trayWalk).toEqual({ kind: "column" });
    expect(walkButton().textContent).toBe("To do · 1 of 1");
    expect((screen.getByRole("button", { name: "Next card (down arrow)" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("keeps offering the queue the tray came from after walking the column", async () => {
    const list = [task("a", { title: "Alpha" }), task("q", { title: "Queued" })];
    openTray(board(), list[0]!);
    bed.qc.setQueryData(listKey(board()), list);
    const ref = (id: string) => ({ connection_id: "1", board_id: "b1", task_id: id });
    useUiStore.getState().showTask({ ...ref("a"), title: "Alpha" }, { kind: "queue", name: "Your queue", refs: [ref("q"), ref("a")] });
    wrap(<TaskTray />);
    await flush();
    expect(walkButton().textContent).toBe("Your queue · 2 of 2");
    expect(walkButton().getAttribute("title")).toBe("Previous / next in your queue");
    await pick("To do");
    expect(walkButton().textContent).toBe("To do · 1 of 2");
    await pick("Your queue");
    expect(walkButton().textContent).toBe("Your queue · 2 of 2");
  });

  it("is left out for a lone card in its column and no other list", async () => {
    openTray(board(), task("a", { title: "Alpha" }));
    wrap(<TaskTray />);
    await flush();
    expect(screen.queryByText(/· 1 of 1/)).toBeNull();
    expect(screen.queryByRole("button", { name: "Walk" })).toBeNull();
  });
});
