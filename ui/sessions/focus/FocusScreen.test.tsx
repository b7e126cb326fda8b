// @vitest-environment jsdom
// The Focus screen over a real cache and the timer's recording hub: which view shows, the receipt a
// new start files, and the back-late prompts that send "back_late".
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import type { User } from "../../core/hub/records.ts";
import { userSettingsDefaults } from "../../core/hub/settings.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useSessionsStore } from "../store.ts";
import { useBackLateHint } from "../idle/hint.ts";
import { activeSessionKey, heldSessionKey, sessionBreakKey } from "../keys.ts";
import type { Rhythm, Session } from "../../core/hub/sessionTypes.ts";
import { startTimer } from "../start.ts";
import { flush, timerBed, toasts } from "../test/bed.ts";
import { runSession, session, T0, withEvent } from "../test/recordingHub.ts";
import { openInProvider } from "../../core/bridge/index.ts";
import { FocusScreen } from "./FocusScreen.tsx";
import { clockTime } from "./model/rules.ts";
import { focusLinks, focusSlots } from "./links.ts";
import { runStartAction } from "../../core/shortcuts/index.ts";
import { NotBilledBadge, ReceiptStage } from "../../ledger/index.ts";

vi.mock("../../core/bridge/index.ts", async (original) => ({
  ...(await original<typeof import("../../core/bridge/index.ts")>()),
  openInProvider: vi.fn(async () => undefined),
}));

const bed = timerBed();
const M = 60_000;
const me: User = { id: 1, name: "Ada", email: "ada@example.com", email_verified_at: null, settings: { ...userSettingsDefaults } };
const auto: Rhythm = { work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15, long_break_every: 4, flow_break_ratio: 5, changeover: "auto" };

let takeLedgerOut: (() => void)[] = [];
beforeEach(() => {
  bed.qc.setDefaultOptions({ queries: { retry: false, staleTime: Infinity } });
  bed.qc.setQueryData(["me"], me);
  bed.qc.setQueryData(["boards"], []);
  bed.qc.setQueryData(["tasks", "doing"], []);
  // What the ledger fills as it registers in every window that shows this screen.
  takeLedgerOut = [focusSlots.fill("receiptStage", ReceiptStage), focusSlots.fill("notBilledBadge", NotBilledBadge)];
  useBackLateHint.getState().set(null);
});
afterEach(() => cleanup());

const wrap = ({ children }: { children: ReactNode }) => <QueryClientProvider client={bed.qc}>{children}</QueryClientProvider>;
const show = () => render(<FocusScreen />, { wrapper: wrap });
const mode = () => screen.getByTestId("focus-screen").getAttribute("data-mode");
const sent = () => bed.hub.of("sendEvent").map((c) => [c.args[1], c.args[2]]);

function seed({ active, held, pause, receipt }: { active?: Session | null; held?: Session | null; pause?: boolean; receipt?: Session }) {
  if (active !== undefined) bed.qc.setQueryData(activeSessionKey, active);
  bed.qc.setQueryData(heldSessionKey, held ?? null);
  bed.qc.setQueryData(sessionBreakKey, pause ? { until: T0 + 5 * M, minutes: 5 } : null);
  if (receipt) useSessionsStore.getState().setReceipt({ session: receipt, pending: false });
}

