// The Apple area: the helper's calls, the calendar settings of this Mac, and the calendar card.
export * from "./bridge.ts";
export * from "./calendarSettings.ts";
export { useAppleStatus, useAppleCalendars, appleKeys } from "./hooks.ts";
export { AppleCalendarCard } from "./AppleCalendarCard.tsx";
export { CalendarMirrorSettings } from "./CalendarMirrorSettings.tsx";
export { setAppleDeps, resetAppleDeps } from "./deps.ts";
