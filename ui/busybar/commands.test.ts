import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useUiStore } from "../core/stores/uiStore.ts";
import { quickCommandRows, registerQuickCommands } from "../sessions/start/commands.ts";
import { barCommandRows } from "./commands.ts";

const now = Date.UTC(2026, 0, 12, 9, 0, 0);
let off: () => void = () => {};

beforeEach(() => {
  off = registerQuickCommands(
    "busyBar",
    barCommandRows(() => now),
  );
});
afterEach(() => off());

const rows = (text: string) => quickCommandRows("busyBar", { text, running: null, inPanel: false });

describe("the quick box's bar command", () => {
  it("is offered only while the bar link is on", () => {
    useUiStore.getState().setBusyBar({ enabled: false, pause: null });
    expect(rows("bar off 15m")).toEqual([]);
    useUiStore.getState().setBusyBar({ enabled: true });
    expect(rows("bar off 15m").map((r) => r.label)).toEqual(["Hand the BUSY Bar back for 15 min"]);
    expect(rows("bar of")).toEqual([]);
  });

  it.each([
    ["bar off 15m", { until: now + 15 * 60_000 }],
    ["bar off until the timer stops", { untilStop: true }],
    ["busy bar off", { held: true }],
  ])("%s sets the hand-back", (text, pause) => {
    useUiStore.getState().setBusyBar({ enabled: true, pause: null });
    rows(text)[0].run();
    expect(useUiStore.getState().busyBar.pause).toEqual(pause);
  });

  it("bar on shows the timer again", () => {
    useUiStore.getState().setBusyBar({ enabled: true, pause: { held: true } });
    rows("bar on")[0].run();
    expect(useUiStore.getState().busyBar.pause).toBeNull();
  });
});
