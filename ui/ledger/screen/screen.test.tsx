// @vitest-environment jsdom
// The Ledger screen against a real cache and a hub whose answers each test releases: billing three
// with one refused, the idle decision that makes a session billable, the selection that is sent, and
// the skeletons while a conversion into an empty Billing list is under way.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useWriteKeysStore } from "../../core/cache/writeKeys.ts";
import type { Session } from "../../core/hub/records.ts";
import { setCurrentAccountSource } from "../../core/stores/perAccountStorage.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { keepToastsUntilDismissed, resetToasts, useToastStore } from "../../core/toast/store.ts";
import { ledgerDeps, type LedgerHub } from "../deps.ts";
import { zonedDate } from "../model/ledger.ts";
import { deviceTimeZone } from "../../core/cache/time.ts";
import { rememberConverted } from "../converted.ts";
import { LedgerScreen } from "./LedgerScreen.tsx";
import { resetAll } from "../../core/links/index.ts";

const now = Date.now();
const acme = { connection_id: "9", client_id: 1, client_name: "Acme" };
function s(id: number, over: Partial<Session> = {}): Session {
  return {
    id,
    connection_id: "1",
    board_id: "b",
    board_name: "Board",
    task_id: `t${id}`,
    task_title: `Task ${id}`,
    description: null,
    mode: "open",
    work_minutes: 25,
    rhythm: null,
    run_id: null,
    events: [],
    status: "unbilled",
    private: false,
    started_at: now - id * 60_000,
    ended_at: now,
    focus_seconds: 1800,
    overtime_seconds: 0,
    billable_minutes: 30,
    amount: 30,
    currency: "GBP",
    billing: acme,
    idle_seconds: 0,
    idle_decision: null,
    ...over,
  };
}

type Pending = { method: string; args: unknown[]; resolve: (v: unknown) => void; reject: (e: unknown) => void };
let pending: Pending[];
let qc: QueryClient;

const hub = new Proxy(
  {},
  {
    get:
      (_t, method: string) =>
      (...args: unknown[]) =>
        new Promise((resolve, reject) => pending.push({ method, args, resolve, reject })),
  },
) as LedgerHub;

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

/** Answers every waiting call of a method that the test matches. */
async function answer(method: string, value: (args: unknown[]) => unknown, match: (args: unknown[]) => boolean = () => true) {
  await flush();
  const calls = pending.filter((p) => p.method === method && match(p.args));
  if (calls.length === 0) throw new Error(`no ${method} call waits (${pending.map((p) => p.method).join(", ")})`);
  pending = pending.filter((p) => !calls.includes(p));
  for (const call of calls) call.resolve(value(call.args));
  await flush();
}
const listOf = (status: string) => (args: unknown[]) => (args[0] as { status?: string }).status === status;
const toasts = () => useToastStore.getState().toasts.map((t) => [t.kind, t.message]);

beforeEach(() => {
  pending = [];
  localStorage.clear();
  setCurrentAccountSource(() => "http://hub#1");
  qc = new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: Infinity } } });
  qc.setQueryData(["boards"], []);
  ledgerDeps.set({ qc, hub: () => hub });
  resetToasts();
  keepToastsUntilDismissed();
  useUiStore.setState({ ...uiDefaults() });
  render(
    <QueryClientProvider client={qc}>
      <LedgerScreen />
    </QueryClientProvider>,
  );
});
afterEach(() => {
  cleanup();
  resetAll();
  useWriteKeysStore.setState({ keys: {} });
});

async function openWith(unbilled: Session[], billed: Session[] = []) {
  await answer("sessions", () => unbilled, listOf("unbilled"));
  await answer("sessions", () => billed, listOf("billed"));
  await answer("timeRollups", () => ({ buckets: [] }));
}

