// @vitest-environment jsdom
// The start view: the preview clock, the picks with their hints, the filter and the empty texts, and a
// pick's play button that starts it.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { queryClient } from "../../core/cache/queryClient.ts";
import type { Board, Task, User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { flush, timerBed } from "../test/bed.ts";
import { session, T0 } from "../test/recordingHub.ts";
import { runStartAction } from "../../core/shortcuts/index.ts";
import { installCardLinks } from "../../boards/cardLinks.ts";
import { cardLinks } from "./cardLinks.ts";
import { focusLinks } from "./links.ts";
import { previewClock, StartView } from "./StartView.tsx";

const bed = timerBed();
const H = 3_600_000;
const me: User = {
  id: 1,
  name: "Ada",
  email: "ada@example.com",
  email_verified_at: null,
  settings: { ...userSettingsDefaults, blocks: true, default_mode: "pomodoro" },
};
const board = {
  connection_id: "1",
  id: "b1",
  name: "Client work",
  provider: "native",
  hidden: false,
  job: null,
  link: null,
  time_only: false,
  rhythm: null,
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "doing", name: "Doing", kind: "doing", color: null },
  ],
} as unknown as Board;
const task = (id: string, title: string, column: string, over: Partial<Task> = {}): Task =>
  ({
    id,
    connection_id: "1",
    board_id: "b1",
    column_id: column,
    parent_id: null,
    title,
    labels: [],
    assignees: [],
    start_at: null,
    due_at: null,
    allotted_minutes: null,
    ...over,
  }) as Task;

function seed(doing: Task[], recent: ReturnType<typeof session>[]) {
  for (const qc of [bed.qc, queryClient]) qc.setQueryData(["me"], me);
  bed.qc.setQueryData(["boards"], [board]);
  bed.qc.setQueryData(["tasks", "doing"], doing);
  bed.qc.setQueryData(["sessions", "recent"], recent);
}

beforeEach(() => {
  bed.qc.setDefaultOptions({ queries: { retry: false, staleTime: Infinity } });
});
afterEach(() => cleanup());

const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={bed.qc}>{children}</QueryClientProvider>;
const rows = (label: string) =>
  within(screen.getByRole("region", { name: label }))
    .getAllByRole("listitem")
    .map((li) => li.textContent);

describe("start view", () => {
  it("lists doing tasks with their allotments and recent tasks with their ages, one per task", () => {
    seed(
      [task("t1", "Write the report", "doing"), task("t2", "Fix the form", "doing", { allotted_minutes: 90 }), task("t3", "Later", "todo")],
      [
        session({ id: 2, task_id: "t8", task_title: "Invoice", status: "tracked", ended_at: T0 - 2 * H }),
        session({ id: 3, task_id: "t8", task_title: "Invoice", status: "tracked", ended_at: T0 - 5 * H }),
        session({ id: 4, task_id: "t9", task_title: "Tossed", status: "discarded", ended_at: T0 - H }),
        session({ id: 5, task_id: "t7", task_title: "Scoping", status: "billed", ended_at: T0 - 30 * H }),
      ],
    );
    render(<StartView />, { wrapper: wrap });
    expect(rows("Doing")).toEqual(["Write the reportClient work", "Fix the formClient work · 1h 30m allotted"]);
    expect(rows("Recent")).toEqual(["InvoiceClient work · 2h ago", "ScopingClient work · yesterday"]);
  });

  it.each([
    ["nothing at all", "", "Nothing in progress yet."],
    ["a filter that matches nothing", "zzz", "No matching tasks."],
  ])("says so with %s", (_name, filter, text) => {
    seed(filter ? [task("t1", "Write the report", "doing")] : [], []);
    render(<StartView />, { wrapper: wrap });
    if (filter) fireEvent.change(screen.getByLabelText("Filter tasks"), { target: { value: filter } });
    expect(screen.getByText(text)).toBeInTheDocument();
    if (!filter) {
      fireEvent.click(screen.getByRole("button", { name: "Browse your boards" }));
      expect(useUiStore.getState().route).toBe("board");
    }
  });

  it("starts a recent task with the start options from its play button", async () => {
    seed([], [session({ id: 2, task_id: "t8", task_title: "Invoice", status: "tracked", ended_at: T0 - 2 * H })]);
    useUiStore.setState({ startMode: "allotted", allotment: 45 });
    bed.hub.answer("startSession", () => session({ id: 9, task_id: "t8" }));
    render(<StartView />, { wrapper: wrap });
    fireEvent.click(screen.getByRole("button", { name: "Start Invoice" }));
    await act(flush);
    expect(bed.hub.of("startSession")[0]?.args[0]).toMatchObject({ task_id: "t8", task_title: "Invoice", mode: "allotted", work_minutes: 45 });
  });

  it("a board's pick starts nothing while the boards have not filled the card links", async () => {
    seed([task("t1", "Write the report", "doing")], []);
    bed.hub.answer("startSession", () => session({ id: 9, task_id: "t1" }));
    cardLinks.set({ startTask: null });
    try {
      render(<StartView />, { wrapper: wrap });
      fireEvent.click(screen.getByRole("button", { name: "Start Write the report" }));
      await act(flush);
      expect(bed.hub.of("startSession")).toEqual([]);
    } finally {
      installCardLinks();
    }
  });

  it("the start key starts the first pick, and the queue's next when one waits", async () => {
    seed([task("t1", "Write the report", "doing")], [session({ id: 2, task_id: "t8", task_title: "Invoice", status: "tracked", ended_at: T0 - 2 * H })]);
    bed.hub.answer("startSession", () => session({ id: 9, task_id: "t1" }));
    const { unmount } = render(<StartView />, { wrapper: wrap });
    screen.getByRole("button", { name: "Start Write the report" });
    expect(runStartAction()).toBe(true);
    await act(flush);
    expect(bed.hub.of("startSession").map((c) => (c.args[0] as { task_id: string }).task_id)).toEqual(["t1"]);
    unmount();
    expect(runStartAction()).toBe(false);

    const taken: string[] = [];
    focusLinks.set({ useQueue: () => ({ kind: "queue", left: 2, next: { title: "Next one" }, takeNext: () => void taken.push("next") }) });
    render(<StartView />, { wrapper: wrap });
    runStartAction();
    expect([taken, bed.hub.of("startSession").length]).toEqual([["next"], 1]);
  });

  it.each([
    ["pomodoro, the block length", { mode: "pomodoro" as const, minutes: 60 }, "25:00"],
    ["pomodoro with a longer block", { mode: "pomodoro" as const, minutes: 60, lengths: { work_minutes: 50 } }, "50:00"],
    ["allotted", { mode: "allotted" as const, minutes: 90 }, "1:30:00"],
    ["open", { mode: "open" as const, minutes: 60 }, "00:00"],
    ["travel", { mode: "pomodoro" as const, minutes: 60, kind: "travel" as const }, "00:00"],
  ])("previews %s as %s", (_name, choice, clock) => {
    expect(previewClock(choice, 25)).toBe(clock);
  });
});
