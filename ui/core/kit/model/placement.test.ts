import { describe, expect, it } from "vitest";
import { namesControl, overlaps, placeTip, placeToastStack, toastHome, type Rect } from "./placement.ts";

const view = { width: 1180, height: 760 };
const small = { width: 380, height: 560 };
const tip = { width: 120, height: 26 };

describe("placeTip", () => {
  it.each([
    ["a control with room above", { left: 500, top: 300, width: 28, height: 28 }, view, "above"],
    ["the space switcher at the top of the sidebar", { left: 12, top: 8, width: 188, height: 36 }, view, "below"],
    ["a control at the window's bottom edge", { left: 500, top: 720, width: 80, height: 36 }, view, "above"],
    ["a control as tall as the window", { left: 10, top: 0, width: 40, height: 560 }, small, "right"],
    ["a tall control at the right edge", { left: 330, top: 0, width: 50, height: 560 }, small, "left"],
  ] as Array<[string, Rect, typeof view, string]>)("%s: beside it, not over it, inside the window", (_what, anchor, window, side) => {
    const at = placeTip(anchor, tip, window);
    expect(at.side).toBe(side);
    expect(overlaps(at, anchor)).toBe(false);
    expect(at.left).toBeGreaterThanOrEqual(0);
    expect(at.top).toBeGreaterThanOrEqual(0);
    expect(at.left + at.width).toBeLessThanOrEqual(window.width);
    expect(at.top + at.height).toBeLessThanOrEqual(window.height);
  });

  it("centres over its control and keeps to the window at its sides", () => {
    expect(placeTip({ left: 500, top: 300, width: 40, height: 20 }, tip, view).left).toBe(460);
    expect(placeTip({ left: 0, top: 300, width: 20, height: 20 }, tip, view).left).toBe(4);
    expect(placeTip({ left: 1170, top: 300, width: 10, height: 20 }, tip, view).left).toBe(1180 - 120 - 4);
  });
});

describe("placeToastStack", () => {
  const stack = { width: 360, height: 48 };
  const manage: Rect = { left: 1080, top: 64, width: 80, height: 28 };

  it.each([
    ["nothing to keep clear", [], toastHome.top],
    ["a control it names under home", [manage], manage.top + manage.height + 8],
    ["a named control outside its column", [{ left: 240, top: 60, width: 80, height: 28 }], toastHome.top],
    ["two named controls, one under the other", [manage, { left: 1000, top: 100, width: 120, height: 30 }], 138],
    ["a named control filling the column's top half", [{ left: 800, top: 40, width: 360, height: 400 }], 448],
    ["named controls down the whole column", [{ left: 800, top: 0, width: 360, height: 760 }], toastHome.top],
  ] as Array<[string, Rect[], number]>)("%s", (_what, avoid, top) => {
    expect(placeToastStack(stack, view, avoid)).toBe(top);
  });

  it("stays home when there is no room under the control", () => {
    const low: Rect = { left: 1000, top: 40, width: 120, height: 680 };
    expect(placeToastStack(stack, view, [low])).toBe(toastHome.top);
  });

  it("keeps every named control uncovered where a place is clear", () => {
    const avoid = [manage, { left: 900, top: 200, width: 200, height: 30 }];
    const top = placeToastStack(stack, view, avoid);
    const at = { left: view.width - 16 - 360, top, width: 360, height: 48 };
    expect(avoid.some((r) => overlaps(r, at))).toBe(false);
  });
});

describe("namesControl", () => {
  it.each([
    ["“Studio North” is ready. Invite your teammates from Manage.", "Manage", true],
    ["Your managers can see this.", "Manage", false],
    ["Managers only now.", "Manage", false],
    ["Open the board to see it.", "Open", true],
    ["Added “Logo” to Acme site.", "Acme site", true],
    ["Added to Board.", "Board", true],
    ["Saved.", "OK", false],
    ["Press Start (S) to go on", "Start (S)", true],
    ["Nothing to do", "  ", false],
  ])("%s names %s: %s", (message, label, named) => {
    expect(namesControl(message, label)).toBe(named);
  });
});
