// What happens to this window's client state when the signed-in account changes.
import { queryClient } from "../cache/queryClient";
import { accountKey } from "./account";
import { useAuthStore } from "./authStore";
import { withoutWrites } from "./perAccountStorage";
import { resetUiToSharedDefaults, useUiStore } from "./uiStore";
import { absorbLegacyBusyBarToken } from "./busyBarToken";

const resetters = new Set<() => void>();

/**
 * Registers the reset of a store owned elsewhere (sprint, queue run, request draft and marks, board
 * selection, presence glow, due start prompts). Runs inside the account reset; returns the remover.
 */
export function onAccountReset(reset: () => void): () => void {
  resetters.add(reset);
  return () => resetters.delete(reset);
}

/** The quick panel and the mini timer never pick a space. */
export function isPanelWindow(): boolean {
  const hash = globalThis.location?.hash ?? "";
  return hash === "#quick" || hash === "#mini";
}

/**
 * Clears the cache and every per-account store, then loads the new account's records. Nothing is
 * written while it runs, so neither account's records change; the space is re-picked for a new
 * account in memory (the gate writes the pick).
 */
export function resetForAccountChange(newKey: string | null, panel: boolean = isPanelWindow()): void {
  withoutWrites(() => {
    void queryClient.cancelQueries();
    queryClient.clear();
    resetUiToSharedDefaults();
    for (const reset of resetters) {
      try {
        reset();
      } catch {
        // One store's failing reset must not keep the others from theirs.
      }
    }
    void useUiStore.persist.rehydrate();
    if (newKey !== null && !panel) useUiStore.setState({ spaceUser: null });
  });
  absorbLegacyBusyBarToken();
}

/** Runs the account reset whenever the sign-in state names another account. Returns the stopper. */
export function watchAccountChanges(panel: boolean = isPanelWindow()): () => void {
  let last = accountKey(useAuthStore.getState());
  return useAuthStore.subscribe((state) => {
    const key = accountKey(state);
    if (key === last) return;
    last = key;
    resetForAccountChange(key, panel);
  });
}
