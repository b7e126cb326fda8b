// The live link: hub events refresh this window's cache and keep the live status up to date.
export { connectRealtime, noteLiveEvent, REBUILD_MS, type LiveChannel, type LiveClient, type RealtimeDeps } from "./connect.ts";
export { liveEventNames, SESSIONS_DEBOUNCE_MS, type LiveEventName } from "./events.ts";
export { onLiveEvent, type LivePresenceRow } from "./links.ts";
export { useRealtime } from "./useRealtime.ts";
