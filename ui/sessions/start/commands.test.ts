import { describe, expect, it, vi } from "vitest";
import { offerQuickBoxFocus, quickCommandRows, registerQuickCommands, setQuickBoxFocusLink } from "./commands.ts";

const ctx = { text: "q", running: null, inPanel: false };

describe("quick box registration points", () => {
  it("shows each slot's rows until the source is taken away, and skips a failing source", () => {
    const off = registerQuickCommands("queue", ({ text }) => [{ id: "a", label: `Queue ${text}`, run: () => true }]);
    const broken = registerQuickCommands("queue", () => {
      throw new Error("boom");
    });
    expect(quickCommandRows("queue", ctx).map((r) => r.label)).toEqual(["Queue q"]);
    expect(quickCommandRows("sprint", ctx)).toEqual([]);
    off();
    broken();
    expect(quickCommandRows("queue", ctx)).toEqual([]);
  });

  it("hands the focus function to the installed link and takes it back", () => {
    const undo = vi.fn();
    const link = vi.fn(() => undo);
    const focus = () => undefined;
    expect(offerQuickBoxFocus(focus)).toBeTypeOf("function");
    setQuickBoxFocusLink(link);
    offerQuickBoxFocus(focus)();
    expect(link).toHaveBeenCalledWith(focus);
    expect(undo).toHaveBeenCalledTimes(1);
    setQuickBoxFocusLink(null);
  });
});
