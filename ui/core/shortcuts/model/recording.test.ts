import { describe, expect, it } from "vitest";
import type { KeyLike } from "./combos.ts";
import { recordStep } from "./recording.ts";

const ev = (key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("recording a combination", () => {
  it.each([
    ["Escape cancels", "stop", ev("Escape", "Escape"), {}, { kind: "cancel" }],
    ["Backspace clears", "stop", ev("Backspace", "Backspace"), {}, { kind: "clear" }],
    ["Delete clears", "quickBox", ev("Delete", "Delete"), {}, { kind: "clear" }],
    [
      "Ctrl+Backspace is a combination, not a clear",
      "quickBox",
      ev("Backspace", "Backspace", { ctrlKey: true }),
      {},
      { kind: "store", combo: "Ctrl+Backspace" },
    ],
    ["a modifier alone shows what is held", "quickBox", ev("Alt", "AltLeft", { ctrlKey: true, altKey: true }), {}, { kind: "modifiers", text: "Ctrl+Alt+" }],
    ["a bare X for stop is stored", "stop", ev("x", "KeyX"), {}, { kind: "store", combo: "X" }],
    ["the default again removes the override", "stop", ev("s", "KeyS"), { stop: "X" }, { kind: "store", combo: null }],
    ["a bare K for the quick box is refused", "quickBox", ev("k", "KeyK"), {}, { kind: "refused", error: "Add Ctrl or Alt to the combination." }],
    ["F5 for the quick box is stored", "quickBox", ev("F5", "F5"), {}, { kind: "store", combo: "F5" }],
    ["a clash is refused", "go.board", ev("1", "Digit1", { ctrlKey: true }), {}, { kind: "refused", error: "Ctrl+1 is already used by “Go to Focus”." }],
  ] as const)("%s", (_, id, event, overrides, step) => {
    expect(recordStep(id, event, overrides, false)).toEqual(step);
  });
});
