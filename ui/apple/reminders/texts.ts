// The words of the Reminders sync: its card, marks, banner, notice and toasts.
import { macOr } from "../../core/platform.ts";

const thisMachine = macOr("this Mac", "this computer");

export const remindersTexts = {
  boardGone: (list: string) => `The board for “${list}” is no longer in Vantle. Switch the list off and on again to make a new one.`,
  noNativeBoards: "Vantle’s own boards aren’t available yet. Try again in a moment.",
  syncingAgain: (list: string) => `“${list}” is syncing again.`,
  nowSyncs: (list: string, board: string) => `“${list}” now syncs with the board “${board}”.`,
  noLongerSyncs: (list: string) => `“${list}” no longer syncs. Its board and its reminders stay as they are.`,
  defaultBoardName: "Reminders",
  notAllowed: (name: string) =>
    `Vantle isn’t allowed to use ${name}. Switch on “vantle-desktop” (that is Vantle) in System Settings → Privacy & Security → ${name}, then try again.`,
  openSystemSettings: "Open System Settings",
  remindersAgain: "Reminders is syncing again.",
  calendarAgain: "Calendar is connected again.",

  cardTitle: "Apple Reminders",
  onThisMac: macOr("On this Mac", "On this computer"),
  tasksChip: "Tasks",
  connected: "Connected",
  notConnected: "Not connected",
  blocked:
    "Vantle isn’t allowed to see your reminders. macOS only asks once: switch on “vantle-desktop” (that is Vantle) in System Settings → Privacy & Security → Reminders, then check again.",
  explainer: macOr(
    "Each list you switch on becomes a Vantle board, and the two are kept in step both ways. It syncs while Vantle is open on this Mac, so set it up on one Mac only. Vantle never deletes a reminder.",
    "Each list you switch on becomes a Vantle board, and the two are kept in step both ways. It syncs while Vantle is open on this computer, so set it up on one computer only. Vantle never deletes a reminder.",
  ),
  blockedHere: "Vantle isn’t allowed to see your reminders.",
  checkAgain: "Check again",
  connect: "Connect",
  syncNow: "Sync now",
  copyDetails: "Copy sync details",
  copyHint: "What the last few syncs read and did, for working out why something did not sync",
  noLinks: "No lists linked.",
  noSyncYet: "no sync recorded yet",
  copied: "Sync details copied",
  copyFailed: "Could not copy the sync details.",
  readingLists: "Reading your lists…",
  tryAgain: "Try again",
  noLists: "No lists in Reminders yet.",
  boardDetail: (board: string) => ` · Board “${board}”`,
  syncAsBoard: "Sync as a board",
  syncListAsBoard: (list: string) => `Sync ${list} as a board`,
  listGone: "This list is no longer in Reminders",
  syncing: "Syncing…",
  lastSynced: (since: string) => `Last synced ${since}`,
  notSyncedYet: "Not synced yet",

  notSyncing: "Not syncing",
  stuckHint: "This board has stopped syncing with Reminders",
  linkedMark: "Reminders",

  bannerStopped: "This board has stopped syncing with Reminders.",
  bannerLostAccess: macOr(
    " Vantle no longer has access to Reminders on this Mac, so changes on either side are not being carried across. Nothing is lost: they sync once it is reconnected.",
    " Vantle no longer has access to Reminders on this computer, so changes on either side are not being carried across. Nothing is lost: they sync once it is reconnected.",
  ),
  reconnectReminders: "Reconnect Reminders",
  reconnectCalendar: "Reconnect Calendar",
  bannerProblem: (list: string) => `The last sync with “${list}” had a problem.`,

  lostAccessTo: (names: string[]) => `Vantle has lost access to ${names.join(" and ")} on ${thisMachine}.`,
  lostBoth: "Reminders boards are not syncing and today’s events are not showing.",
  lostReminders: "Reminders boards are not syncing.",
  lostCalendar: "Today’s events are not showing.",
  hideNotice: "Hide until Vantle is next opened",

  openInReminders: "Open in Reminders",
} as const;
