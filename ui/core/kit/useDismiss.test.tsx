// @vitest-environment jsdom
// Closing a popover: a press outside it or Escape closes it, a press on it or on its own button does
// not, Escape goes no further than the popover, and a closed or unmounted popover hears nothing.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useDismiss, type DismissReason } from "./useDismiss.ts";

afterEach(cleanup);

function Picker({ closed, startOpen = true }: { closed: (reason: DismissReason) => void; startOpen?: boolean }) {
  const [open, setOpen] = useState(startOpen);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useDismiss(
    open,
    (reason) => {
      closed(reason);
      setOpen(false);
    },
    [button, panel],
  );
  return (
    <div>
      <p>elsewhere</p>
      <button ref={button} type="button" onClick={() => setOpen((o) => !o)}>
        Pick
      </button>
      {open && (
        <div ref={panel} role="menu">
          <span>an entry</span>
        </div>
      )}
    </div>
  );
}

describe("useDismiss", () => {
  it.each([
    ["a press outside", () => fireEvent.pointerDown(screen.getByText("elsewhere")), "outside"],
    ["a press on the page's body", () => fireEvent.pointerDown(document.body), "outside"],
    ["Escape", () => fireEvent.keyDown(screen.getByText("elsewhere"), { key: "Escape" }), "escape"],
  ] as const)("closes on %s", (_, act, reason) => {
    const closed = vi.fn();
    render(<Picker closed={closed} />);
    act();
    expect(closed).toHaveBeenCalledExactlyOnceWith(reason);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["inside the popover", () => screen.getByText("an entry")],
    ["on the button that opens it", () => screen.getByRole("button", { name: "Pick" })],
  ])("stays open on a press %s", (_, target) => {
    const closed = vi.fn();
    render(<Picker closed={closed} />);
    fireEvent.pointerDown(target());
    fireEvent.keyDown(target(), { key: "Enter" });
    expect(closed).not.toHaveBeenCalled();
    expect(screen.getByRole("menu")).toBeTruthy();
  });

  it("keeps Escape from whatever is under the popover, and leaves it to them once closed", () => {
    const under = vi.fn();
    window.addEventListener("keydown", under);
    try {
      render(<Picker closed={() => undefined} />);
      fireEvent.keyDown(screen.getByText("elsewhere"), { key: "Escape" });
      expect(under).not.toHaveBeenCalled();
      fireEvent.keyDown(screen.getByText("elsewhere"), { key: "Escape" });
      expect(under).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener("keydown", under);
    }
  });

  it("hears nothing while closed or once unmounted", () => {
    const closed = vi.fn();
    const { unmount } = render(<Picker closed={closed} startOpen={false} />);
    fireEvent.pointerDown(document.body);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Pick" }));
    unmount();
    fireEvent.pointerDown(document.body);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(closed).not.toHaveBeenCalled();
  });
});
