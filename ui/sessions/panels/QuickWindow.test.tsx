// @vitest-environment jsdom
// The quick entry panel's window in a stand-in desktop shell: shown by "quick-shown", the box focused
// after 60, 200 and 400 ms, Escape closing it unless a confirmation is open, and the way to sign in.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fakeRuntime, type FakeRuntime } from "../../core/bridge/test/fakeRuntime.ts";

type Modules = {
  panels: typeof import("./index.ts");
  start: typeof import("../start/commands.ts");
  auth: typeof import("../../core/stores/authStore.ts");
  toast: typeof import("../../core/toast/store.ts");
  links: typeof import("../../core/links/index.ts");
};

let host: FakeRuntime;
let m: Modules;
let focused: number[];

// The bridge reads the shell's runtime once, when it loads: one stand-in and one load for the file.
beforeAll(async () => {
  host = fakeRuntime("quick");
  (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  window.location.hash = "#quick";
  vi.resetModules();
  m = {
    panels: await import("./index.ts"),
    start: await import("../start/commands.ts"),
    auth: await import("../../core/stores/authStore.ts"),
    toast: await import("../../core/toast/store.ts"),
    links: await import("../../core/links/index.ts"),
  };
});

afterAll(() => {
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  window.location.hash = "";
});

beforeEach(() => {
  vi.useFakeTimers();
  host.invoke.mockClear();
  host.emit.mockClear();
  localStorage.clear();
  m.links.resetAll();
  m.toast.useToastStore.setState({ confirm: null });
  focused = [];
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const invoked = (command: string) => host.sent().filter(([c]) => c === command).length;

/** A quick box that hands over its focus function and can act or close itself. */
function Box({ onActed, onClose }: { onActed: () => void; onClose: () => void }) {
  m.start.offerQuickBoxFocus(() => focused.push(Date.now()));
  return (
    <div>
      <button onClick={onActed}>Start</button>
      <button onClick={onClose}>Close box</button>
    </div>
  );
}

/** A user signed in in this window and in the shared record, as the main window leaves it. */
function signedIn() {
  const user = { id: 1, email: "ada@example.com", name: "Ada Lovelace" };
  const hubUrl = "http://127.0.0.1:9";
  localStorage.setItem("vantle.auth", JSON.stringify({ state: { hubUrl, user }, version: 0 }));
  m.auth.useAuthStore.setState({ token: "t", user: user as never, hubUrl, mustVerify: false });
}

function mount() {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <m.panels.QuickWindow />
    </QueryClientProvider>,
  );
}

describe("the quick entry panel", () => {
  it("stays empty until shown, then focuses the box after 60, 200 and 400 ms", async () => {
    signedIn();
    m.panels.quickPanelSlots.fill("box", Box);
    mount();
    expect(screen.queryByTestId("quick-window")).toBeNull();
    const shownAt = Date.now();
    await act(async () => host.deliver("quick-shown"));
    expect(screen.getByRole("button", { name: "Start" })).toBeInTheDocument();
    focused = [];
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(focused.map((t) => t - shownAt)).toEqual([60, 200, 400]);
  });

  it("tells the main window when the box acted, and closes on the box's own close", async () => {
    signedIn();
    m.panels.quickPanelSlots.fill("box", Box);
    mount();
    await act(async () => host.deliver("quick-shown"));
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(host.emit.mock.calls.map(([name]) => name)).toEqual(["quick-acted"]);
    expect(invoked("close_quick")).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: "Close box" }));
    expect(invoked("close_quick")).toBe(1);
  });

  it("closes on Escape, but not while a confirmation is open or the key was handled", async () => {
    mount();
    await act(async () => host.deliver("quick-shown"));
    m.toast.useToastStore.setState({ confirm: { title: "Sure?", body: "", confirmLabel: "Yes", onConfirm: () => {} } as never });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(invoked("close_quick")).toBe(0);
    m.toast.useToastStore.setState({ confirm: null });
    const handled = new KeyboardEvent("keydown", { key: "Escape", cancelable: true });
    handled.preventDefault();
    window.dispatchEvent(handled);
    expect(invoked("close_quick")).toBe(0);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(invoked("close_quick")).toBe(1);
  });

  it("asks a signed-out user to sign in from the main window, and hides its content on blur", async () => {
    localStorage.clear();
    m.auth.useAuthStore.setState({ token: null });
    mount();
    await act(async () => host.deliver("quick-shown"));
    expect(screen.getByText("Sign in to Vantle first")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Open Vantle" }));
    expect(invoked("show_main_window")).toBe(1);
    await act(async () => host.deliver("vantle://blur"));
    expect(screen.queryByTestId("quick-window")).toBeNull();
  });
});
