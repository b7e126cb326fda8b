// @vitest-environment jsdom
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { withoutWrites } from "../../core/stores/perAccountStorage.ts";
import { uiDefaults, useUiStore } from "../../core/stores/uiStore.ts";
import { ShortcutsSection } from "./ShortcutsSection.tsx";
import { useShortcutRecordingStore } from "../../core/shortcuts/store.ts";

beforeEach(() => {
  withoutWrites(() => useUiStore.setState(uiDefaults()));
  useShortcutRecordingStore.setState({ status: "off", recording: false });
});

const row = (id: string) => document.querySelector(`[data-shortcut="${id}"]`) as HTMLElement;
const key = (init: KeyboardEventInit) => fireEvent.keyDown(window, init);

describe("Settings → Keyboard", () => {
  it("records a new combination, refuses a clash with a shake of the error, and stops on a good one", () => {
    render(<ShortcutsSection inShell />);
    const board = row("go.board");
    fireEvent.click(within(board).getByRole("button", { name: "Change" }));
    expect(useShortcutRecordingStore.getState().recording).toBe(true);
    expect(within(board).getByText("Press the new keys. Esc cancels, Backspace clears.")).toBeTruthy();
    key({ key: "Control", code: "ControlLeft", ctrlKey: true });
    expect(within(board).getByText("Ctrl+")).toBeTruthy();
    key({ key: "1", code: "Digit1", ctrlKey: true });
    expect(within(board).getByText("Ctrl+1 is already used by “Go to Focus”.")).toBeTruthy();
    expect(useUiStore.getState().shortcuts).toEqual({});
    key({ key: "9", code: "Digit9", ctrlKey: true });
    expect(useUiStore.getState().shortcuts).toEqual({ "go.board": "Ctrl+9" });
    expect(within(board).getByText("Ctrl+9")).toBeTruthy();
    expect(useShortcutRecordingStore.getState().recording).toBe(false);
    expect(within(board).getByRole("button", { name: "Reset Go to Board" })).toHaveProperty("disabled", false);
  });

  it("clears with Backspace to None, resets to the default, and Reset all shows only with changes", () => {
    render(<ShortcutsSection inShell />);
    expect(screen.queryByText("Reset all")).toBeNull();
    const stop = row("stop");
    expect(within(stop).getByRole("button", { name: "Reset Stop & tear off receipt" })).toHaveProperty("disabled", true);
    fireEvent.click(within(stop).getByRole("button", { name: "Change" }));
    key({ key: "Backspace", code: "Backspace" });
    expect(within(stop).getByText("None")).toBeTruthy();
    expect(useUiStore.getState().shortcuts).toEqual({ stop: "" });
    fireEvent.click(within(stop).getByRole("button", { name: "Reset Stop & tear off receipt" }));
    expect(within(stop).getByText("S")).toBeTruthy();
    fireEvent.click(within(row("toggle")).getByRole("button", { name: "Change" }));
    key({ key: "t", code: "KeyT" });
    fireEvent.click(screen.getByText("Reset all"));
    expect(useUiStore.getState().shortcuts).toEqual({});
  });

  it("Escape, a click elsewhere or leaving the window stops recording without a change", () => {
    render(<ShortcutsSection inShell />);
    const q = row("quickBox");
    for (const stopIt of [() => key({ key: "Escape", code: "Escape" }), () => fireEvent.mouseDown(document.body), () => fireEvent.blur(window)]) {
      fireEvent.click(within(q).getByRole("button", { name: "Change" }));
      expect(within(q).getByRole("button", { name: "Cancel" })).toBeTruthy();
      act(stopIt);
      expect(within(q).getByRole("button", { name: "Change" })).toBeTruthy();
    }
    expect(useUiStore.getState().shortcuts).toEqual({});
  });

  it("warns of keys the system keeps and shows the global row's state", () => {
    useUiStore.setState({ shortcuts: { completeTask: "Ctrl+W" } });
    const { unmount } = render(<ShortcutsSection inShell />);
    expect(within(row("completeTask")).getByText("The system uses Ctrl+W itself, so it may not reach Vantle.")).toBeTruthy();
    act(() => useShortcutRecordingStore.setState({ status: "failed" }));
    expect(within(row("quickPanel")).getByText("Another app is using these keys")).toBeTruthy();
    act(() => useShortcutRecordingStore.setState({ status: "active" }));
    expect(within(row("quickPanel")).getByText("Active: works from any app")).toBeTruthy();
    unmount();
    render(<ShortcutsSection inShell={false} />);
    expect(within(row("quickPanel")).getByText("Only in the desktop app")).toBeTruthy();
    expect(within(row("quickPanel")).getByRole("button", { name: "Change" })).toHaveProperty("disabled", true);
  });
});
