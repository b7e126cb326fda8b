export { accountKey, accountRecordName, normalizeHubUrl, trimHubUrl, builtInHubUrl, isLoopbackHost } from "./account";
export { PerAccountStorage, withoutWrites, type PerAccountKeys } from "./perAccountStorage";
export { useAuthStore, currentAccountKey, afterAuthWrites, type AuthState, type StoredUser } from "./authStore";
export {
  useUiStore,
  openSettingsSection,
  uiDefaults,
  PER_ACCOUNT_KEYS,
  SHARED_KEYS,
  BUSY_BAR_DEFAULTS,
  BUSY_BAR_USB_ADDRESS,
  type UiState,
  type UiFields,
  type Route,
  type BusyBarSettings,
  type BusyBarPause,
  type OpenTask,
  type TrayWalk,
  type SharedWork,
  type BoardSort,
  type JobOpening,
  type TaskRef,
} from "./uiStore";
export { clearsWithAccount } from "./areaStore";
export { sameFollow, followColumns, type QueueFollow } from "./follows";
export {
  useLiveStatusStore,
  liveUpdatesWorking,
  useLiveUpdatesWorking,
  liveStatusWord,
  liveStatusTexts,
  type LiveState,
  type LiveStatusWord,
} from "./liveStatusStore";
export { resetForAccountChange, onAccountReset, watchAccountChanges } from "./accountReset";
export { installStorageSync, onStoredKeyChange, reloadAuthFromStorage, reloadUiFromStorage } from "./storageSync";
export { bootStores } from "./boot";
export { showToast, ask } from "../toast/store";