describe("Billing", () => {
  it("bills three of which one is refused: one toast for each outcome, the refused one stays selected and listed", async () => {
    await openWith([s(1), s(2), s(3)]);
    fireEvent.click(screen.getByLabelText("Select every billable session of Acme"));
    expect(screen.getByText("3 selected · £90.00")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bill selected" }));
    await flush();
    expect(pending.find((p) => p.method === "sendToBilling")?.args).toEqual([[1, 2, 3]]);
    await answer("sendToBilling", () => [
      { session_id: 1, ok: true, error: null, invoice_id: "7" },
      { session_id: 2, ok: false, error: "The card was declined.", invoice_id: null },
      { session_id: 3, ok: true, error: null, invoice_id: "7" },
    ]);
    expect(toasts()).toEqual([
      ["success", "2 sessions billed."],
      ["error", "1 session failed — see details below."],
    ]);
    expect(screen.getByText("Some sessions couldn’t be billed")).toBeTruthy();
    expect(screen.getByText("Task 2 — The card was declined.")).toBeTruthy();
    expect(screen.getByText("1 selected · £30.00")).toBeTruthy();
    // The lists come again from the hub: two billed, the refused one still waiting and selected.
    await answer("sessions", () => [s(2)], listOf("unbilled"));
    await answer("sessions", () => [s(1, { status: "billed" }), s(3, { status: "billed" })], listOf("billed"));
    expect((within(screen.getByTestId("row-2")).getByRole("checkbox") as HTMLInputElement).checked).toBe(true);
    expect(within(screen.getByTestId("row-2")).getByText("The card was declined.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Some sessions couldn’t be billed")).toBeNull();
  });

  it("sends only the selected ids still listed and selectable", async () => {
    await openWith([s(1), s(2), s(3)]);
    fireEvent.click(screen.getByLabelText("Select every billable session of Acme"));
    // Meanwhile one was billed elsewhere and another now waits for an idle decision.
    await act(async () => {
      qc.setQueryData(["sessions", "unbilled"], [s(2, { idle_seconds: 300 }), s(3)]);
    });
    await flush();
    expect(screen.getByText("1 selected · £30.00")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bill selected" }));
    await flush();
    expect(pending.find((p) => p.method === "sendToBilling")?.args).toEqual([[3]]);
  });

  it("makes a session billable once its idle time is decided", async () => {
    await openWith([s(1, { idle_seconds: 300 }), s(2, { billable_minutes: 0, amount: 0, focus_seconds: 40 })]);
    const group = screen.getByLabelText("Select every billable session of Acme") as HTMLInputElement;
    expect(group.disabled).toBe(true);
    expect(within(screen.getByTestId("row-1")).queryByRole("checkbox")).toBeNull();
    expect(within(screen.getByTestId("row-2")).getByText("Under a minute worked, so nothing to bill")).toBeTruthy();
    expect(screen.getByText("Computer idle 5 min — review")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove idle time" }));
    await flush();
    expect((screen.getByRole("button", { name: "Keep it" }) as HTMLButtonElement).disabled).toBe(true);
    await answer("updateSession", () => s(1, { idle_seconds: 300, idle_decision: "removed", billable_minutes: 25, amount: 25 }));
    expect(pending.find((p) => p.method === "updateSession")).toBeUndefined();
    expect(within(screen.getByTestId("row-1")).getByRole("checkbox")).toBeTruthy();
    expect(screen.getByText("Computer idle 5 min · removed")).toBeTruthy();
    expect(group.disabled).toBe(false);
    fireEvent.click(group);
    expect(screen.getByText("1 selected · £25.00")).toBeTruthy();
  });
});

describe("converting into an empty Billing list", () => {
  it("shows skeleton rows, not the empty state, until the move is answered", async () => {
    const zone = deviceTimeZone();
    const today = zonedDate(now, zone);
    await answer("sessions", () => [], listOf("unbilled"));
    await answer("sessions", () => [], listOf("billed"));
    await answer("timeRollups", () => ({ buckets: [{ key: today, worked_seconds: 1800, entries: 1, boards: [{ connection_id: "1", board_id: "b" }] }] }));
    expect(screen.getByText("All caught up")).toBeTruthy();
    expect(screen.getByRole("radio", { name: "Tracked 1" })).toBeTruthy();

    fireEvent.click(screen.getByRole("radio", { name: "Tracked 1" }));
    await answer(
      "timeRollups",
      () => ({ buckets: [] }),
      (args) => (args[0] as { status: string[] }).status[0] === "unbilled",
    );
    await answer("sessions", () => [s(4, { status: "tracked", billing: null, amount: null })], listOf("tracked"));
    fireEvent.click(within(screen.getByTestId("entry-4")).getByRole("button", { name: "Convert to money" }));
    await flush();
    fireEvent.click(screen.getByRole("radio", { name: "Billing" }));
    expect(screen.queryByText("All caught up")).toBeNull();
    expect(screen.getAllByTestId("skeleton").length).toBeGreaterThan(0);

    await answer("updateSession", () => s(4, { status: "unbilled", billing: null }));
    expect(screen.getByTestId("row-4")).toBeTruthy();
    expect(toasts()).toContainEqual(["info", "“Task 4” is now under Billing, in Not linked until its board has a client."]);
  });
});

describe("a day with only converted time", () => {
  it("shows the note without “Also”, and Undo convert goes once nothing converted waits any more", async () => {
    const zone = deviceTimeZone();
    const today = zonedDate(now, zone);
    await openWith([]);
    act(() => rememberConverted([{ id: 4, started_at: now - 60_000 }]));
    fireEvent.click(screen.getByRole("radio", { name: "Tracked" }));
    await answer(
      "timeRollups",
      () => ({ buckets: [{ key: today, worked_seconds: 1200, entries: 1 }] }),
      (args) => (args[0] as { status: string[] }).status[0] === "unbilled",
    );
    expect(screen.getByText("Nothing here any more.")).toBeTruthy();
    const note = screen.getByText(/converted to money, waiting under Billing\.$/);
    expect(note.textContent).toBe("20m converted to money, waiting under Billing.");
    expect(screen.getByRole("button", { name: "Open Billing" })).toBeTruthy();
    const undos = screen.getAllByRole("button", { name: "Undo convert" });
    expect(undos).toHaveLength(2);

    fireEvent.click(undos[0]!);
    await flush();
    expect(screen.getAllByRole("button", { name: "Undo convert" }).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    await answer("sessions", () => [], listOf("unbilled"));
    expect(toasts()).toContainEqual(["info", expect.stringMatching(/^Nothing converted in .+ is waiting under Billing any more\.$/)]);
    expect(screen.queryByRole("button", { name: "Undo convert" })).toBeNull();
  });
});
