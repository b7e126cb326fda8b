// The app size: a zoom of the whole page, and of the two panel windows' sizes.
import { hostInvoke, inDesktopShell, isMiniWindow, isQuickWindow } from "../bridge/index.ts";
import { useUiStore } from "../stores/index.ts";

export const appSizes = {
  compact: { factor: 0.9, label: "Compact" },
  default: { factor: 1, label: "Default" },
  large: { factor: 1.15, label: "Large" },
} as const;

export const panelBaseSizes = { quick: { width: 640, height: 476 }, mini: { width: 324, height: 520 } } as const;

export function appSizeFactor(size: unknown): number {
  return typeof size === "string" && size in appSizes ? appSizes[size as keyof typeof appSizes].factor : 1;
}

/** The panel's window size at a factor, each side rounded. */
export function panelSize(kind: keyof typeof panelBaseSizes, factor: number): { width: number; height: number } {
  const base = panelBaseSizes[kind];
  return { width: Math.round(base.width * factor), height: Math.round(base.height * factor) };
}

let applied: number | null = null;

export async function applyAppSize(factor: number): Promise<void> {
  if (!inDesktopShell || applied === factor) return;
  applied = factor;
  try {
    const kind = isQuickWindow ? "quick" : isMiniWindow ? "mini" : null;
    if (kind) await hostInvoke("plugin:window|set_size", panelSize(kind, factor));
    await hostInvoke("plugin:webview|set_zoom", { value: factor });
  } catch {
    if (applied === factor) applied = null;
  }
}

/** Applies the stored size now and whenever the UI store's `appSize` changes. */
export function watchAppSize(): () => void {
  void applyAppSize(appSizeFactor(useUiStore.getState().appSize));
  return useUiStore.subscribe((state, previous) => {
    if (state.appSize !== previous.appSize) void applyAppSize(appSizeFactor(state.appSize));
  });
}
