// @vitest-environment jsdom
// "Switch task": its sections in order without repeats, the filter and its empty texts, and a pick that
// switches the run and closes the dialog.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import type { Board, Task, User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { flush, running, timerBed } from "../test/bed.ts";
import { runSession, session, T0 } from "../test/recordingHub.ts";

import { SwitchTaskDialog } from "./SwitchTaskDialog.tsx";

const bed = timerBed();
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults } };
const board = {
  connection_id: "1",
  id: "b1",
  name: "Client work",
  provider: "native",
  hidden: false,
  job: null,
  link: null,
  time_only: false,
  columns: [
    { id: "todo", name: "To do", kind: "todo", color: null },
    { id: "doing", name: "Doing", kind: "doing", color: null },
    { id: "done", name: "Done", kind: "done", color: null },
  ],
} as unknown as Board;
const task = (id: string, title: string, column: string): Task =>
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
  }) as Task;
const current = runSession({ id: 4, task_id: "t1", task_title: "Write the report" });

beforeEach(() => {
  bed.qc.setDefaultOptions({ queries: { retry: false, staleTime: Infinity } });
  bed.qc.setQueryData(["me"], me);
  bed.qc.setQueryData(["boards"], [board]);
  bed.qc.setQueryData(
    ["tasks", "1", "b1"],
    [task("t1", "Write the report", "doing"), task("t2", "Draft the brief", "todo"), task("t3", "Old thing", "done"), task("t4", "Call Acme", "doing")],
  );
  bed.qc.setQueryData(["tasks", "doing"], [task("t4", "Call Acme", "doing")]);
  bed.qc.setQueryData(
    ["sessions", "run", 7],
    [
      current,
      runSession({
        id: 5,
        task_id: "t9",
        task_title: "Earlier step",
        status: "parked",
        events: [
          { type: "start", at: T0 - 600_000 },
          { type: "park", at: T0 - 300_000 },
        ],
      }),
    ],
  );
  bed.qc.setQueryData(
    ["sessions", "recent"],
    [
      session({ id: 2, task_id: "t8", task_title: "Invoice", status: "tracked", ended_at: T0 - 3_600_000 }),
      session({ id: 3, task_id: "t1", task_title: "Write the report", status: "tracked", ended_at: T0 - 7_200_000 }),
    ],
  );
  running(current);
});
afterEach(() => cleanup());

const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={bed.qc}>{children}</QueryClientProvider>;
const sections = () =>
  screen.getAllByRole("region").map((r) => [
    r.getAttribute("aria-label"),
    within(r)
      .getAllByRole("button")
      .map((b) => b.textContent),
  ]);

describe("Switch task", () => {
  it("lists the run, the board, then the start picks, each task once and never the running one", () => {
    render(<SwitchTaskDialog session={current} board={board} open onClose={() => undefined} />, { wrapper: wrap });
    expect(screen.getByText("Time so far stays with “Write the report”. The run carries on with the task you pick.")).toBeInTheDocument();
    expect(sections()).toEqual([
      ["In this run", ["Earlier stepClient work · 05:00"]],
      ["On this board", ["Draft the briefTo do", "Call AcmeDoing"]],
      ["Recent", ["InvoiceClient work · 1h ago"]],
    ]);
  });

  it.each([
    ["acme", ["Call Acme"], null],
    ["zzz", [], "No matching tasks."],
  ])("filters by %j", (text, titles, empty) => {
    render(<SwitchTaskDialog session={current} board={board} open onClose={() => undefined} />, { wrapper: wrap });
    fireEvent.change(screen.getByLabelText("Filter tasks"), { target: { value: text } });
    expect(
      screen.queryAllByRole("region").flatMap((r) =>
        within(r)
          .getAllByRole("button")
          .map((b) => b.firstChild?.firstChild?.textContent),
      ),
    ).toEqual(titles);
    if (empty) expect(screen.getByText(empty)).toBeInTheDocument();
  });

  it("says how to get tasks here when there are none to pick", () => {
    bed.qc.setQueryData(["tasks", "1", "b1"], [task("t1", "Write the report", "doing")]);
    bed.qc.setQueryData(["tasks", "doing"], []);
    bed.qc.setQueryData(["sessions", "run", 7], [current]);
    bed.qc.setQueryData(["sessions", "recent"], []);
    render(<SwitchTaskDialog session={current} board={board} open onClose={() => undefined} />, { wrapper: wrap });
    expect(screen.getByText("No other tasks in progress. Move one to Doing on its board to see it here.")).toBeInTheDocument();
  });

  it("switches the run to the picked task and closes once the hub agrees", async () => {
    const closed = vi.fn();
    render(<SwitchTaskDialog session={current} board={board} open onClose={closed} />, { wrapper: wrap });
    fireEvent.click(screen.getByText("Draft the brief"));
    await act(flush);
    const call = bed.hub.next("switchTask");
    expect(call.args[0]).toBe(4);
    expect(call.args[1]).toMatchObject({ connection_id: "1", board_id: "b1", task_id: "t2", task_title: "Draft the brief" });
    expect(closed).not.toHaveBeenCalled();
    await act(async () => {
      call.resolve(runSession({ id: 6, task_id: "t2", task_title: "Draft the brief" }));
      await flush();
    });
    expect(closed).toHaveBeenCalledTimes(1);
  });
});
