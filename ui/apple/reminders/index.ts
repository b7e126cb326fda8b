// The Reminders sync: links between Reminders lists and boards, the runs that keep them in step,
// and the pieces that show how it stands.
export { remindersStore, accountLinks, REMINDERS_KEY, type NewRemindersLink } from "./store.ts";
export { runRemindersSync, scheduleRemindersSync, useRemindersSync } from "./runner.ts";
export {
  switchReminderListOn,
  switchReminderListOff,
  reconnectAppleAccess,
  useReminderLinkedBoards,
  reminderLink,
  type ReminderList,
  type LinkedBoards,
} from "./linking.ts";
export { syncReminderLink, type SyncContext, type SyncRunResult } from "./engine.ts";
export type { RemindersLink, SyncPair, SyncFields } from "./model/sync.ts";
