// @vitest-environment jsdom
// The header's BUSY Bar button and its menu: handing the bar back and taking it again.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setRunning } from "../sessions/chain.ts";
import { timerDeps } from "../sessions/links.ts";
import { session, T0 } from "../sessions/test/recordingHub.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { BusyBarPanel, panelLook } from "./BusyBarPanel.tsx";

beforeEach(() => {
  vi.useFakeTimers({ now: T0, shouldAdvanceTime: false });
  timerDeps.set({ qc: new QueryClient(), now: () => Date.now() });
  setRunning(null);
  useUiStore.setState((s) => ({ busyBar: { ...s.busyBar, enabled: true, back: true, pause: null }, route: "focus" }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const button = () => screen.getByTestId("busy-bar-button");
const openMenu = () => fireEvent.click(button());
const items = () => screen.queryAllByRole("menuitem").map((e) => e.textContent);

describe("panelLook", () => {
  it.each([
    ["showing", null, { handedBack: false, mark: null, tooltip: "BUSY Bar: showing your timer", status: "Showing your timer." }],
    [
      "just handed back for 15 min",
      { until: T0 + 15 * 60_000 },
      { handedBack: true, mark: "15m", tooltip: "BUSY Bar: off for 15 min", status: "Off for 15 min: the bar shows its own screen." },
    ],
    [
      "in its last minute",
      { until: T0 + 20_000 },
      { handedBack: true, mark: "1m", tooltip: "BUSY Bar: off for 1 min", status: "Off for 1 min: the bar shows its own screen." },
    ],
    [
      "until the timer stops",
      { untilStop: true },
      { handedBack: true, mark: "Off", tooltip: "BUSY Bar: off until the timer stops", status: "Off until the timer stops: the bar shows its own screen." },
    ],
    ["held", { held: true }, { handedBack: true, mark: "Off", tooltip: "BUSY Bar: off", status: "Off: the bar shows its own screen." }],
    [
      "a timed hand-back that is over",
      { until: T0 - 1 },
      { handedBack: false, mark: null, tooltip: "BUSY Bar: showing your timer", status: "Showing your timer." },
    ],
    ["a stored pause of no known shape", {}, { handedBack: false, mark: null, tooltip: "BUSY Bar: showing your timer", status: "Showing your timer." }],
  ])("%s", (_what, pause, look) => {
    expect(panelLook(pause, T0)).toEqual(look);
  });
});

describe("BusyBarPanel", () => {
  it("is not there while the link is off", () => {
    useUiStore.setState((s) => ({ busyBar: { ...s.busyBar, enabled: false } }));
    render(<BusyBarPanel />);
    expect(screen.queryByTestId("busy-bar-button")).toBeNull();
  });

  it("without a session the menu offers the timed hand-backs and until turned on", () => {
    render(<BusyBarPanel />);
    expect(button().getAttribute("title")).toBe("BUSY Bar: showing your timer");
    openMenu();
    expect(screen.getByRole("menu").textContent).toContain("Showing your timer.");
    expect(items()).toEqual(["For 15 min", "For 30 min", "For 1 hour", "Until I turn it back on", "Bar settings…"]);
  });

  it("with a session it also offers until this timer stops", () => {
    setRunning(session());
    render(<BusyBarPanel />);
    openMenu();
    expect(items()).toEqual(["For 15 min", "For 30 min", "For 1 hour", "Until this timer stops", "Until I turn it back on", "Bar settings…"]);
    fireEvent.click(screen.getByText("Until this timer stops"));
    expect(useUiStore.getState().busyBar.pause).toEqual({ untilStop: true });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button().textContent).toBe("Off");
  });

  it("a 15-minute hand-back counts down on the button to its last minute", () => {
    render(<BusyBarPanel />);
    openMenu();
    fireEvent.click(screen.getByText("For 15 min"));
    expect(useUiStore.getState().busyBar.pause).toEqual({ until: T0 + 15 * 60_000 });
    expect(button().textContent).toBe("15m");
    expect(button().className).toContain("border-dashed");
    act(() => void vi.advanceTimersByTime(14 * 60_000 + 20_000));
    expect(button().textContent).toBe("1m");
    openMenu();
    expect(screen.getByRole("menu").textContent).toContain("Off for 1 min: the bar shows its own screen.");
    expect(items()).toEqual(["Show the timer again", "Bar settings…"]);
    fireEvent.click(screen.getByText("Show the timer again"));
    expect(useUiStore.getState().busyBar.pause).toBeNull();
    expect(button().textContent).toBe("");
  });

  it("counts a hand-back from the choice, not from when the menu opened", () => {
    render(<BusyBarPanel />);
    openMenu();
    act(() => void vi.advanceTimersByTime(50_000));
    fireEvent.click(screen.getByText("For 15 min"));
    expect(button().textContent).toBe("15m");
    expect(button().getAttribute("title")).toBe("BUSY Bar: off for 15 min");
    openMenu();
    expect(screen.getByRole("menu").textContent).toContain("Off for 15 min: the bar shows its own screen.");
  });

  it("the back-screen switch, Escape, a click outside and Bar settings…", () => {
    render(
      <div>
        <p>outside</p>
        <BusyBarPanel />
      </div>,
    );
    openMenu();
    fireEvent.click(screen.getByRole("switch", { name: "Board on the back screen" }));
    expect(useUiStore.getState().busyBar.back).toBe(false);
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    fireEvent.keyDown(document.body, { key: "Escape" });
    window.removeEventListener("keydown", outer);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(outer).not.toHaveBeenCalled();
    openMenu();
    fireEvent.pointerDown(screen.getByText("outside"));
    expect(screen.queryByRole("menu")).toBeNull();
    openMenu();
    fireEvent.click(screen.getByText("Bar settings…"));
    expect(useUiStore.getState()).toMatchObject({ route: "settings", settingsSection: "integrations" });
  });
});