describe("Focus screen modes", () => {
  const stopped = session({ id: 9, status: "tracked", ended_at: T0, focus_seconds: 600, overtime_seconds: 0 });
  it.each([
    ["timer", { active: session(), held: runSession({ id: 2, status: "parked" }), pause: true, receipt: stopped }, "session-view", true],
    ["held", { active: null, held: runSession({ id: 2, status: "parked" }), pause: true, receipt: stopped }, "held-view", true],
    ["receipt", { active: null, pause: true, receipt: stopped }, "receipt-card", true],
    ["break", { active: null, pause: true }, "break-view", true],
    ["loading", {}, "focus-loading", false],
    ["idle", { active: null }, "start-view", false],
  ] as const)("shows %s, the quick box quiet over all but loading and the start view", (want, seeds, testId, quiet) => {
    focusSlots.fill("quickBox", ({ quiet }) => <div data-testid="quick-box" data-quiet={String(!!quiet)} />);
    seed(seeds);
    show();
    expect(mode()).toBe(want);
    expect(screen.getByTestId(testId)).toBeInTheDocument();
    expect(screen.getByTestId("quick-box").getAttribute("data-quiet")).toBe(String(quiet));
  });

  it("on hold, the start key takes the queue's first task while one waits, and does nothing else", () => {
    seed({ active: null, held: runSession({ id: 2, status: "parked" }) });
    const taken: string[] = [];
    let waiting = true;
    focusLinks.set({
      useQueue: () => (waiting ? { kind: "queue", left: 1, next: { title: "Next one" }, takeNext: () => void taken.push("next") } : null),
    });
    const { unmount, rerender } = show();
    expect(mode()).toBe("held");
    expect(runStartAction()).toBe(true);
    expect(taken).toEqual(["next"]);
    waiting = false;
    rerender(<FocusScreen />);
    expect(runStartAction()).toBe(false);
    expect(taken).toEqual(["next"]);
    expect(bed.hub.of("startSession")).toEqual([]);
    unmount();
    expect(runStartAction()).toBe(false);
  });

  it("renders sessions the hub may send without a crash: no events, unknown types, a zero block, 500 interruptions", () => {
    const many = [{ type: "start", at: T0 - 60 * M }];
    for (let i = 0; i < 500; i++) many.push({ type: "pause", at: T0 - 59 * M + i * 6000 }, { type: "resume", at: T0 - 59 * M + i * 6000 + 3000 });
    for (const s of [
      session({ events: [] }),
      session({
        events: [
          { type: "start", at: T0 },
          { type: "teleport", at: T0 + 1000 },
        ],
      }),
      session({ work_minutes: 0 }),
      session({ mode: "open", events: many }),
    ]) {
      seed({ active: s });
      const view = show();
      expect(screen.getByTestId("session-view")).toBeInTheDocument();
      view.unmount();
    }
  });
});

describe("a receipt on screen", () => {
  it("is filed with its toast when another task starts, and the view turns to the timer", async () => {
    const stopped = session({ id: 9, status: "tracked", ended_at: T0, focus_seconds: 600, overtime_seconds: 0, task_title: "Draft the brief" });
    seed({ active: null, receipt: stopped });
    show();
    expect(mode()).toBe("receipt");
    bed.hub.answer("startSession", () => session({ id: 10, task_title: "Write the report" }));
    await act(async () => {
      await startTimer({ connection_id: 1, board_id: "b1", task_id: "t2", task_title: "Write the report" });
      await flush();
    });
    expect(toasts()).toContainEqual({ kind: "success", message: "Filed: Draft the brief · 10 min. It’s in the Ledger." });
    expect(useSessionsStore.getState().receipt).toBeNull();
    expect(mode()).toBe("timer");
  });

  it("is cleared when another session starts running elsewhere", async () => {
    seed({ active: null, receipt: session({ id: 9, status: "tracked", ended_at: T0 }) });
    show();
    await act(async () => {
      bed.qc.setQueryData(activeSessionKey, session({ id: 11 }));
      await flush();
    });
    expect(useSessionsStore.getState().receipt).toBeNull();
  });
});

describe("the switch-task key", () => {
  it("opens the switch dialog over the running session, whether the view shows already or not", async () => {
    seed({ active: session() });
    act(() => useSessionsStore.getState().setSwitching(true));
    const view = show();
    await act(flush);
    expect(screen.getByTestId("switch-task")).toBeInTheDocument();
    view.unmount();
    expect(useSessionsStore.getState().switching).toBe(false);

    show();
    expect(screen.queryByTestId("switch-task")).toBeNull();
    act(() => useSessionsStore.getState().setSwitching(true));
    await act(flush);
    expect(screen.getByTestId("switch-task")).toBeInTheDocument();
  });
});

