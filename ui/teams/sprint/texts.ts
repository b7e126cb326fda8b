// The sprint's user-facing texts: toasts, confirmations, the bar, the window, the receipt and the
// quick box's rows.
import { quoted } from "../../sessions/model/index.ts";

export { quoted };

const s = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const sprintTexts = {
  // starting
  alreadyRunning: "A sprint is already running. End it first to start another.",
  takeTitle: "Take them for the sprint?",
  takeBodyOne: (queues: string) =>
    `One of these is in ${queues}: it will be yours until the sprint ends, and the team sees it glow gold. Any you don't finish go back, first in line.`,
  takeBodyMany: (n: number, queues: string) =>
    `${n} of these are in ${queues}: they will be yours until the sprint ends, and the team sees them glow gold. Any you don't finish go back, first in line.`,
  takeConfirm: "Start the sprint",
  started: (n: number, budget: number | null, first: string) =>
    `Sprint: ${n} ${s(n, "card", "cards")}${budget !== null ? ` in ${budget} min` : ""}, starting with ${quoted(first)}.`,

  // ending
  endTitle: "End the sprint?",
  endBody: (title: string) => `The timer is still on ${quoted(title)}.`,
  endAndStop: "End and stop the timer",
  endKeepTiming: "End, keep timing it",

  // slack
  onTime: "on time",
  ahead: (m: number) => `${m} min ahead`,
  behind: (m: number) => `${m} min behind`,
  left: (m: string) => `${m} left`,
  over: (m: string) => `${m} over`,
  ofBudget: (label: string, budget: string) => `${label} of the ${budget} you gave it`,
  onAllotted: (label: string) => `${label} on the allotted times`,

  // quick box
  endRow: "End the sprint here, and see its receipt",
  skipRow: "Skip this sprint card and go on to the next",
  backRow: (title: string) => `Back to your sprint: ${title}`,
  startRow: (n: number, minutes: number | null) =>
    `Sprint through the ${n} picked ${s(n, "card", "cards")}${minutes !== null ? ` in ${minutes} min` : ""}, in the order you picked them`,

  // bar
  openWindow: "See the sprint's cards",
  position: (i: number, n: number) => `Sprint · ${i} of ${n}`,
  paused: (title: string) => `Paused · ${title}`,
  allottedUsed: (allotted: string, used: string) => `${allotted} allotted · ${used} used`,
  backToIt: "Back to it",
  skip: "Skip",
  skipTitle: "Skip this card and go on to the next",
  queue: "Queue",
  queueTitle: (title: string) => `Next in your queue: ${title}. The sprint waits on this card; Back to your sprint returns to it.`,
  end: "End",
  endTitleShort: "End the sprint here",

  // window
  windowTitle: "Your sprint",
  windowDescription: "The cards you picked, in the order you'll do them. Point at one to move it up or go to it now; the one you leave waits where it is.",
  waitingForYou: " · waiting for you",
  onItNow: " · on it now",
  skippedNote: " · skipped",
  showOnBoard: "Show it on its board",
  backInLine: "Back in line: straight after the card you're on",
  doThisNext: "Do this next: straight after the card you're on",
  goToItNow: "Go to it now: the card you're on waits where it is",
  openBoard: "Open board",
  endSprint: "End the sprint",
  close: "Close",

  // receipt
  receiptDone: "Sprint done",
  receiptEnded: "Sprint ended",
  receiptDescription: (done: number, n: number, duration: string, budget: string | null) =>
    `${done} of ${n} cards done in ${duration}${budget !== null ? `, against the ${budget} you gave it` : ""}.`,
  startedNotFinished: " · started, not finished",
  notReached: " · not reached",
  whereItEnded: " · where it ended",
  noTime: "–",
  total: "Total",
  overBy: (d: string) => `${d} over`,
  underBy: (d: string) => `${d} under`,
  done: "Done",
} as const;
