// The words of the Apple Calendar card, and of the way back in where the access file stands in for
// the system's privacy settings.
import { macOr } from "../core/platform.ts";

export const accessFileTexts = {
  keptIn: "On this computer the choice is kept in a file: ",
  tail: (key: string) => `. Ask again to be asked anew, or change “${key}” to “granted” in that file and check again.`,
  askAgain: "Ask again",
  showFile: "Show the access file",
  stillDenied: (name: string) => `Vantle still isn’t allowed to use ${name}. The choice is in the access file.`,
  couldNotShow: (path: string) => `Couldn’t open the folder. The access file is ${path}`,
} as const;

export const calendarTexts = {
  section: "Apple Calendar",
  blockedTitle: "Vantle isn’t allowed to use Calendar",
  blockedBody: "macOS only asks once, so after a “Don’t Allow” it has to be switched on by hand: switch on “vantle-desktop” (that is Vantle) in ",
  blockedPlace: "System Settings → Privacy & Security → Calendars",
  blockedTail: " and give it full access, then come back and check again.",
  openSettings: "Open System Settings",
  checkAgain: "Check again",
  turnOff: "Turn off",
  shownOnFocus: "Calendars shown on Focus",
  shownHint: "Today’s events from the calendars ticked here show while no timer is running.",
  couldntRead: (error: string) => `Couldn’t read your calendars: ${error}`,
  tryAgain: "Try again",
  noCalendars: macOr("There are no calendars on this Mac yet.", "There are no calendars on this computer yet."),
  logTitle: "Add finished sessions to a calendar",
  logHint: macOr(
    "Each session stopped on this Mac becomes an event from its start to its end, with the board and the focused time in its notes.",
    "Each session stopped on this computer becomes an event from its start to its end, with the board and the focused time in its notes.",
  ),
  reading: "Reading your calendars…",
  noWritable: macOr("None of the calendars on this Mac can take new events.", "None of the calendars on this computer can take new events."),
  calendar: "Calendar",
  chooseCalendar: "Choose a calendar",
  calendarGone: "The calendar chosen before is gone. Choose another.",
  nothingUntilChosen: "Nothing is added until one is chosen.",
  todayTitle: "Today’s events on Focus",
  todayBody: macOr(
    "See what is coming up today from the calendars on this Mac, and start a timer on an event or keep it as a task.",
    "See what is coming up today from the calendars on this computer, and start a timer on an event or keep it as a task.",
  ),
  willAsk: macOr(" macOS will ask whether Vantle may use Calendar.", " Connecting allows it here; the choice is kept in a file on this computer."),
  connect: "Connect",
  mirrorTitle: "Put cards with a time on a calendar",
  mirrorHint: macOr(
    "On the boards you choose, each open card with a start time, from today to a week ahead, becomes an event: as long as its allotted time, or half an hour. It moves when the card does and goes when the card is done. One way: moving the event doesn’t move the card. On this Mac only, so the events aren’t made twice.",
    "On the boards you choose, each open card with a start time, from today to a week ahead, becomes an event: as long as its allotted time, or half an hour. It moves when the card does and goes when the card is done. One way: moving the event doesn’t move the card. On this computer only, so the events aren’t made twice.",
  ),
  mirrorCalendar: "Calendar for cards with a time",
  chooseBoards: "Choose boards…",
  boardsChosen: (n: number) => (n === 1 ? "1 board" : `${n} boards…`),
  hideBoards: "Hide boards",
  google:
    "To have them in Google Calendar, add your Google account in System Settings → Internet Accounts with Calendars on, then choose one of its calendars here.",
  allDefault: "All on the default",
  allOff: "Leave all off",
  calendarFor: (board: string) => `Calendar for ${board}`,
  defaultOf: (title: string | null) => (title ? `Default (${title})` : "Default"),
  leaveOff: "Leave off",
} as const;

// Where this build keeps calendars, reminder lists and notes, said after an empty list and naming the
// folder when the helper's status told it; on macOS they are the system's, and nothing is added.
const store = "Vantle’s event store (VANTLE_EVENT_STORE, by default ~/.local/share/com.vantle.desktop/event-store)";
export const storeTexts = {
  calendars: (folder: string | null) =>
    macOr(
      "",
      ` Each calendar is an iCalendar file (.ics) in ${folder ?? `the calendars folder of ${store}`}: put one there, exported from any calendar app, and it shows here.`,
    ),
  reminders: (folder: string | null) =>
    macOr("", ` Each list is an iCalendar file (.ics) of to-dos in ${folder ?? `the reminders folder of ${store}`}: put one there and it shows here.`),
  notes: (folder: string | null) =>
    macOr(
      "",
      ` Notes are read from ${folder ?? `the notes folder of ${store}`}, or the folder VANTLE_NOTES_FOLDER names: each .html file is a note, titled by its name, and each folder in it a Notes folder.`,
    ),
} as const;

// What a failed call to the helper says when it brings no words of its own.
export const bridgeTexts = {
  fallback: macOr("Something went wrong talking to this Mac.", "Something went wrong talking to this computer."),
  needsApp: macOr("This needs the Vantle app on a Mac.", "This needs the Vantle desktop app."),
} as const;

// The session log's toasts.
export const sessionLogTexts = {
  permission: "Couldn’t add the session to your calendar: Vantle isn’t allowed to use Calendar. Allow it in System Settings → Privacy & Security → Calendars.",
  notFound: "Couldn’t add the session to your calendar: that calendar is gone. Pick another in Settings.",
  failed: "Couldn’t add the session to your calendar. The session itself is saved.",
  board: (name: string) => `Board: ${name}`,
  focused: (length: string) => `Focused: ${length}`,
} as const;
