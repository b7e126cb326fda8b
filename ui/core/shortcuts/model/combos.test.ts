import { describe, expect, it } from "vitest";
import {
  checkCombo,
  comboFromEvent,
  formatCombo,
  isMac,
  modifierText,
  pluginCombo,
  reservedComboNote,
  shortcutCombo,
  shortcutList,
  type KeyLike,
} from "./combos.ts";

const ev = (key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("comboFromEvent", () => {
  it.each([
    ["a letter typed", ev("s", "KeyS"), "S"],
    ["a digit with Ctrl", ev("1", "Digit1", { ctrlKey: true }), "Ctrl+1"],
    ["a letter on another layout keeps the typed character", ev("ф", "KeyA"), "Ф"],
    ["Alt turns the typed character into the physical letter", ev("å", "KeyA", { altKey: true }), "Alt+A"],
    ["Alt with a digit key", ev("¡", "Digit1", { altKey: true }), "Alt+1"],
    ["all modifiers in the fixed order", ev("K", "KeyK", { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), "Ctrl+Alt+Shift+Meta+K"],
    ["the section key", ev("§", "IntlBackslash", { metaKey: true }), "Meta+Section"],
    ["plus-minus is the section key too", ev("±", "IntlBackslash", { shiftKey: true }), "Shift+Section"],
    ["the space bar", ev(" ", "Space"), "Space"],
    ["the back quote by its code", ev("`", "Backquote", { ctrlKey: true }), "Ctrl+Backquote"],
    ["an arrow", ev("ArrowUp", "ArrowUp", { ctrlKey: true }), "Ctrl+ArrowUp"],
    ["a function key", ev("F5", "F5"), "F5"],
    ["a key with no code falls back to its value", ev("MediaPlay", ""), "MediaPlay"],
  ])("%s", (_, event, combo) => {
    expect(comboFromEvent(event)).toBe(combo);
  });

  it.each([
    ["Shift alone", ev("Shift", "ShiftLeft", { shiftKey: true })],
    ["Control alone", ev("Control", "ControlLeft", { ctrlKey: true })],
    ["Meta alone", ev("Meta", "MetaLeft", { metaKey: true })],
    ["Caps Lock", ev("CapsLock", "CapsLock")],
    ["a dead key", ev("Dead", "BracketLeft")],
    ["an unidentified key", ev("Unidentified", "")],
    ["a composing key", ev("a", "KeyA", { isComposing: true })],
  ])("gives nothing for %s", (_, event) => {
    expect(comboFromEvent(event)).toBeNull();
  });
});

describe("formatCombo", () => {
  it.each([
    ["", true, "None"],
    ["", false, "None"],
    ["Alt+Meta+K", true, "⌥⌘K"],
    ["Ctrl+ArrowUp", true, "⌃↑"],
    ["Ctrl+Space", true, "⌃ Space"],
    ["Space", true, "Space"],
    ["Meta+Section", true, "⌘§"],
    ["Ctrl+Alt+Shift+Meta+F12", true, "⌃⌥⇧⌘ F12"],
    ["Meta+Section", false, "Win+§"],
    ["Ctrl+Alt+K", false, "Ctrl+Alt+K"],
    ["Ctrl+Backquote", false, "Ctrl+`"],
    ["Shift+Quote", false, "Shift+’"],
    ["Ctrl+Backslash", false, "Ctrl+\\"],
    ["Enter", false, "↩"],
  ])("%s (Apple: %s) shows as %s", (combo, mac, text) => {
    expect(formatCombo(combo, mac)).toBe(text);
  });
});

describe("shortcutList", () => {
  it("lists every action in order with the platform's defaults", () => {
    const table = (mac: boolean) => shortcutList(mac).map((a) => `${a.id} ${a.scope} ${a.default}${a.bare ? " bare" : ""}`);
    expect(table(true)).toEqual([
      "toggle app Space bare",
      "interrupt app I bare",
      "stop app S bare",
      "quickBox app Meta+K",
      "taskTray app Meta+Section",
      "openProvider app O bare",
      "goToCard app B bare",
      "switchTask app W bare",
      "queueNext app N bare",
      "openQueue app Q bare",
      "completeTask app C bare",
      "quickPanel global Alt+Meta+K",
      "go.focus app Meta+1",
      "go.board app Meta+2",
      "go.team app Meta+3",
      "go.ledger app Meta+4",
      "go.settings app Meta+5",
      "go.stats app Meta+6",
    ]);
    const linux = table(false);
    expect(linux.filter((row) => !table(true).includes(row))).toEqual([
      "quickBox app Ctrl+K",
      "taskTray app Ctrl+Backquote",
      "quickPanel global Ctrl+Alt+K",
      "miniTimer app Ctrl+Shift+M",
      "go.focus app Ctrl+1",
      "go.board app Ctrl+2",
      "go.team app Ctrl+3",
      "go.ledger app Ctrl+4",
      "go.settings app Ctrl+5",
      "go.stats app Ctrl+6",
    ]);
    // Elsewhere the same actions in the same order, and the mini timer's after the quick panel's.
    const ids = (mac: boolean) => shortcutList(mac).map((a) => a.id);
    expect(ids(false).filter((id) => id !== "miniTimer")).toEqual(ids(true));
    expect(ids(false).indexOf("miniTimer")).toBe(ids(false).indexOf("quickPanel") + 1);
    expect(
      shortcutList(false)
        .slice(-6)
        .map((a) => a.label),
    ).toEqual(["Go to Focus", "Go to Board", "Go to Team", "Go to Ledger", "Go to Settings", "Go to Stats"]);
  });

  it.each([
    ["MacIntel", true],
    ["iPhone", true],
    ["iPad", true],
    ["Linux x86_64", false],
    ["Win32", false],
  ])("reads %s as Apple: %s", (platform, mac) => {
    expect(isMac(platform)).toBe(mac);
  });

  it("takes an override, the empty one included, else the default", () => {
    expect(shortcutCombo({}, "stop", false)).toBe("S");
    expect(shortcutCombo({ stop: "X" }, "stop", false)).toBe("X");
    expect(shortcutCombo({ stop: "" }, "stop", false)).toBe("");
    expect(shortcutCombo({}, "quickBox", true)).toBe("Meta+K");
    expect(shortcutCombo({ quickBox: 7 as unknown as string }, "quickBox", false)).toBe("Ctrl+K");
  });
});

describe("checkCombo", () => {
  it.each([
    ["cleared", "quickBox", "", {}, false, null],
    ["bare K for the quick box", "quickBox", "K", {}, false, "Add Ctrl or Alt to the combination."],
    ["bare K for the quick box on Apple", "quickBox", "K", {}, true, "Add ⌘, ⌃ or ⌥ to the combination."],
    ["Shift+K still counts as bare", "quickBox", "Shift+K", {}, false, "Add Ctrl or Alt to the combination."],
    ["F5 for the quick box", "quickBox", "F5", {}, false, null],
    ["bare X for stop", "stop", "X", {}, false, null],
    ["bare X for the global panel", "quickPanel", "X", {}, false, "Add Ctrl or Alt to the combination."],
    ["Meta+1 for go.board on Apple", "go.board", "Meta+1", {}, true, "⌘1 is already used by “Go to Focus”."],
    ["Ctrl+1 for go.board once go.focus moved", "go.board", "Ctrl+1", { "go.focus": "Ctrl+9" }, false, null],
    ["a bare key taken by another", "stop", "I", {}, false, "I is already used by “Interruption”."],
    ["an override clashing", "stop", "Alt+J", { quickBox: "Alt+J" }, false, "Alt+J is already used by “What are you working on? Find or add a task”."],
    ["its own combination again", "stop", "S", {}, false, null],
  ])("%s", (_, id, combo, overrides, mac, error) => {
    expect(checkCombo(id, combo, overrides, mac)).toBe(error);
  });
});

describe("reservedComboNote and modifierText", () => {
  it.each([
    ["Meta+Q", true, "macOS uses ⌘Q itself, so it may not reach Vantle."],
    ["Meta+Space", true, "macOS uses ⌘ Space itself, so it may not reach Vantle."],
    ["Ctrl+Q", true, null],
    ["Ctrl+W", false, "The system uses Ctrl+W itself, so it may not reach Vantle."],
    ["Alt+F4", false, "The system uses Alt+F4 itself, so it may not reach Vantle."],
    ["Alt+Space", false, "The system uses Alt+Space itself, so it may not reach Vantle."],
    ["Ctrl+K", false, null],
    ["Meta+Q", false, null],
  ])("%s (Apple: %s)", (combo, mac, note) => {
    expect(reservedComboNote(combo, mac)).toBe(note);
  });

  it("shows held modifiers as symbols on Apple and as names elsewhere", () => {
    const held = { ctrlKey: true, altKey: false, shiftKey: true, metaKey: true };
    expect(modifierText(held, true)).toBe("⌃⇧⌘");
    expect(modifierText(held, false)).toBe("Ctrl+Shift+Win+");
    expect(modifierText({ ctrlKey: false, altKey: false, shiftKey: false, metaKey: false }, false)).toBe("");
  });

  it("hands the plug-in Super for the first Meta", () => {
    expect(pluginCombo("Alt+Meta+K")).toBe("Alt+Super+K");
    expect(pluginCombo("Ctrl+Alt+K")).toBe("Ctrl+Alt+K");
  });
});
