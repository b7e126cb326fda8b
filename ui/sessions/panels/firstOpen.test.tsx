// @vitest-environment jsdom
// The panels' first open in a stand-in desktop shell: their script loads only once they are shown, the
// quick panel's page takes the keys typed meanwhile in a field of its own, and the quick box, once
// mounted, carries on from there: nothing typed is lost, Enter included.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { fakeRuntime, settle, type FakeRuntime } from "../../core/bridge/test/fakeRuntime.ts";
import { board as boardOf } from "../../boards/test/fixtures.ts";

let host: FakeRuntime;

/** Fresh modules for each case: the bridge reads the shell's runtime (or its absence) as it loads. */
async function load(kind: "quick" | "mini", shell = true) {
  host = fakeRuntime(kind);
  if (shell) (window as unknown as { __VANTLE__?: unknown }).__VANTLE__ = host;
  else delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  window.location.hash = `#${kind}`;
  vi.resetModules();
  return import("../../core/app/panelStart.ts");
}

const stand_in = () => document.querySelector<HTMLInputElement>("[data-testid=quick-early] input");

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
  delete (window as unknown as { __VANTLE__?: unknown }).__VANTLE__;
  window.location.hash = "";
});

describe("a panel's script", () => {
  it.each([
    ["quick", "quick-shown"],
    ["quick", "vantle://focus"],
    ["mini", "mini-shown"],
    ["mini", "vantle://focus"],
  ] as const)("in the %s panel loads once, when %s first comes", async (kind, event) => {
    const start = await load(kind);
    const loaded = vi.fn();
    start.startPanelWhenShown(kind, loaded);
    await settle();
    expect(loaded).not.toHaveBeenCalled();
    expect(start.startedShown()).toBe(false);
    host.deliver(event);
    expect(loaded).toHaveBeenCalledTimes(1);
    expect(start.startedShown()).toBe(true);
    host.deliver(`${kind}-shown`);
    host.deliver("vantle://focus");
    expect(loaded).toHaveBeenCalledTimes(1);
    // Only the quick panel takes keys before its script is there.
    expect(stand_in() !== null).toBe(kind === "quick");
  });

  it("loads at once outside the desktop shell, where nothing shows it", async () => {
    const start = await load("quick", false);
    const loaded = vi.fn();
    start.startPanelWhenShown("quick", loaded);
    expect(loaded).toHaveBeenCalledTimes(1);
    expect(stand_in()).toBeNull();
  });
});

describe("a panel whose script arrived with its first show", () => {
  it.each(["quick", "mini"] as const)("the %s window starts visible, where a later one waits to be shown", async (kind) => {
    for (const shownFirst of [true, false]) {
      const start = await load(kind);
      const panels = await import("./index.ts");
      const focused: number[] = [];
      if (kind === "quick") {
        const { offerQuickBoxFocus } = await import("../start/commands.ts");
        const { useAuthStore } = await import("../../core/stores/authStore.ts");
        useAuthStore.setState({ token: "t", user: { id: 1, email: "ada@example.com", name: "Ada" } as never, hubUrl: "http://127.0.0.1:9", mustVerify: false });
        panels.quickPanelSlots.fill("box", () => {
          offerQuickBoxFocus(() => focused.push(1));
          return <p>the box</p>;
        });
      }
      start.startPanelWhenShown(kind, () => undefined);
      await settle();
      if (shownFirst) host.deliver(`${kind}-shown`);
      vi.useFakeTimers();
      try {
        const Root = kind === "quick" ? panels.QuickWindow : panels.MiniTimerWindow;
        render(
          <QueryClientProvider client={new QueryClient()}>
            <Root />
          </QueryClientProvider>,
        );
        await vi.advanceTimersByTimeAsync(500);
        const shows = kind === "quick" ? screen.queryByTestId("quick-window") : document.body.querySelector("button");
        expect(shows !== null).toBe(shownFirst);
        if (kind === "quick") {
          expect(focused.length > 0).toBe(shownFirst);
          // The stand-in gave way to the box.
          expect(stand_in()).toBeNull();
        }
      } finally {
        vi.useRealTimers();
        cleanup();
      }
    }
  });
});

describe("the quick panel before its box is there", () => {
  it("takes the keyboard, closes on Escape, and hands over what was typed once", async () => {
    const start = await load("quick");
    start.startPanelWhenShown("quick", () => undefined);
    await settle();
    host.deliver("quick-shown");
    const field = stand_in()!;
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: "Write the" } });
    fireEvent.keyDown(field, { key: "Escape" });
    await settle();
    expect(host.sent().filter(([c]) => c === "close_quick")).toHaveLength(1);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(start.takeEarlyEntry()).toEqual({ text: "Write the", enter: true });
    expect(stand_in()).toBeNull();
    expect(start.takeEarlyEntry()).toBeNull();
  });

  it("goes on in the quick box: the text typed meanwhile, then its Enter", async () => {
    const start = await load("quick");
    const { QuickBox } = await import("../../boards/quick/QuickBox.tsx");
    const { queryKeys } = await import("../../core/cache/queryKeys.ts");
    const { configureHub, resetHub } = await import("../../core/hub/session.ts");
    configureHub({ fetch: (async () => Response.json({ data: [] })) as never, getAuth: () => ({ hubUrl: "http://hub.test", token: null }) });
    // Each Enter the box's field hears, with the field's text at that moment.
    const enters: { target: EventTarget | null; text: string }[] = [];
    const listen = (e: KeyboardEvent) => {
      if (e.key === "Enter") enters.push({ target: e.target, text: (e.target as HTMLInputElement).value });
    };
    document.addEventListener("keydown", listen, true);
    try {
      start.startPanelWhenShown("quick", () => undefined);
      await settle();
      host.deliver("quick-shown");
      fireEvent.change(stand_in()!, { target: { value: "Write the report" } });
      fireEvent.keyDown(stand_in()!, { key: "Enter" });
      enters.length = 0;

      const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
      qc.setQueryData(queryKeys.boards, [boardOf({ id: "work", name: "Work" })]);
      render(
        <QueryClientProvider client={qc}>
          <QuickBox panel />
        </QueryClientProvider>,
      );
      const box = screen.getByPlaceholderText("What are you working on?") as HTMLInputElement;
      expect(stand_in()).toBeNull();
      await waitFor(() => expect(box.value).toBe("Write the report"), { timeout: 5000 });
      await waitFor(() => expect(enters).toEqual([{ target: box, text: "Write the report" }]), { timeout: 5000 });
    } finally {
      document.removeEventListener("keydown", listen, true);
      resetHub();
    }
  });
});
