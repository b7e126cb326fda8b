// Shortcut actions, their defaults on each platform, and the rules for key combinations: naming a
// key-down, showing a combination, checking a new one against the others and the system's own keys.
import { isMac } from "../../platform.ts";
import { shortcutTexts } from "../texts.ts";

export { isMac };

export type ShortcutScope = "app" | "global";

export interface ShortcutAction {
  id: string;
  label: string;
  scope: ShortcutScope;
  /** The default combination ("" for none). */
  default: string;
  /** True when the default is a bare key and bare use is allowed. */
  bare: boolean;
}

/** The go-to routes, in the navigation order without "connections". */
export const goRoutes = [
  { route: "focus", label: "Focus" },
  { route: "board", label: "Board" },
  { route: "team", label: "Team" },
  { route: "ledger", label: "Ledger" },
  { route: "settings", label: "Settings" },
  { route: "stats", label: "Stats" },
] as const;

/** Every shortcut action in list order, with the defaults of the platform. */
export function shortcutList(mac: boolean): ShortcutAction[] {
  const cmd = mac ? "Meta" : "Ctrl";
  const app = (id: string, label: string, combo: string, bare: boolean): ShortcutAction => ({ id, label, scope: "app", default: combo, bare });
  return [
    app("toggle", "Start · pause · resume", "Space", true),
    app("interrupt", "Interruption", "I", true),
    app("stop", "Stop & tear off receipt", "S", true),
    app("quickBox", "What are you working on? Find or add a task", `${cmd}+K`, false),
    app("taskTray", "Open or close the running task’s tray", mac ? "Meta+Section" : "Ctrl+Backquote", false),
    app("openProvider", "Open the task in Missive, ClickUp or wherever it lives (the tray’s, the card pointed at, or the running one)", "O", true),
    app("goToCard", "Show the task on its board", "B", true),
    app("switchTask", "Switch task: pick another to carry on with", "W", true),
    app("queueNext", "Next in your queue", "N", true),
    app("openQueue", "Open the queue you are working (again: the other queue); Enter takes the next", "Q", true),
    app("completeTask", "Complete the running task", "C", true),
    { id: "quickPanel", label: "Quick panel: the same box, from any app", scope: "global", default: mac ? "Alt+Meta+K" : "Ctrl+Alt+K", bare: false },
    // Apple platforms open the mini timer from the menu-bar icon; elsewhere a desktop may show no
    // such icon, so the main window opens it too.
    ...(mac ? [] : [app("miniTimer", "Open the mini timer (where no menu-bar icon shows it)", "Ctrl+Shift+M", false)]),
    ...goRoutes.map((r, i) => app(`go.${r.route}`, `Go to ${r.label}`, `${cmd}+${i + 1}`, false)),
  ];
}

export const shortcutActions: Record<string, ShortcutAction> = Object.fromEntries(shortcutList(isMac()).map((a) => [a.id, a]));

/** The effective combination of an action: the override when present (empty included), else its default. */
export function shortcutCombo(overrides: Readonly<Record<string, string>>, id: string, mac: boolean = isMac()): string {
  const own = overrides[id];
  if (typeof own === "string") return own;
  return shortcutList(mac).find((a) => a.id === id)?.default ?? "";
}

/** The parts of a key event this module reads. */
export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing?: boolean;
}

const modifierKeys = new Set([
  "Control",
  "Alt",
  "AltGraph",
  "Shift",
  "Meta",
  "OS",
  "Super",
  "Hyper",
  "Fn",
  "CapsLock",
  "Dead",
  "Unidentified",
  "Process",
  "Compose",
]);

function keyName(e: KeyLike): string | null {
  if (e.isComposing || modifierKeys.has(e.key) || e.key === "") return null;
  if (!e.altKey && /^[\p{L}\p{N}]$/u.test(e.key)) return e.key.toUpperCase();
  const letter = /^Key([A-Z])$/.exec(e.code);
  if (letter) return letter[1];
  const digit = /^Digit([0-9])$/.exec(e.code);
  if (digit) return digit[1];
  if (e.key === "§" || e.key === "±") return "Section";
  if (e.key === " " || e.code === "Space") return "Space";
  if (e.code && e.code !== "Unidentified") return e.code;
  return e.key;
}

