// The quick panel's system-wide keys: registered while a combination is set and no row records,
// through one promise chain so a registration and a removal never overlap.
import { useEffect } from "react";
import { inDesktopShell, loadGlobalShortcut, toggleQuickPanel } from "../bridge/index.ts";
import { joinResetAll, linkSet } from "../links/index.ts";
import { useUiStore } from "../stores/uiStore.ts";
import { isMac, pluginCombo, shortcutCombo } from "./model/combos.ts";
import { useShortcutRecordingStore } from "./store.ts";

/** The parts of the global-shortcut plug-in used here. */
export interface GlobalShortcutPlugin {
  register: (shortcut: string, handler: (event: { state: "Pressed" | "Released" }) => void) => Promise<void>;
  unregister: (shortcut: string) => Promise<void>;
  isRegistered: (shortcut: string) => Promise<boolean>;
}

export interface QuickPanelDeps {
  inShell: boolean;
  plugin: () => Promise<GlobalShortcutPlugin>;
  toggle: () => void;
}

export const quickPanelDeps = linkSet<QuickPanelDeps>({ inShell: inDesktopShell, plugin: loadGlobalShortcut, toggle: toggleQuickPanel });

let chain: Promise<unknown> = Promise.resolve();
joinResetAll(() => {
  chain = Promise.resolve();
});
function inChain(step: () => Promise<void>): Promise<void> {
  const next = chain.then(step);
  chain = next.catch(() => undefined);
  return next;
}

/** Keeps the quick panel's global registration in step with its combination (main window only). */
export function useQuickPanelShortcut(): void {
  const combo = useUiStore((s) => shortcutCombo(s.shortcuts, "quickPanel", isMac()));
  const recording = useShortcutRecordingStore((s) => s.recording);
  useEffect(() => {
    const setStatus = useShortcutRecordingStore.getState().setStatus;
    if (!quickPanelDeps().inShell || combo === "" || recording) {
      setStatus("off");
      return;
    }
    const shortcut = pluginCombo(combo);
    const { plugin, toggle } = quickPanelDeps();
    let current = true;
    inChain(async () => {
      const p = await plugin();
      if (await p.isRegistered(shortcut)) await p.unregister(shortcut);
      await p.register(shortcut, (event) => {
        if (event.state === "Pressed") toggle();
      });
    }).then(
      () => {
        if (current) setStatus("active");
      },
      () => {
        if (current) setStatus("failed");
      },
    );
    return () => {
      current = false;
      void inChain(async () => (await plugin()).unregister(shortcut)).catch(() => undefined);
    };
  }, [combo, recording]);
}