describe("what the ledger shows on the screen", () => {
  const client = {
    billing_connection_id: "9",
    client_id: 1,
    client_name: "Acme",
    hourly_rate: 90,
    currency: "GBP",
    invoice_mode: "append",
    line_breakdown: true,
  };
  const boardWith = (link: typeof client | null) =>
    bed.qc.setQueryData(
      ["boards"],
      [{ connection_id: "1", id: "b1", name: "Client work", provider: "native", columns: [], job: null, link, time_only: false }],
    );

  it("says why the running task's time is not billed, and shows its money once its board bills", () => {
    vi.setSystemTime(T0 + 15 * M);
    boardWith(null);
    seed({ active: session({ mode: "open" }) });
    const view = show();
    expect(screen.getByTestId("session-chips").querySelector("[data-not-billed]")?.getAttribute("data-not-billed")).toBe("no_customer");
    expect(screen.queryByTestId("billable-so-far")).toBeNull();
    view.unmount();

    boardWith(client);
    show();
    expect(screen.getByTestId("session-chips").querySelector("[data-not-billed]")).toBeNull();
    expect(screen.getByTestId("billable-so-far").textContent).toMatch(/£22\.50/);
  });

  it("shows no badge and an empty receipt stage while nothing fills them, and still files the receipt on a new start", async () => {
    takeLedgerOut.forEach((takeOut) => takeOut());
    boardWith(null);
    seed({ active: session() });
    const view = show();
    expect(screen.getByTestId("session-view")).toBeInTheDocument();
    expect(screen.getByTestId("session-chips").querySelector("[data-not-billed]")).toBeNull();
    view.unmount();

    seed({ active: null, receipt: session({ id: 9, status: "tracked", ended_at: T0, focus_seconds: 600, task_title: "Draft the brief" }) });
    show();
    expect(mode()).toBe("receipt");
    expect(screen.getByTestId("receipt-stage")).toBeEmptyDOMElement();
    bed.hub.answer("startSession", () => session({ id: 10 }));
    await act(async () => {
      await startTimer({ connection_id: 1, board_id: "b1", task_id: "t2", task_title: "Write the report" });
      await flush();
    });
    expect(toasts()).toContainEqual({ kind: "success", message: "Filed: Draft the brief · 10 min. It’s in the Ledger." });
    expect(mode()).toBe("timer");
  });
});

describe("back late", () => {
  // Block 1 rang at 25 minutes, its break ran to 30, block 2 began by itself; now it is 35 minutes in.
  const autoRun = () => runSession({ rhythm: auto, events: [{ type: "start", at: T0 }] });
  beforeEach(() => {
    vi.setSystemTime(T0 + 35 * M);
    bed.hub.answer("sendEvent", (_id: number, type: string, o: { at: number; back_at?: number }) =>
      withEvent(autoRun(), { type, at: o.at, ...(o.back_at ? { back_at: o.back_at } : {}) }),
    );
  });

  it("refuses a back time that is no time or out of range and sends nothing", async () => {
    seed({ active: autoRun() });
    show();
    fireEvent.click(screen.getByRole("button", { name: "I was back late" }));
    expect(screen.getByText(`Block 2 began by itself at ${clockTime(T0 + 30 * M)}. When did you get back?`)).toBeInTheDocument();
    for (const typed of ["25:99", ""]) {
      fireEvent.change(screen.getByLabelText("Time you got back"), { target: { value: typed } });
      fireEvent.click(screen.getByRole("button", { name: "Back then" }));
      expect(screen.getByRole("alert")).toHaveTextContent(`Pick a time between ${clockTime(T0 + 30 * M)} and now.`);
    }
    await act(flush);
    expect(sent()).toEqual([]);
  });

  it("sends the quick choice's back time", async () => {
    seed({ active: autoRun() });
    show();
    fireEvent.click(screen.getByRole("button", { name: "I was back late" }));
    expect(screen.queryByRole("button", { name: "10 min ago" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "5 min ago" }));
    await act(flush);
    expect(sent()).toEqual([["back_late", { at: T0 + 35 * M, reason: null, back_at: T0 + 30 * M }]]);
  });

  it("offers the idle hint for this session and block, and sends its back time", async () => {
    useBackLateHint.getState().set({ sessionId: 1, block: 2, since: T0 + 20 * M, back: T0 + 34 * M });
    seed({ active: autoRun() });
    show();
    expect(screen.getByText(`Untouched since ${clockTime(T0 + 20 * M)}. Back late?`)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: `Yes, back at ${clockTime(T0 + 34 * M)}` }));
    await act(flush);
    expect(sent()).toEqual([["back_late", { at: T0 + 35 * M, reason: null, back_at: T0 + 34 * M }]]);
    expect(useBackLateHint.getState().hint).toBeNull();
  });

  it("hides the hint of another block, and No clears it", () => {
    useBackLateHint.getState().set({ sessionId: 1, block: 1, since: T0, back: T0 + M });
    seed({ active: autoRun() });
    const view = show();
    expect(screen.queryByTestId("idle-hint")).toBeNull();
    view.unmount();
    useBackLateHint.getState().set({ sessionId: 1, block: 2, since: T0 + 20 * M, back: T0 + 34 * M });
    show();
    fireEvent.click(screen.getByTestId("idle-hint").querySelector("button:last-child") as HTMLElement);
    expect(useBackLateHint.getState().hint).toBeNull();
  });
});

