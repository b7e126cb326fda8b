// Choosing and applying the theme: stored per machine under "vantle.theme", resolved against the
// system's preference for "system".
import { onStoredKeyChange } from "../stores/storageSync.ts";
import { sharedColors, themeColors, tokenProperties, type ResolvedTheme, type ThemeSetting } from "./palette.ts";

export const THEME_KEY = "vantle.theme";

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readThemeSetting(value: unknown): ThemeSetting {
  return value === "light" || value === "system" || value === "dark" ? value : "dark";
}

export function storedTheme(): ThemeSetting {
  return readThemeSetting(storage()?.getItem(THEME_KEY));
}

function systemPrefersLight(): boolean {
  try {
    return globalThis.matchMedia?.("(prefers-color-scheme: light)").matches ?? false;
  } catch {
    return false;
  }
}

export function resolveTheme(theme: ThemeSetting, prefersLight: boolean = systemPrefersLight()): ResolvedTheme {
  if (theme === "system") return prefersLight ? "light" : "dark";
  return theme;
}

export function applyTheme(theme: ThemeSetting): void {
  try {
    storage()?.setItem(THEME_KEY, theme);
  } catch {
    // a full storage keeps the theme for this window only
  }
  const resolved = resolveTheme(readThemeSetting(theme));
  const root = document.documentElement;
  const colors = themeColors[resolved];
  for (const [token, value] of Object.entries(colors)) {
    root.style.setProperty(tokenProperties[token as keyof typeof colors], value);
  }
  for (const [token, value] of Object.entries(sharedColors)) {
    if (token === "amber") continue;
    root.style.setProperty(tokenProperties[token as keyof typeof sharedColors], value);
  }
  root.dataset.theme = resolved;
  root.style.colorScheme = resolved;
  if (document.body) document.body.style.background = colors.bg;
}

let following = false;

/** Follows the system's light/dark preference while the stored theme is "system". Once per window. */
export function followSystemTheme(): void {
  if (following) return;
  const query = globalThis.matchMedia?.("(prefers-color-scheme: light)");
  if (!query) return;
  following = true;
  query.addEventListener("change", () => {
    if (storedTheme() === "system") applyTheme("system");
  });
}

/**
 * Applies the stored theme again whenever another window stores one (or the storage is cleared), so
 * every open window follows a theme chosen in any of them. Answers the remover.
 */
export function followStoredTheme(): () => void {
  return onStoredKeyChange(THEME_KEY, () => applyTheme(storedTheme()));
}