/** The held modifiers of an event, in the fixed order. */
export function heldModifiers(e: Pick<KeyLike, "ctrlKey" | "altKey" | "shiftKey" | "metaKey">): string[] {
  const held: string[] = [];
  if (e.ctrlKey) held.push("Ctrl");
  if (e.altKey) held.push("Alt");
  if (e.shiftKey) held.push("Shift");
  if (e.metaKey) held.push("Meta");
  return held;
}

/** The combination of a key-down, or null for a modifier alone, a dead or composing key. */
export function comboFromEvent(e: KeyLike): string | null {
  const key = keyName(e);
  if (key === null) return null;
  return [...heldModifiers(e), key].join("+");
}

/** Splits a combination into its modifiers and key. */
export function splitCombo(combo: string): { modifiers: string[]; key: string } {
  if (combo === "") return { modifiers: [], key: "" };
  const parts = combo.split("+");
  // A key named "+" would leave an empty last part: keep it as the key.
  if (combo.endsWith("+") && parts.at(-1) === "") return { modifiers: parts.slice(0, -2), key: "+" };
  return { modifiers: parts.slice(0, -1), key: parts.at(-1)! };
}

/** True when the combination holds no modifier besides Shift. */
export function isBareCombo(combo: string): boolean {
  return splitCombo(combo).modifiers.every((m) => m === "Shift");
}

const keySymbols: Record<string, string> = {
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
  Enter: "↩",
  Section: "§",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "’",
  Backquote: "`",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
};
const macModifiers: Record<string, string> = { Ctrl: "⌃", Alt: "⌥", Shift: "⇧", Meta: "⌘" };
const otherModifiers: Record<string, string> = { Ctrl: "Ctrl", Alt: "Alt", Shift: "Shift", Meta: "Win" };

/** A combination as shown to the user. */
export function formatCombo(combo: string, mac: boolean = isMac()): string {
  if (combo === "") return shortcutTexts.none;
  const { modifiers, key } = splitCombo(combo);
  const keyText = keySymbols[key] ?? key;
  if (mac) {
    const mods = modifiers.map((m) => macModifiers[m] ?? m).join("");
    return mods + (mods && keyText.length > 1 ? " " : "") + keyText;
  }
  return [...modifiers.map((m) => otherModifiers[m] ?? m), keyText].join("+");
}

/** The held modifiers, for the recording display. */
export function modifierText(e: Pick<KeyLike, "ctrlKey" | "altKey" | "shiftKey" | "metaKey">, mac: boolean = isMac()): string {
  const held = heldModifiers(e);
  return mac ? held.map((m) => macModifiers[m]).join("") : held.map((m) => `${otherModifiers[m]}+`).join("");
}

/** An error text for a new combination of `id`, or null when it may be stored. */
export function checkCombo(id: string, combo: string, overrides: Readonly<Record<string, string>>, mac: boolean = isMac()): string | null {
  if (combo === "") return null;
  const list = shortcutList(mac);
  const action = list.find((a) => a.id === id);
  const { key } = splitCombo(combo);
  const bareAllowed = action?.bare === true && action.scope === "app";
  if (isBareCombo(combo) && !/^F\d{1,2}$/.test(key) && !bareAllowed) {
    return shortcutTexts.addKeys(mac ? "⌘, ⌃ or ⌥" : "Ctrl or Alt");
  }
  const other = list.find((a) => a.id !== id && shortcutCombo(overrides, a.id, mac) === combo);
  if (other) return shortcutTexts.alreadyUsed(formatCombo(combo, mac), other.label);
  return null;
}

const reservedMac = new Set(["Q", "W", "Tab", "Space", "C", "V", "X", "A", "Z"].map((k) => `Meta+${k}`));
const reservedOther = new Set([...["Q", "W", "C", "V", "X", "A", "Z"].map((k) => `Ctrl+${k}`), "Alt+Tab", "Alt+F4", "Alt+Space"]);

/** The warning for a combination the system keeps for itself, or null. */
export function reservedComboNote(combo: string, mac: boolean = isMac()): string | null {
  const reserved = mac ? reservedMac : reservedOther;
  if (!reserved.has(combo)) return null;
  return shortcutTexts.reserved(mac ? "macOS" : "The system", formatCombo(combo, mac));
}

/** The combination the global-shortcut plug-in takes: the first "Meta+" becomes "Super+". */
export function pluginCombo(combo: string): string {
  return combo.replace("Meta+", "Super+");
}
