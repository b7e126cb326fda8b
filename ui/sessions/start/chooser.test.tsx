// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { LengthField, ModeChooser } from "./ModeChooser.tsx";
import { useCardChoice, useStartLengths } from "./options.ts";
import { pickerAbove, pickerStartText, TimerPicker } from "./TimerPicker.tsx";

const wrap = (children: ReactNode) => <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>;

afterEach(() => {
  useUiStore.setState({ startMode: null, allotment: 60, startTravel: false, startPrivate: false });
  useStartLengths.setState({ lengths: {} });
  useCardChoice.setState({ card: null, touchedFor: null });
});

describe("timer picker rules", () => {
  it.each<[{ top: number; bottom: number }, number, boolean]>([
    [{ top: 500, bottom: 530 }, 800, true],
    [{ top: 300, bottom: 330 }, 800, false],
    [{ top: 420, bottom: 450 }, 900, false],
    [{ top: 401, bottom: 431 }, 830, true],
  ])("placement of %j in a %s px window: above %s", (rect, height, above) => {
    expect(pickerAbove(rect, height)).toBe(above);
  });

  it.each<[Parameters<typeof pickerStartText>[0], boolean, string]>([
    [{ mode: "pomodoro", minutes: 60, kind: "travel" }, true, "Start travel"],
    [{ mode: "open", minutes: 60 }, false, "Start open"],
    [{ mode: "allotted", minutes: 90 }, false, "Start allotted · 1h 30m"],
    [{ mode: "pomodoro", minutes: 60, lengths: { work_minutes: 50 } }, true, "Start pomodoro · 50m"],
    [{ mode: "pomodoro", minutes: 60, lengths: { work_minutes: 50 } }, false, "Start pomodoro"],
  ])("button of %j on a board %s", (choice, onBoard, text) => {
    expect(pickerStartText(choice, onBoard)).toBe(text);
  });

  it("starts from the task's own timer and passes travel without minutes", () => {
    const onStart = vi.fn();
    render(wrap(<TimerPicker task={{ allotted_minutes: 120 }} onStart={onStart} />));
    fireEvent.click(screen.getByRole("button", { name: "Start with a different timer" }));
    expect(screen.getByRole("dialog", { name: "Timer for this session" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Start allotted · 2h" }));
    expect(onStart).toHaveBeenLastCalledWith({ mode: "allotted", minutes: 120 });
    fireEvent.click(screen.getByRole("button", { name: "Start with a different timer" }));
    fireEvent.click(screen.getByRole("switch", { name: "Travel there first" }));
    fireEvent.click(screen.getByRole("button", { name: "Start travel" }));
    expect(onStart).toHaveBeenLastCalledWith({ mode: "open", minutes: 0, kind: "travel" });
  });

  it("closes on Escape", () => {
    render(wrap(<TimerPicker onStart={() => undefined} />));
    fireEvent.click(screen.getByRole("button", { name: "Start with a different timer" }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("mode chooser", () => {
  it("keeps the old value of a length typed out of range, with the field's message", () => {
    const onChange = vi.fn();
    render(<LengthField fieldKey="work_minutes" value={25} onChange={onChange} />);
    const input = screen.getByRole("textbox", { name: "Block" });
    fireEvent.change(input, { target: { value: "200" } });
    fireEvent.blur(input);
    expect(screen.getByRole("alert")).toHaveTextContent("Block: 5–180 min. Still 25.");
    expect(onChange).not.toHaveBeenCalled();
    expect(input).toHaveValue("25");
    fireEvent.click(screen.getByRole("button", { name: "Block +" }));
    expect(onChange).toHaveBeenLastCalledWith(30);
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(onChange).toHaveBeenLastCalledWith(20);
  });

  it("stores the default mode as none and shows each mode's description", () => {
    render(wrap(<ModeChooser />));
    // Without focus blocks the default pomodoro gives way to open.
    expect(screen.getByText("Start and stop whenever. No bell, no break; the ring laps once an hour.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: "Allotted" }));
    expect(useUiStore.getState().startMode).toBe("allotted");
    fireEvent.click(screen.getByRole("button", { name: "2h" }));
    expect(useUiStore.getState().allotment).toBe(120);
    fireEvent.click(screen.getByRole("radio", { name: "Open" }));
    expect(useUiStore.getState().startMode).toBe(null);
  });

  it("shows travel's own text and hides the modes while it is on", () => {
    render(wrap(<ModeChooser />));
    fireEvent.click(screen.getByRole("switch", { name: "Travel there first" }));
    expect(useUiStore.getState().startTravel).toBe(true);
    expect(screen.getByText("Times the drive on the card, apart from the work. Press “Arrived” when you get there.")).toBeInTheDocument();
    expect(screen.queryByRole("radiogroup")).toBeNull();
  });

  it("shows the pointed card's own timer until touched for that card", () => {
    useCardChoice.setState({ card: { key: "1:b:t", mode: null, allotted_minutes: 90 }, touchedFor: null });
    render(wrap(<ModeChooser />));
    expect(screen.getByRole("radio", { name: "Allotted" })).toHaveAttribute("aria-checked", "true");
    fireEvent.click(screen.getByRole("radio", { name: "Open" }));
    expect(useCardChoice.getState().touchedFor).toBe("1:b:t");
    expect(screen.getByRole("radio", { name: "Open" })).toHaveAttribute("aria-checked", "true");
  });
});
