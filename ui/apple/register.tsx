// What the Apple area puts into other screens when the main page starts: the calendar card of
// Settings, whether the Apple helper is there at all (the calendar section shows only then), today's
// calendar on Focus, the calendar mirror, the Reminders sync, the Reminders settings reloaded when
// another window writes them, and the Notes import on the board's New task panel and the tray. The session log behind the timer: ./timerWindows.ts.
import { registerAppMount } from "../core/app/screens.tsx";
import { appleSettingsLinks } from "../core/settings/apple.ts";
import { settingsPieces } from "../core/settings/registry.tsx";
import { focusLinks } from "../sessions/focus/index.ts";
import { AppleCalendarCard } from "./AppleCalendarCard.tsx";
import { useCalendarLine, useCalendarToday, useFocusCalendarEvents } from "./focus.ts";
import "./timerWindows.ts";
import { useAppleStatus } from "./hooks.ts";
import { useCalendarMirror } from "./mirror.ts";
import { FromNoteButton, ImportFromNotesButton } from "./notes/index.ts";
import { boardSlots } from "../boards/index.ts";
import { REMINDERS_KEY, remindersStore, useRemindersSync } from "./reminders/index.ts";
import { RemindersCard } from "./reminders/RemindersCard.tsx";
import { AppleAccessNotice, BoardRemindersMark, OpenInReminders, RemindersSyncProblemBanner } from "./reminders/StatusPieces.tsx";

settingsPieces.fill("appleCalendarCard", AppleCalendarCard);
appleSettingsLinks.set({ useAppleAvailable: () => useAppleStatus().data?.available === true });
focusLinks.set({ useCalendarToday, useCalendarEvents: useFocusCalendarEvents, useCalendarLine });

// The mirror runs in the main window only, while someone is signed in.
function CalendarMirror() {
  useCalendarMirror();
  return null;
}
registerAppMount("signedIn", CalendarMirror);

// The Reminders sync runs in the main window only, while someone is signed in.
function RemindersSync() {
  useRemindersSync();
  return null;
}
registerAppMount("signedIn", RemindersSync);
settingsPieces.fill("remindersCard", RemindersCard);
registerAppMount("banner", AppleAccessNotice);
boardSlots.fill("boardHeader", RemindersSyncProblemBanner);
boardSlots.fill("boardMark", BoardRemindersMark);
boardSlots.fill("trayActions", OpenInReminders);
boardSlots.fill("newTaskActions", FromNoteButton);
boardSlots.fill("descriptionActions", ImportFromNotesButton);

if (typeof window !== "undefined") {
  window.addEventListener("storage", (e) => {
    if (e.key === REMINDERS_KEY) void remindersStore.persist.rehydrate();
  });
}
