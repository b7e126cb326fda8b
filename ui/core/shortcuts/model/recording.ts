// What a key-down does to a settings row that records a new combination.
import { checkCombo, comboFromEvent, modifierText, shortcutList, type KeyLike } from "./combos.ts";

export type RecordStep =
  | { kind: "cancel" }
  /** Store the empty combination: the action has no keys. */
  | { kind: "clear" }
  /** Only modifiers so far: show them. */
  | { kind: "modifiers"; text: string }
  | { kind: "refused"; error: string }
  /** Store `combo`; null when it equals the default (the override goes). */
  | { kind: "store"; combo: string | null };

export function recordStep(id: string, e: KeyLike, overrides: Readonly<Record<string, string>>, mac: boolean): RecordStep {
  const noModifier = !e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey;
  if (noModifier && e.key === "Escape") return { kind: "cancel" };
  if (noModifier && (e.key === "Backspace" || e.key === "Delete")) return { kind: "clear" };
  const combo = comboFromEvent(e);
  if (combo === null) return { kind: "modifiers", text: modifierText(e, mac) };
  const error = checkCombo(id, combo, overrides, mac);
  if (error) return { kind: "refused", error };
  const action = shortcutList(mac).find((a) => a.id === id);
  return { kind: "store", combo: action && action.default === combo ? null : combo };
}
