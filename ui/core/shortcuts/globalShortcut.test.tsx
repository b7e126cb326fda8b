// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { withoutWrites } from "../stores/perAccountStorage.ts";
import { uiDefaults, useUiStore } from "../stores/uiStore.ts";
import { quickPanelDeps, useQuickPanelShortcut, type GlobalShortcutPlugin } from "./globalShortcut.ts";
import { useShortcutRecordingStore } from "./store.ts";
import { resetAll } from "../links/index.ts";

function Probe() {
  useQuickPanelShortcut();
  return null;
}

function fakePlugin(refuse: Set<string> = new Set()) {
  const log: string[] = [];
  const held = new Map<string, (e: { state: "Pressed" | "Released" }) => void>();
  let active = 0;
  const step = async (entry: string, body: () => void) => {
    // Overlapping calls would show up as a second call starting before the first ends.
    if (active > 0) log.push("OVERLAP");
    active += 1;
    log.push(entry);
    await Promise.resolve();
    active -= 1;
    body();
  };
  const plugin: GlobalShortcutPlugin = {
    register: (s, handler) =>
      step(`register ${s}`, () => {
        if (refuse.has(s)) throw new Error("grab refused");
        held.set(s, handler);
      }),
    unregister: (s) => step(`unregister ${s}`, () => held.delete(s)),
    isRegistered: async (s) => held.has(s),
  };
  return { plugin, log, held };
}

const settle = () =>
  act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
const status = () => useShortcutRecordingStore.getState().status;

beforeEach(() => {
  withoutWrites(() => useUiStore.setState(uiDefaults()));
  useShortcutRecordingStore.setState({ status: "off", recording: false });
});
afterEach(resetAll);

describe("useQuickPanelShortcut", () => {
  it("registers the combination, toggles the panel on a press, and moves with a change, one call at a time", async () => {
    const { plugin, log, held } = fakePlugin();
    const toggles: string[] = [];
    quickPanelDeps.set({ inShell: true, plugin: async () => plugin, toggle: () => toggles.push("toggle") });
    render(<Probe />);
    await settle();
    expect([log, status()]).toEqual([["register Ctrl+Alt+K"], "active"]);
    held.get("Ctrl+Alt+K")!({ state: "Pressed" });
    held.get("Ctrl+Alt+K")!({ state: "Released" });
    expect(toggles).toEqual(["toggle"]);

    act(() => useUiStore.getState().setShortcut("quickPanel", "Alt+Meta+J"));
    await settle();
    expect(log).toEqual(["register Ctrl+Alt+K", "unregister Ctrl+Alt+K", "register Alt+Super+J"]);
    expect([[...held.keys()], status()]).toEqual([["Alt+Super+J"], "active"]);
  });

  it("unregisters while a row records and when cleared, with status off", async () => {
    const { plugin, log, held } = fakePlugin();
    quickPanelDeps.set({ inShell: true, plugin: async () => plugin, toggle: () => undefined });
    render(<Probe />);
    await settle();
    act(() => useShortcutRecordingStore.getState().setRecording(true));
    await settle();
    expect([[...held.keys()], status()]).toEqual([[], "off"]);
    act(() => useShortcutRecordingStore.getState().setRecording(false));
    await settle();
    expect(status()).toBe("active");
    act(() => useUiStore.getState().setShortcut("quickPanel", ""));
    await settle();
    expect([[...held.keys()], status(), log.includes("OVERLAP")]).toEqual([[], "off", false]);
  });

  it("says failed when another app holds the keys, and stays off outside the desktop app", async () => {
    const { plugin } = fakePlugin(new Set(["Ctrl+Alt+K"]));
    quickPanelDeps.set({ inShell: true, plugin: async () => plugin, toggle: () => undefined });
    const { unmount } = render(<Probe />);
    await settle();
    expect(status()).toBe("failed");
    unmount();
    const outside = fakePlugin();
    quickPanelDeps.set({ inShell: false, plugin: async () => outside.plugin, toggle: () => undefined });
    render(<Probe />);
    await settle();
    expect([outside.log, status()]).toEqual([[], "off"]);
  });
});
