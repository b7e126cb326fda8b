// The BUSY Bar token in the UI store: read from the credential store, never written to local storage.
import { busyBarToken, readSecret, writeSecret } from "../secrets/secrets";
import { withoutWrites } from "./perAccountStorage";
import { takeLegacyBusyBarToken, useUiStore } from "./uiStore";

/** Puts the token into the store's `busyBar` without writing any record. */
export function setBusyBarTokenInMemory(token: string): void {
  if (useUiStore.getState().busyBar.token === token) return;
  withoutWrites(() => useUiStore.setState((s) => ({ busyBar: { ...s.busyBar, token } })));
}

/** A token left in "vantle.ui" by an earlier version moves into the credential store. */
export function absorbLegacyBusyBarToken(): void {
  const legacy = takeLegacyBusyBarToken();
  if (legacy === null) return;
  void writeSecret(busyBarToken, legacy);
  setBusyBarTokenInMemory(legacy);
  // Writing the records again drops the token from the stored one.
  useUiStore.setState({});
}

/** Reads the token again (another window may have changed it). */
export async function refreshBusyBarToken(): Promise<void> {
  const token = await readSecret(busyBarToken);
  setBusyBarTokenInMemory(token ?? "");
}
