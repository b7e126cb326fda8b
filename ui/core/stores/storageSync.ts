// Follows the other windows: each write to local storage fires a "storage" event in the other
// windows of the app, and the stores reload what changed.
import { readSecret, hubToken } from "../secrets/secrets";
import { trimHubUrl } from "./account";
import { AUTH_RECORD, readAuthRecord, setAuthFromStorage, useAuthStore } from "./authStore";
import { refreshBusyBarToken } from "./busyBarToken";
import { UI_RECORD, useUiStore } from "./uiStore";
import { absorbLegacyBusyBarToken } from "./busyBarToken";
import { builtInHubUrl } from "./account";

let authReloads = 0;

/**
 * Reloads the sign-in store from its record. The token is not in the record: it is kept when the same
 * account is still signed in, else read from the credential store, and the whole sign-in changes at
 * once (so the account changes once, not twice).
 */
export async function reloadAuthFromStorage(): Promise<void> {
  const seq = ++authReloads;
  const record = readAuthRecord() ?? { hubUrl: builtInHubUrl(), user: null };
  const now = useAuthStore.getState();
  if (!record.user) {
    setAuthFromStorage({ hubUrl: record.hubUrl, user: null, token: null });
    return;
  }
  const sameAccount =
    now.token !== null && now.user !== null && String(now.user.id) === String(record.user.id) && trimHubUrl(now.hubUrl) === trimHubUrl(record.hubUrl);
  if (sameAccount) {
    setAuthFromStorage({ hubUrl: record.hubUrl, user: record.user });
    return;
  }
  const token = await readSecret(hubToken(record.hubUrl));
  if (seq !== authReloads) return;
  setAuthFromStorage({ hubUrl: record.hubUrl, user: record.user, token });
}

/** Reloads the UI store from its records (the shared one and this account's). */
export function reloadUiFromStorage(): void {
  void useUiStore.persist.rehydrate();
  absorbLegacyBusyBarToken();
  void refreshBusyBarToken();
}

const keyListeners = new Map<string, Set<() => void>>();

/** Calls `listener` when another window writes the local-storage key (for example "vantle.theme"). */
export function onStoredKeyChange(key: string, listener: () => void): () => void {
  const set = keyListeners.get(key) ?? new Set();
  set.add(listener);
  keyListeners.set(key, set);
  return () => set.delete(listener);
}

export function handleStorageKey(key: string | null): void {
  if (key === null) {
    // The whole storage was cleared.
    void reloadAuthFromStorage();
    reloadUiFromStorage();
    for (const set of keyListeners.values()) for (const listener of set) listener();
    return;
  }
  if (key === AUTH_RECORD) void reloadAuthFromStorage();
  else if (key === UI_RECORD || key.startsWith(`${UI_RECORD}@`)) reloadUiFromStorage();
  for (const listener of keyListeners.get(key) ?? []) listener();
}

/** Installs the "storage" listener of this window. Returns the remover. */
export function installStorageSync(target: Pick<Window, "addEventListener" | "removeEventListener"> = window): () => void {
  const onStorage = (event: Event) => handleStorageKey((event as StorageEvent).key);
  target.addEventListener("storage", onStorage);
  return () => target.removeEventListener("storage", onStorage);
}
