// @vitest-environment jsdom
// The mini timer window and the main window's side of it, talking over the window bus of a stand-in
// desktop shell: what the mini timer shows and sends, and what the main window does with it.
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { fakeRuntime, type FakeRuntime } from "../../core/bridge/test/fakeRuntime.ts";
import type { Session } from "../../core/hub/records.ts";
import { recordingHub, session, T0, type RecordingHub } from "../test/recordingHub.ts";

type Modules = {
  panels: typeof import("./index.ts");
  chain: typeof import("../chain.ts");
  links: typeof import("../links.ts");
  cache: typeof import("../../core/cache/queryClient.ts");
};

let host: FakeRuntime;
let hub: RecordingHub;
let m: Modules;

// The bridge reads the shell's runtime once, when it loads: one stand-in and one load for the file
// (both windows' code lives in it; each test plays one of them).
beforeAll(async () => {
  host = fakeRuntime("main");
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  vi.resetModules();
  m = {
    panels: await import("./index.ts"),
    chain: await import("../chain.ts"),
    links: await import("../links.ts"),
    cache: await import("../../core/cache/queryClient.ts"),
  };
});

afterAll(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
});

function load() {
  host.invoke.mockClear();
  host.emit.mockClear();
  m.chain.setRunning(null);
  m.chain.setBreak(null);
  hub = recordingHub();
  m.links.timerDeps.set({ hub: () => hub, now: () => Date.now(), qc: m.cache.queryClient });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const emitted = (name: string) => host.emit.mock.calls.filter(([n]) => n === name).map(([, p]) => p);
const invoked = (command: string) => host.sent().filter(([c]) => c === command);
const paused: Session = session({
  id: 8,
  events: [
    { type: "start", at: T0 },
    { type: "pause", at: T0 + 60_000 },
  ],
});
const miniState = (over: object = {}) => ({ session: paused, brk: null, provider: "native", reasons: ["Call", "Slack"], chain: null, ...over });

describe("the mini timer window", () => {
  beforeEach(async () => {
    vi.useFakeTimers({ now: T0 + 120_000, toFake: ["Date"] });
    load();
    const client = new QueryClient();
    render(
      <QueryClientProvider client={client}>
        <m.panels.MiniTimerWindow />
      </QueryClientProvider>,
    );
    // The window shows itself when it takes the focus.
    await act(async () => host.deliver("vantle://focus"));
  });

  it("says hello on load and shows what the main window publishes", async () => {
    expect(emitted("mini-hello")).toHaveLength(1);
    expect(screen.getByText("Nothing running")).toBeInTheDocument();
    await act(async () => host.deliver("mini-state", miniState()));
    expect(screen.getByTestId("mini-task")).toHaveTextContent("Write the report");
    expect(screen.getByTestId("mini-board")).toHaveTextContent("Client work");
    expect(screen.getByRole("button", { name: "Call" })).toBeInTheDocument();
  });

  it("sends its actions back, and ending the session brings the main window forward", async () => {
    await act(async () => host.deliver("mini-state", miniState()));
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    fireEvent.click(screen.getByRole("button", { name: "Call" }));
    expect(invoked("show_main_window")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(emitted("mini-action")).toEqual([{ do: "event", event: "resume" }, { do: "label", reason: "Call" }, { do: "stop" }]);
    expect(invoked("show_main_window")).toHaveLength(1);
  });

  it("keeps its state when a message does not read as one", async () => {
    await act(async () => host.deliver("mini-state", miniState()));
    await act(async () => host.deliver("mini-state", { session: "nope" }));
    expect(screen.getByTestId("mini-task")).toHaveTextContent("Write the report");
  });

  it("offers the quick panel when nothing runs, and closes on Escape or outside the card", async () => {
    fireEvent.click(screen.getByRole("button", { name: "What are you working on?" }));
    expect(invoked("mini_to_quick")).toHaveLength(1);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(screen.getByTestId("mini-window"));
    fireEvent.mouseDown(screen.getByTestId("mini-card"));
    expect(invoked("close_mini")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Open Vantle" }));
    expect(invoked("show_main_window")).toHaveLength(1);
  });

  it("shows a standalone break with its next block", async () => {
    await act(async () =>
      host.deliver("mini-state", miniState({ session: null, brk: { until: T0 + 300_000, minutes: 5, task_id: "t1", task_title: "Write the report" } })),
    );
    expect(screen.getByText("Step away from the screen")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Next block on “Write the report”" }));
    fireEvent.click(screen.getByRole("button", { name: "Skip break" }));
    expect(emitted("mini-action")).toEqual([{ do: "next_block" }, { do: "skip_break" }]);
  });

  it("shows nothing while it lacks the focus, and says hello again when shown", async () => {
    await act(async () => host.deliver("vantle://blur"));
    expect(screen.queryByTestId("mini-window")).toBeNull();
    await act(async () => host.deliver("mini-shown"));
    expect(screen.getByTestId("mini-window")).toBeInTheDocument();
    expect(emitted("mini-hello")).toHaveLength(2);
  });
});

describe("the main window's side", () => {
  beforeEach(async () => {
    vi.useFakeTimers({ now: T0 + 120_000 });
    load();
  });

  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={m.cache.queryClient}>{children}</QueryClientProvider>;

  it("publishes the state, answers hello, and performs a sound action", async () => {
    m.chain.setRunning(paused);
    renderHook(() => m.panels.useMiniTimerBridge(), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(0));
    const published = emitted("mini-state");
    expect(published.at(-1)).toMatchObject({ session: { id: 8 }, brk: null, provider: "native", chain: null });
    await act(async () => host.deliver("mini-hello"));
    expect(emitted("mini-state").length).toBe(published.length + 1);

    hub.answer("sendEvent", (_id: unknown, type: unknown) => ({ ...paused, events: [...paused.events, { type, at: T0 + 120_000 }] }));
    await act(async () => {
      host.deliver("mini-action", { do: "event", event: "resume" });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(hub.log()).toContain("sendEvent:resume");
  });

  it.each<[string, unknown]>([
    ["an unknown do", { do: "explode" }],
    ["an unknown event", { do: "event", event: "explode" }],
    ["a missing reason", { do: "label" }],
    ["a text", "stop"],
  ])("ignores %s without writing", async (_n, payload) => {
    m.chain.setRunning(paused);
    renderHook(() => m.panels.useMiniTimerBridge(), { wrapper });
    await act(async () => {
      host.deliver("mini-action", payload);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(hub.log().filter((op) => op.startsWith("sendEvent") || op === "skipBreak" || op === "nextStep")).toEqual([]);
  });
});
