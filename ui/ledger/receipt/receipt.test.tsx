// @vitest-environment jsdom
// The receipt against a recording hub and a real cache: when "Bill now" may run, what a typed
// minutes field means, billing and keeping one session, and a run's lines, totals and partial sends.
import { QueryClient } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { BillingResult, Board, Session } from "../../core/hub/records.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { useSessionsStore } from "../../sessions/index.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { ledgerDeps, type LedgerHub } from "../deps.ts";
import { editBody, parseMinutes } from "./model.ts";
import { ReceiptCard, ReceiptStage } from "./ReceiptCard.tsx";
import { IdleDecision } from "./IdleDecision.tsx";
import { RunReceipt } from "./RunReceipt.tsx";
import { SessionReceipt } from "./SessionReceipt.tsx";
import { resetAll } from "../../core/links/index.ts";

const T0 = Date.UTC(2026, 2, 2, 9, 0, 0);
const minute = 60_000;

function session(id: number, over: Partial<Session> = {}): Session {
  return {
    id,
    connection_id: "1",
    board_id: "b1",
    board_name: "Client work",
    task_id: `t${id}`,
    task_title: `Task ${id}`,
    description: null,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [
      { type: "start", at: T0, block: 1, carried_ms: 0 },
      { type: "stop", at: T0 + 25 * minute },
    ],
    status: "unbilled",
    private: false,
    started_at: T0,
    ended_at: T0 + 25 * minute,
    focus_seconds: 1500,
    overtime_seconds: 0,
    billable_minutes: 30,
    amount: 30,
    hourly_rate: 60,
    currency: "GBP",
    billing: { connection_id: "9", client_id: 1, client_name: "Acme" },
    idle_seconds: 0,
    idle_decision: null,
    ...over,
  };
}

type Calls = { method: string; args: unknown[] }[];
let calls: Calls;
let billingAnswers: BillingResult[][];
let qc: QueryClient;
let hub: LedgerHub;

beforeEach(() => {
  calls = [];
  billingAnswers = [];
  qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const record =
    <A extends unknown[], T>(method: string, answer: (...args: A) => T) =>
    async (...args: unknown[]) => {
      calls.push({ method, args });
      return answer(...(args as A));
    };
  hub = {
    updateSession: record("updateSession", (id: number, body: Record<string, unknown>) => {
      const minutes = body.idle_decision === "removed" ? 20 : ((body.billable_minutes as number | undefined) ?? 30);
      return session(id, { ...body, billable_minutes: minutes } as Partial<Session>);
    }),
    discardSession: record("discardSession", () => undefined),
    sendToBilling: record(
      "sendToBilling",
      (ids: number[]) => billingAnswers.shift() ?? ids.map((id) => ({ session_id: id, ok: true, error: null, invoice_id: "7" })),
    ),
    completeTask: record("completeTask", () => ({})),
  } as unknown as LedgerHub;
  ledgerDeps.set({ hub: () => hub, qc });
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
});
afterEach(() => {
  cleanup();
  resetAll();
});

const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);
const billNow = () => screen.getByRole("button", { name: "Bill now" });
const minutesField = () => screen.getByLabelText("Billable minutes");
const leave = vi.fn();
const changed = vi.fn();
beforeEach(() => {
  leave.mockReset();
  changed.mockReset();
});

describe("minutes typed in the field", () => {
  it.each([
    ["", 0],
    ["  ", 0],
    ["abc", 0],
    ["-3", 0],
    ["12.4", 12],
    ["12.5", 13],
    ["1440", 1440],
    ["2000", 1440],
    [45, 45],
  ] as const)("%j counts as %d minutes", (text, minutes) => {
    expect(parseMinutes(text)).toBe(minutes);
  });
});

describe("what a line's edits send, keeping or billing", () => {
  const line = { description: null, billable_minutes: 30, status: "unbilled" as const, prices_hidden: false };
  it.each<[string, Partial<Session>, string | undefined, string | undefined, Record<string, unknown> | null]>([
    ["nothing touched", {}, undefined, undefined, null],
    ["a note, trimmed", {}, "  Homepage copy ", undefined, { description: "Homepage copy" }],
    ["a blank note, which keeps the description", { description: "Old" }, "   ", undefined, null],
    ["the note it already has", { description: "Old" }, "Old ", undefined, null],
    ["the minutes it already has", {}, undefined, "30", null],
    ["other minutes", {}, undefined, "45", { billable_minutes: 45 }],
    ["minutes above a day, sent as a day", {}, undefined, "2000", { billable_minutes: 1440 }],
    ["minutes on time kept as time, which has none to send", { status: "tracked" }, "Call", "45", { description: "Call" }],
    ["minutes where the prices are kept from the user", { prices_hidden: true }, undefined, "45", null],
  ])("%s", (_, over, note, minutes, body) => {
    expect(editBody({ ...line, ...over }, note, minutes)).toEqual(body);
  });
});

