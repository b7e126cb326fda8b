// Loads this window's client state before the first render. The secrets are read before the UI store
// loads, so the first per-account read already sees the signed-in account, and the token's arrival
// is not mistaken for an account change.
import { configureHub } from "../hub/session";
import { busyBarToken, hubToken, readSecret, writeSecret } from "../secrets/secrets";
import { trimHubUrl } from "./account";
import { setAuthFromStorage, takeLegacyToken, useAuthStore } from "./authStore";
import { absorbLegacyBusyBarToken, setBusyBarTokenInMemory } from "./busyBarToken";
import { isPanelWindow, watchAccountChanges } from "./accountReset";
import { installStorageSync } from "./storageSync";
import { useUiStore } from "./uiStore";

export interface BootOptions {
  /** The quick panel or the mini timer (they never pick a space). */
  panel?: boolean;
  /** Install the cross-window "storage" listener (off in tests that drive it by hand). */
  storageSync?: boolean;
}

/** Lets the hub client read the sign-in at every request and sign out locally on a 401. */
export function connectHubToSignIn(): void {
  configureHub({
    getAuth: () => {
      const { hubUrl, token } = useAuthStore.getState();
      return { hubUrl, token };
    },
    signOut: () => useAuthStore.getState().signOut(),
    setMustVerify: (on) => useAuthStore.getState().setMustVerify(on),
  });
}

export async function bootStores(options: BootOptions = {}): Promise<() => void> {
  void useAuthStore.persist.rehydrate();
  const { hubUrl } = useAuthStore.getState();

  const legacy = takeLegacyToken();
  if (legacy) void writeSecret(hubToken(legacy.hubUrl), legacy.token);
  const [storedToken, barToken] = await Promise.all([
    legacy && trimHubUrl(legacy.hubUrl) === trimHubUrl(hubUrl) ? legacy.token : readSecret(hubToken(hubUrl)),
    readSecret(busyBarToken),
  ]);
  setAuthFromStorage({ token: storedToken });

  void useUiStore.persist.rehydrate();
  setBusyBarTokenInMemory(barToken ?? "");
  absorbLegacyBusyBarToken();

  connectHubToSignIn();
  const stopWatch = watchAccountChanges(options.panel ?? isPanelWindow());
  const stopSync = options.storageSync === false ? () => {} : installStorageSync();
  return () => {
    stopWatch();
    stopSync();
  };
}
