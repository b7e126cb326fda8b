// The Apple area: the helper's calls, the calendar settings of this Mac, today's events, the session
// log and the calendar card.
export * from "./bridge.ts";
export * from "./calendarSettings.ts";
export { useAppleStatus, useAppleCalendars, appleKeys } from "./hooks.ts";
export { AppleCalendarCard } from "./AppleCalendarCard.tsx";
export { CalendarMirrorSettings } from "./CalendarMirrorSettings.tsx";
export { appleDeps } from "./deps.ts";
export * from "./model/events.ts";
export { rememberEventStart, eventStartedRecently, isEventCard, taskKey } from "./eventStarts.ts";
export { useCalendarOn, useTodayEvents, useCalendarEvents, todayEventsKey } from "./today.ts";
export { logSessionsToCalendar, markLogged } from "./sessionLog.ts";
