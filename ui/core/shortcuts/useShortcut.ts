import { useUiStore } from "../stores/uiStore.ts";
import { isMac, shortcutCombo } from "./model/combos.ts";

/** The effective combination of an action, following the user's changes. */
export function useShortcut(id: string): string {
  return useUiStore((s) => shortcutCombo(s.shortcuts, id, isMac()));
}