describe("SessionReceipt", () => {
  it.each([
    ["a money session with billing, minutes and no idle question", {}, false, "30", true],
    ["while the hub's record is pending", {}, true, "30", false],
    ["without billing", { billing: null }, false, "30", false],
    ["while the idle time waits for a decision", { idle_seconds: 400 }, false, "30", false],
    ["after the idle time was decided", { idle_seconds: 400, idle_decision: "kept" as const }, false, "30", true],
    ["with 0 minutes", {}, false, "0", false],
    ["with the field blank", {}, false, "", false],
    ["with negative minutes", {}, false, "-5", false],
  ])("Bill now %s: enabled %s", (_, over, pending, typed, enabled) => {
    render(<SessionReceipt session={session(1, over)} pending={pending} leave={leave} changed={changed} />);
    fireEvent.change(minutesField(), { target: { value: typed } });
    if (enabled) expect(billNow()).toBeEnabled();
    else expect(billNow()).toBeDisabled();
  });

  const rowText = (label: string) => screen.getByText(label).parentElement!.textContent;

  it.each([
    [
      "over the allotment",
      { mode: "allotted" as const, work_minutes: 25, focus_seconds: 1500, overtime_seconds: 300 },
      [
        ["Allotted", "25:00"],
        ["Actual", "30:00"],
        ["Over by", "+05:00"],
      ],
    ],
    [
      "under an hour's allotment, every row in hours",
      { mode: "allotted" as const, work_minutes: 60, focus_seconds: 1200 },
      [
        ["Allotted", "1:00:00"],
        ["Actual", "0:20:00"],
        ["Under by", "0:40:00"],
      ],
    ],
    [
      "an open timer with flow overtime",
      { focus_seconds: 1500, overtime_seconds: 65 },
      [
        ["Worked", "25:00"],
        ["Flow overtime", "+01:05"],
      ],
    ],
    ["travel", { kind: "travel" as const }, [["Travel", "25:00"]]],
  ])("writes the figures of %s", (_, over, rows) => {
    render(<SessionReceipt session={session(1, over)} pending={false} leave={leave} changed={changed} />);
    for (const [label, value] of rows) expect(rowText(label)).toBe(`${label}${value}`);
  });

  it("shows the amount of the typed minutes, and 0 for a blank or negative field", () => {
    render(<SessionReceipt session={session(1, { hourly_rate: 100 })} pending={false} leave={leave} changed={changed} />);
    fireEvent.change(minutesField(), { target: { value: "7" } });
    expect(screen.getByTestId("receipt-amount")).toHaveTextContent("11.67");
    fireEvent.change(minutesField(), { target: { value: "-5" } });
    expect(screen.getByTestId("receipt-amount")).toHaveTextContent("0.00");
  });

  it("caps minutes typed above a day at 1440, in the field and in what is sent", async () => {
    render(<SessionReceipt session={session(1)} pending={false} leave={leave} changed={changed} />);
    fireEvent.change(minutesField(), { target: { value: "2000" } });
    expect(screen.getByTestId("receipt-amount")).toHaveTextContent("1,440.00");
    fireEvent.blur(minutesField());
    expect(minutesField()).toHaveValue(1440);
    fireEvent.click(screen.getByRole("button", { name: "Keep for later" }));
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    expect(calls[0].args).toEqual([1, { description: "Task 1", billable_minutes: 1440 }]);
  });

  it("sends the edited minutes and note, bills, and leaves as kept", async () => {
    render(<SessionReceipt session={session(1)} pending={false} leave={leave} changed={changed} />);
    fireEvent.change(minutesField(), { target: { value: "45" } });
    fireEvent.change(screen.getByLabelText("Invoice line"), { target: { value: "  Fixed the header  " } });
    fireEvent.click(billNow());
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    expect(calls.map((c) => [c.method, ...c.args])).toEqual([
      ["updateSession", 1, { description: "Fixed the header", billable_minutes: 45 }],
      ["sendToBilling", [1]],
    ]);
    expect(toasts()).toEqual([["success", "Billed to Acme — invoice #7."]]);
  });

  it("keeps the receipt with its buttons back when billing fails", async () => {
    billingAnswers.push([{ session_id: 1, ok: false, error: "Card declined.", invoice_id: null }]);
    render(<SessionReceipt session={session(1)} pending={false} leave={leave} changed={changed} />);
    fireEvent.click(billNow());
    await waitFor(() => expect(toasts()).toEqual([["error", "Card declined."]]));
    expect(leave).not.toHaveBeenCalled();
    expect(billNow()).toBeEnabled();
  });

  it("closes the task before keeping, and keeps even when closing fails", async () => {
    hub.completeTask = async () => {
      throw new Error("offline");
    };
    render(<SessionReceipt session={session(1)} pending={false} leave={leave} changed={changed} />);
    fireEvent.click(screen.getByRole("switch", { name: "Close task" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep for later" }));
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    expect(toasts()[0][0]).toBe("error");
    expect(toasts()[0][1]).toMatch(/^Couldn’t close the task: /);
    expect(toasts()[1]).toEqual(["info", "Kept for later — it’s waiting in the Ledger."]);
  });

  it("takes the hub's minutes after the idle time is removed, even over an edit", async () => {
    const s = session(1, {
      idle_seconds: 600,
      events: [...session(1).events.slice(0, 1), { type: "idle", at: T0 + 10 * minute, seconds: 600, block: 1 }, { type: "stop", at: T0 + 25 * minute }],
    });
    render(<SessionReceipt session={s} pending={false} leave={leave} changed={changed} />);
    expect(screen.getByText("Computer idle for 10 of 25 min")).toBeInTheDocument();
    fireEvent.change(minutesField(), { target: { value: "50" } });
    expect(billNow()).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Remove idle time" }));
    await waitFor(() => expect(minutesField()).toHaveValue(20));
    expect(calls[0].args).toEqual([1, { idle_decision: "removed" }]);
    expect(changed).toHaveBeenCalledWith(expect.objectContaining({ idle_decision: "removed", billable_minutes: 20 }));
  });

  it("says a session taken out of billing on a linked board is time only, not unlinked", () => {
    const board = { connection_id: "1", id: "b1", link: { client_name: "Acme" }, time_only: false, job: null } as unknown as Board;
    qc.setQueryData(["boards"], [board]);
    render(<SessionReceipt session={session(1, { status: "tracked" })} pending={false} leave={leave} changed={changed} />);
    expect(screen.getByText("Time only, not billed")).toBeInTheDocument();
    qc.setQueryData(["boards"], [{ ...board, link: null }]);
    cleanup();
    render(<SessionReceipt session={session(1, { status: "tracked", billing: null })} pending={false} leave={leave} changed={changed} />);
    expect(screen.getByText("No customer linked, not billed")).toBeInTheDocument();
  });

  it("shows the times alone of a session on a board whose prices are kept from the user, with nothing to bill or convert", async () => {
    const board = { connection_id: "1", id: "b1", link: null, time_only: false, job: null, prices_hidden: true } as unknown as Board;
    qc.setQueryData(["boards"], [board]);
    const hidden = session(1, { amount: null, hourly_rate: null, billing: null, prices_hidden: true });
    render(<SessionReceipt session={hidden} pending={false} leave={leave} changed={changed} />);
    expect(screen.getByText("The space’s owner keeps this board’s prices to themselves. You see the times.")).toBeInTheDocument();
    expect(screen.queryByTestId("receipt-amount")).toBeNull();
    expect(screen.queryByRole("button", { name: "Bill now" })).toBeNull();
    expect(screen.queryByRole("button", { name: /Convert|money/i })).toBeNull();
    expect(screen.queryByText(/£/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    expect(calls.filter((c) => c.method === "sendToBilling")).toEqual([]);
  });
});

describe("IdleDecision", () => {
  const idleEvents: Session["events"] = [
    { type: "start", at: T0, block: 1, carried_ms: 0 },
    { type: "idle", at: T0 + 10 * minute, seconds: 600, block: 1 },
    { type: "stop", at: T0 + 25 * minute },
  ];
  it.each([
    ["nothing without idle time", { idle_seconds: 0, events: session(1).events }, [], []],
    [
      "the choice while an unbilled session waits",
      { idle_seconds: 600, events: idleEvents },
      ["Computer idle for 10 of 25 min"],
      ["Remove idle time", "Keep it"],
    ],
    [
      "the decision and its switch",
      { idle_seconds: 600, idle_decision: "removed" as const, events: idleEvents },
      ["Idle time removed · 10 min"],
      ["Keep it instead"],
    ],
    ["a plain line once billed", { status: "billed" as const, idle_seconds: 600, idle_decision: "kept" as const, events: idleEvents }, ["Idle time kept"], []],
    [
      "block numbers in a run",
      {
        idle_seconds: 600,
        idle_decision: "kept" as const,
        events: idleEvents,
        rhythm: { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 0, changeover: "auto" as const },
        mode: "pomodoro" as const,
      },
      ["Block 1: Computer idle for 10 of 25 min", "Idle time kept"],
      ["Remove it instead"],
    ],
  ])("shows %s", (_, over, texts, buttons) => {
    const { container } = render(<IdleDecision session={session(1, over)} />);
    for (const text of texts) expect(screen.getByText(text, { normalizer: (t) => t.trim() })).toBeInTheDocument();
    expect(screen.queryAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
    if (texts.length === 0) expect(container).toBeEmptyDOMElement();
  });
});

describe("RunReceipt", () => {
  const run = (n: number, over: (i: number) => Partial<Session> = () => ({})) =>
    Array.from({ length: n }, (_, i) => session(i + 1, { run_id: 1, started_at: T0 + i * 30 * minute, ...over(i) }));

  it("shows 6 of 8 lines with a row for the rest, and totals all 8", () => {
    const lines = run(8, (i) => ({ billable_minutes: 10 * (i + 1), currency: i === 7 ? "EUR" : "GBP" }));
    render(<RunReceipt lines={lines} pending={false} leave={leave} changed={changed} />);
    expect(screen.getAllByTestId("run-line")).toHaveLength(6);
    expect(screen.getByText("8 tasks in one run")).toBeInTheDocument();
    // 10 + 20 + … + 70 minutes at 60 an hour in pounds; the eighth line, 80 minutes, in euros.
    expect(screen.getByTestId("run-total")).toHaveTextContent(/£280\.00 \+ €80\.00/);
    expect(screen.getByText("All 8 lines will be billed, each to its own board’s client.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "2 more lines, counted above" }));
    expect(screen.getAllByTestId("run-line")).toHaveLength(8);
    fireEvent.click(screen.getByRole("button", { name: "Show fewer" }));
    expect(screen.getAllByTestId("run-line")).toHaveLength(6);
  });

  it("marks a failed line, keeps the receipt, and sends only the open billable lines again", async () => {
    const lines = run(4, (i) => (i === 3 ? { status: "tracked", billing: null } : {}));
    billingAnswers.push([
      { session_id: 1, ok: true, error: null, invoice_id: "7" },
      { session_id: 2, ok: false, error: "Client archived.", invoice_id: null },
      { session_id: 3, ok: true, error: null, invoice_id: "7" },
    ]);
    render(<RunReceipt lines={lines} pending={false} leave={leave} changed={changed} />);
    expect(
      screen.getByText("3 of 4 lines will be billed, each to its own board’s client. Time-only lines are not billed; any others wait in the Ledger."),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Send to billing" }));
    await waitFor(() => expect(toasts()).toEqual([["error", "Billed 2 of 3 lines. The rest are marked below."]]));
    expect(leave).not.toHaveBeenCalled();
    const [first, second, third] = screen.getAllByTestId("run-line");
    expect(within(first).getByText("Billed")).toBeInTheDocument();
    expect(within(second).getByRole("alert")).toHaveTextContent("Client archived.");
    expect(within(third).getByText("Billed")).toBeInTheDocument();
    expect(within(first).getByLabelText("Billable minutes: Task 1")).toBeDisabled();

    resetToasts();
    keepToastsUntilDismissed();
    fireEvent.click(screen.getByRole("button", { name: "Send to billing" }));
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    const sends = calls.filter((c) => c.method === "sendToBilling").map((c) => c.args[0]);
    expect(sends).toEqual([[1, 2, 3], [2]]);
    expect(toasts()).toEqual([["success", "Billed 1 line; 1 kept in the Ledger."]]);
  });

  it("converts a line to the other side, and a refused convert leaves it where it was with the hub's reason", async () => {
    const lines = run(3, (i) => (i === 1 ? { status: "tracked", billing: null } : {}));
    render(<RunReceipt lines={lines} pending={false} leave={leave} changed={changed} />);
    const [money, time, other] = screen.getAllByTestId("run-line");
    fireEvent.click(within(money).getByRole("button", { name: "Don’t bill this" }));
    await waitFor(() => expect(changed).toHaveBeenCalledTimes(1));
    fireEvent.click(within(time).getByRole("button", { name: "Convert to money" }));
    await waitFor(() => expect(changed).toHaveBeenCalledTimes(2));
    expect(calls.map((c) => [c.method, ...c.args])).toEqual([
      ["updateSession", 1, { status: "tracked" }],
      ["updateSession", 2, { status: "unbilled" }],
    ]);
    expect(changed.mock.calls.map(([s]) => [s.id, s.status])).toEqual([
      [1, "tracked"],
      [2, "unbilled"],
    ]);

    hub.updateSession = async () => {
      throw new Error("Client archived.");
    };
    fireEvent.click(within(other).getByRole("button", { name: "Don’t bill this" }));
    await waitFor(() => expect(toasts()).toEqual([["error", "Client archived."]]));
    expect(changed).toHaveBeenCalledTimes(2);
    expect(within(other).getByRole("button", { name: "Don’t bill this" })).toBeEnabled();
    expect(leave).not.toHaveBeenCalled();
  });

  it("leaves as kept when the only open line is discarded after others were billed", async () => {
    const lines = run(3, (i) => (i < 2 ? { status: "billed" } : {}));
    render(<RunReceipt lines={lines} pending={false} leave={leave} changed={changed} />);
    fireEvent.click(screen.getByRole("button", { name: "Discard “Task 3”" }));
    await act(async () => {
      await useToastStore.getState().confirm?.onConfirm?.();
    });
    await waitFor(() => expect(leave).toHaveBeenCalledWith("kept"));
    expect(calls.map((c) => [c.method, ...c.args])).toEqual([["discardSession", 3]]);
  });
});

describe("ReceiptCard", () => {
  it("shows one session's receipt, then its run's once read, and takes the hub's changed records in", () => {
    const one = session(1, { run_id: 1 });
    const receipt = { session: one, pending: true };
    useSessionsStore.getState().setReceipt(receipt);
    const { rerender } = render(<ReceiptCard receipt={receipt} />);
    expect(screen.getByTestId("session-receipt")).toBeInTheDocument();
    expect(screen.getByText("Saving to the hub…")).toBeInTheDocument();
    const withRun = { session: one, run: [one, session(2, { run_id: 1 })], pending: false };
    useSessionsStore.getState().setReceipt(withRun);
    rerender(<ReceiptCard receipt={withRun} />);
    expect(screen.getByTestId("run-receipt")).toBeInTheDocument();
  });

  it("puts a changed record in place of the session and its run line, and clears the receipt after leaving", async () => {
    const one = session(1, { run_id: 1, status: "tracked", billing: null });
    const two = session(2, { run_id: 1, status: "tracked", billing: null });
    const receipt = { session: one, run: [one, two], pending: false };
    useSessionsStore.getState().setReceipt(receipt);
    render(<ReceiptStage />);
    fireEvent.click(screen.getAllByRole("button", { name: "Convert to money" })[0]);
    await waitFor(() => expect(useSessionsStore.getState().receipt?.session.status).toBe("unbilled"));
    expect(useSessionsStore.getState().receipt?.run?.map((s) => s.status)).toEqual(["unbilled", "tracked"]);
    fireEvent.click(screen.getByRole("button", { name: "Keep for later" }));
    await waitFor(() => expect(toasts()).toContainEqual(["info", "Kept for later — it’s waiting in the Ledger."]));
    expect(useSessionsStore.getState().receipt).not.toBeNull();
    await waitFor(() => expect(useSessionsStore.getState().receipt).toBeNull(), { timeout: 2000 });
  });

  it("is cleared, not kept for the next visit, when its screen goes while the paper is still leaving", async () => {
    const one = session(1, { status: "tracked", billing: null });
    useSessionsStore.getState().setReceipt({ session: one, pending: false });
    const { unmount } = render(<ReceiptStage />);
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    // Kept: the paper starts to leave; the user goes to another screen before it is gone.
    await waitFor(() => expect(toasts()).toContainEqual(["info", "Kept as time only. Find it in the Ledger under Tracked."]));
    expect(useSessionsStore.getState().receipt).not.toBeNull();
    unmount();
    expect(useSessionsStore.getState().receipt).toBeNull();
  });
});