describe("paused", () => {
  it("offers forgot-to-resume choices and resumes at the chosen time", async () => {
    vi.setSystemTime(T0 + 17 * M);
    seed({
      active: session({
        events: [
          { type: "start", at: T0 },
          { type: "pause", at: T0 + 5 * M },
        ],
      }),
    });
    bed.hub.answer("sendEvent", (_id: number, type: string, o: { at: number }) => withEvent(session(), { type, at: o.at }));
    show();
    expect(screen.getByTestId("forgot-to-resume")).toHaveTextContent("Forgot to resume? I was back2 min ago5 min ago10 min ago");
    fireEvent.click(screen.getByRole("button", { name: "10 min ago" }));
    await act(flush);
    expect(sent()).toEqual([["resume", { at: T0 + 7 * M, reason: null }]]);
  });
});

describe("the task's own app", () => {
  it.each([
    ["clickup", "https://app.clickup.com/t/86abc", "Open in ClickUp", "clickup://t/86abc"],
    ["missive", "https://mail.missiveapp.com/#inbox/conversations/7", "Open in Missive", "missive://mail.missiveapp.com/#inbox/conversations/7"],
    ["github", "https://github.com/acme/site/issues/4", "Open in GitHub", null],
  ])("opens a %s task through the bridge with its app link, falling back to the web link", (provider, url, label, appLink) => {
    vi.mocked(openInProvider).mockClear();
    bed.qc.setQueryData(["boards"], [{ connection_id: "1", id: "b1", name: "Client work", provider, columns: [], job: null, link: null, time_only: false }]);
    bed.qc.setQueryData(["task", 1, "b1", "t1"], {
      id: "t1",
      connection_id: "1",
      board_id: "b1",
      column_id: "c",
      title: "Write the report",
      url,
      labels: [],
      assignees: [],
    });
    seed({ active: session() });
    show();
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(openInProvider).toHaveBeenCalledWith(url, appLink);
  });
});

describe("shortcut hints", () => {
  it.each([
    ["the default key", {}, "I"],
    ["the user's own key", { interrupt: "P" }, "P"],
    ["nothing once cleared", { interrupt: "" }, null],
    ["a combination as the keyboard settings write it", { interrupt: "Ctrl+Shift+Backquote" }, "Ctrl+Shift+`"],
    ["a non-text choice read as the default", { interrupt: 7 }, "I"],
  ])("show %s on the button", (_name, chosen, key) => {
    focusLinks.set({ shortcutDefaults: { interrupt: "I", stop: "S" } });
    useUiStore.setState({ shortcuts: chosen as Record<string, string> });
    seed({ active: session() });
    show();
    const button = screen.getByRole("button", { name: /^Interruption/ });
    expect(button.querySelector("kbd")?.textContent ?? null).toBe(key);
  });
});
