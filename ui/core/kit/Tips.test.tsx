// @vitest-environment jsdom
// The page's own tooltips: the title held back from the system while the pointer rests on a control,
// shown after a moment, gone on a press or while the control's menu is out, and given back after.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Tips, tipDelayMs } from "./Tips.tsx";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const enter = (element: Element) => fireEvent.pointerOver(element, { pointerType: "mouse" });
const leave = (element: Element) => fireEvent.pointerOut(element, { pointerType: "mouse", relatedTarget: document.body });
const rest = () => act(() => void vi.advanceTimersByTime(tipDelayMs + 10));

function MenuControl() {
  const [open, setOpen] = useState(false);
  return (
    <button type="button" title="Board menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
      ⋯
    </button>
  );
}

describe("Tips", () => {
  it("holds the title back from the system while the pointer rests, shows it after a moment, and gives it back", () => {
    render(
      <>
        <Tips />
        <button type="button" title="Switch space">
          Personal
        </button>
      </>,
    );
    const control = screen.getByRole("button", { name: "Personal" });
    enter(control);
    expect(control).not.toHaveAttribute("title");
    expect(screen.queryByRole("tooltip")).toBeNull();
    rest();
    expect(screen.getByRole("tooltip")).toHaveTextContent("Switch space");
    leave(control);
    expect(screen.queryByRole("tooltip")).toBeNull();
    expect(control).toHaveAttribute("title", "Switch space");
    expect(control).not.toHaveAttribute("data-tip");
  });

  it("keeps the name of a control named only by its title while it is held back", () => {
    render(
      <>
        <Tips />
        <button type="button" title="Remove webhook">
          <svg aria-hidden />
        </button>
      </>,
    );
    const control = screen.getByRole("button", { name: "Remove webhook" });
    enter(control);
    expect(screen.getByRole("button", { name: "Remove webhook" })).toBe(control);
    leave(control);
    expect(control).not.toHaveAttribute("aria-label");
    expect(control).toHaveAttribute("title", "Remove webhook");
  });

  it("shows nothing once the control is pressed, and nothing while its menu is out", () => {
    render(
      <>
        <Tips />
        <MenuControl />
      </>,
    );
    const control = screen.getByTitle("Board menu");
    enter(control);
    fireEvent.pointerDown(control);
    fireEvent.click(control);
    rest();
    expect(control).toHaveAttribute("aria-expanded", "true");
    expect(screen.queryByRole("tooltip")).toBeNull();
    // Back again later with the menu still out: still nothing over it.
    leave(control);
    enter(control);
    rest();
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  it("hides a shown tip when the control's menu opens by keyboard", () => {
    render(
      <>
        <Tips />
        <MenuControl />
      </>,
    );
    const control = screen.getByTitle("Board menu");
    enter(control);
    rest();
    expect(screen.getByRole("tooltip")).toHaveTextContent("Board menu");
    fireEvent.keyDown(control, { key: "Enter" });
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  it("takes a title given anew while the pointer rests, and gives back the new one", async () => {
    function Live() {
      const [n, setN] = useState(1);
      return (
        <button type="button" title={`${n} waiting`} onClick={() => setN(2)}>
          Queue
        </button>
      );
    }
    render(
      <>
        <Tips />
        <Live />
      </>,
    );
    const control = screen.getByRole("button", { name: "Queue" });
    enter(control);
    await act(async () => control.click());
    expect(control).not.toHaveAttribute("title");
    leave(control);
    expect(control).toHaveAttribute("title", "2 waiting");
  });
});
