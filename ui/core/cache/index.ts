export { queryClient, createQueryClient, shouldRetryRead, FRESH_MS } from "./queryClient";
export { queryKeys, placeholderKey } from "./queryKeys";
export { optimisticWrite, failureText, RETRY_LABEL, type WriteSpec, type WriteResult } from "./optimisticWrite";
export { withRetry, isRetryable, isTimedOut, RETRY_WAITS_MS, WRITE_SLOTS } from "./retry";
export { cachePatch, applyCachePatch, holdCachePatches, patchMatches, type CachePatch } from "./patches";
export {
  isWriteInFlight,
  useWriteInFlight,
  useWritesInFlight,
  runIfFree,
  withWriteKeys,
  writeKeys,
  useWriteKeysStore,
  type WriteKeyEntry,
} from "./writeKeys";
export * from "./hooks";
export * from "./reads";
export * from "./rhythm";
export * from "./records";
export * from "./time";
export { userSettingsDefaults, withSettingsDefaults } from "../hub/settings";
