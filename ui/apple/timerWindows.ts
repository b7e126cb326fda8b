// What the Apple area hooks into in every window that runs the timer, the quick entry panel included:
// the session log behind the timer, with its settings reloaded when another window writes them.
import { timerLinks } from "../sessions/index.ts";
import { CALENDAR_KEY, calendarSettingsStore } from "./calendarSettings.ts";
import { logSessionsToCalendar } from "./sessionLog.ts";

timerLinks.set({ logSessionsToCalendar });

if (typeof window !== "undefined") {
  window.addEventListener("storage", (e) => {
    if (e.key === CALENDAR_KEY) void calendarSettingsStore.persist.rehydrate();
  });
}
