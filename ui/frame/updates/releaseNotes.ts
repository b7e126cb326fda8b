// The release notes compiled into the page, newest first. An id is the date, with a letter when a day
// has several entries ("a" first), so ids sort by text in time order.
export interface ReleaseNote {
  id: string;
  date: string;
  mac: string[];
  phone?: string[];
}

export const releaseNotes: ReleaseNote[] = [
  {
    id: "2026-11-10",
    date: "2026-11-10",
    mac: [
      "Vantle now updates itself: a newer build downloads in the background, is checked against Vantle’s signing key, and waits for one click on Restart.",
      "Settings → Account ends with About: the version you run and whether an update is on its way.",
    ],
  },
  {
    id: "2026-11-09b",
    date: "2026-11-09",
    mac: ["Every shortcut can be changed in Settings → Keyboard: record new keys, clear them with Backspace, or put the default back."],
    phone: ["The timer’s controls answer faster after the phone wakes."],
  },
  {
    id: "2026-11-09a",
    date: "2026-11-09",
    mac: ["Ctrl+Alt+K opens the quick panel from any app; when another app holds those keys, the Keyboard settings say so."],
  },
  { id: "2026-11-08", date: "2026-11-08", mac: ["Holding the space bar no longer flips the timer back and forth: only the first press counts."] },
  {
    id: "2026-11-07",
    date: "2026-11-07",
    mac: ["Reminders lists linked to a board now sync both ways, with completed reminders read from two weeks back."],
    phone: ["Boards linked to Reminders show their sync state."],
  },
  {
    id: "2026-11-06b",
    date: "2026-11-06",
    mac: ["The BUSY Bar shows the running block, its colour and your queue’s next card, and its dial browses your tasks."],
  },
  { id: "2026-11-06a", date: "2026-11-06", mac: ["Hand the BUSY Bar back for 15 minutes, until the timer stops, or until you turn it on again."] },
  {
    id: "2026-11-05",
    date: "2026-11-05",
    mac: ["Calendar events starting within a week can be mirrored from your boards’ cards, and follow their cards when dates move."],
    phone: ["Cards with dates show their calendar event."],
  },
  { id: "2026-11-04", date: "2026-11-04", mac: ["The job summary shows who is on the job, how long jobs like this usually take, and how this one is going."] },
  {
    id: "2026-11-03b",
    date: "2026-11-03",
    mac: ["Sprints: line up cards for the day and work through them from the Focus screen."],
    phone: ["Your sprint’s next card is one tap away."],
  },
  { id: "2026-11-03a", date: "2026-11-03", mac: ["Follow a column on any board, and new cards in it join your queue."] },
  {
    id: "2026-11-02",
    date: "2026-11-02",
    mac: ["Shared team queues: take the next item, see who is on what, and share a queue with your space."],
    phone: ["Take the next item of a shared queue from the phone."],
  },
  {
    id: "2026-11-01",
    date: "2026-11-01",
    mac: ["The Stats screen adds up the year, the week and a heat map of your focus hours."],
    phone: ["The week’s focus hours show on the phone."],
  },
  { id: "2026-10-31", date: "2026-10-31", mac: ["The month view of the Ledger shows money per currency for each day, and private sessions stay private."] },
  {
    id: "2026-10-30b",
    date: "2026-10-30",
    mac: ["Attachments and comments on cards, and conversation threads for a card’s back-and-forth."],
    phone: ["Comments on cards show on the phone too."],
  },
  { id: "2026-10-30a", date: "2026-10-30", mac: ["Import a note from Notes as a task, or turn a note’s lines into cards."] },
  { id: "2026-10-29", date: "2026-10-29", mac: ["The board switcher groups boards by connection and marks a connection that is failing."] },
  {
    id: "2026-10-28",
    date: "2026-10-28",
    mac: ["Jobs and extras: quote a job, add extras the customer agrees to, and invoice the job in one go."],
    phone: ["Agree to an extra from the phone."],
  },
  { id: "2026-10-27", date: "2026-10-27", mac: ["Presets and bundles: save a board as a preset and start the next job from it."] },
  { id: "2026-10-26", date: "2026-10-26", mac: ["The receipt after a session shows what it bills before the hub confirms it, then the hub’s own figures."] },
  {
    id: "2026-10-25",
    date: "2026-10-25",
    mac: ["Idle time: come back to a question about the minutes you were away, and keep or remove them."],
    phone: ["Idle time questions reach the phone when the Mac is asleep."],
  },
  { id: "2026-10-24", date: "2026-10-24", mac: ["Task requests: ask a teammate to take a card, and answer requests from the Focus screen."] },
  {
    id: "2026-10-23b",
    date: "2026-10-23",
    mac: ["The team screen shows the week of everyone in your space and their live timers."],
    phone: ["See your teammates’ live timers."],
  },
  { id: "2026-10-23a", date: "2026-10-23", mac: ["Space settings: colours, who may manage requests, and whether timers are visible."] },
  { id: "2026-10-22", date: "2026-10-22", mac: ["The mini timer opens under the menu-bar icon and controls the running session."] },
  {
    id: "2026-10-21",
    date: "2026-10-21",
    mac: ["The quick entry panel finds or adds a task and starts it in one line."],
    phone: ["Quick entry on the phone reads the same task syntax."],
  },
  { id: "2026-10-20", date: "2026-10-20", mac: ["Type a task with a date, a board and a time allowance in one line: the task-entry syntax reads them all."] },
  { id: "2026-10-19", date: "2026-10-19", mac: ["Statuses can be renamed, reordered and coloured in the statuses editor."] },
  { id: "2026-10-18", date: "2026-10-18", mac: ["Cards pointed at with the mouse answer O and B: open the task where it lives or show it on its board."] },
  {
    id: "2026-10-17",
    date: "2026-10-17",
    mac: ["Board pages show Kanban and list views, with sorting that queues and sprints follow too."],
    phone: ["Boards open in list view on the phone."],
  },
  { id: "2026-10-16", date: "2026-10-16", mac: ["Connections: add ClickUp, GitHub, Trello and Missive boards, with clear messages when a service refuses."] },
  { id: "2026-10-15", date: "2026-10-15", mac: ["Notification settings: choose which notices reach you and set quiet hours."] },
  {
    id: "2026-10-14",
    date: "2026-10-14",
    mac: ["Live updates: changes from your teammates arrive at once, and the status dot says when they are not arriving."],
    phone: ["Live updates on the phone."],
  },
  { id: "2026-10-13", date: "2026-10-13", mac: ["The Focus screen’s ring shows interruptions as notches, with their reasons on hover."] },
  { id: "2026-10-12", date: "2026-10-12", mac: ["Ride the wave: keep a block going past the bell and earn a longer break."] },
  {
    id: "2026-10-11",
    date: "2026-10-11",
    mac: ["The menu-bar item shows the running timer’s time and pauses or stops it from its menu."],
    phone: ["The phone shows the Mac’s running timer."],
  },
  { id: "2026-10-09", date: "2026-10-09", mac: ["Sign in with your hub, verify your e-mail with a code, and see your devices in Settings → Account."] },
  { id: "2026-10-08", date: "2026-10-08", mac: ["The first Vantle: pomodoro, allotted and open timers on your boards’ tasks, and a ledger of billable time."] },
];
