// The queue's user-facing texts: toasts, confirmations, the queue window and the quick box.
import { quoted } from "../../sessions/model/index.ts";

export { quoted };

const s = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const queueTexts = {
  full: "Your queue is full (500 of 500). Take some off to make room.",
  openQueue: "Open queue",
  alreadyDoneOne: (title: string) => `${quoted(title)} is already done: taken out of your queue.`,
  alreadyDoneMany: (n: number) => `${n} cards in your queue were already done: taken out.`,

  // moving on
  moveOnTitle: (next: string) => `Move on to ${quoted(next)}?`,
  sprintKeptBlock: (current: string) =>
    `Your time on ${quoted(current)} is kept, and this block carries on with the next one. Your sprint waits on ${quoted(current)}.`,
  sprintFiled: (current: string) =>
    `Your time on ${quoted(current)} is filed, and a new timer starts on the next one. Your sprint waits on ${quoted(current)}.`,
  startIt: "Start it",
  breakDoneBody: (current: string, block: number, next: string) =>
    `${quoted(current)} is done and its time is kept. Your break ends now and block ${block} starts on ${quoted(next)}.`,
  startItNow: "Start it now",
  breakAskTitle: "Next in your queue",
  breakAskBody: (next: string) => `You are on a break. ${quoted(next)} can start with your next block, or now, which ends the break.`,
  afterMyBreak: "After my break",
  startNow: "Start now",
  upNextToast: (next: string) => `Up next after your break: ${quoted(next)}.`,
  moveOnKeptBlock: (current: string) =>
    `Your time on ${quoted(current)} is kept, and this block carries on with the next one. It is not marked done. Should ${quoted(current)} come round again?`,
  moveOnFiled: (current: string) =>
    `Your time on ${quoted(current)} is filed, and a new timer starts on the next one. It is not marked done. Should ${quoted(current)} come round again?`,
  backOfQueue: "Yes, back of the queue",
  takeOut: "No, take it out of the queue",

  // stopped
  stillFirst: (title: string) => `${quoted(title)} is still first in your queue.`,
  takeItOut: "Take it out",

  // adding and removing
  nothingUnder: (title: string) => `Nothing under ${quoted(title)} is left to queue.`,
  addedSubtasks: (k: number, n: number) =>
    k === 1 ? `Added its subtask to your queue: ${n} waiting.` : `Added its ${k} subtasks to your queue: ${n} waiting.`,
  alreadyQueued: "That task is already in your queue.",
  added: (n: number) => `Added to your queue: ${n} waiting.`,
  offQueue: (title: string) => `${quoted(title)} is off your queue.`,
  undo: "Undo",

  // columns
  nothingInColumn: "There is nothing in that column to queue.",
  nothingWaiting: "Nothing there is waiting on a reply.",
  nothingWaitingReply: "Nothing there is waiting on a reply.",
  startedAlone: "Started. Nothing else is queued.",
  queueStarted: (n: number) => `Queue started: ${n} more after this one.`,
  queueThisTitle: (n: number) => (n === 1 ? "Queue this card?" : `Queue these ${n} cards?`),
  queueThisBody: (n: number) =>
    n === 1 ? "Line it up in your queue, or line up and start on it now?" : "Line them up in your queue, or line up and start on the first now?",
  lineUp: "Line up",
  lineUpAndStart: "Line up and start",
  addTitle: "Add to your queue?",
  addBody: (k: number, n: number) =>
    `You have ${k} ${s(k, "task", "tasks")} queued. ${
      n === 1 ? "Add this one to the end, or replace the queue and start on it now?" : `Add these ${n} to the end, or replace the queue and start on them now?`
    }`,
  addToEnd: "Add to the end",
  replaceAndStart: "Replace and start",
  alreadyAllQueued: "Those are already in your queue.",
  addedMore: (m: number, total: number) => `Added ${m} to your queue: ${total} waiting.`,

  // quick box
  nextWhileRunning: (title: string, n: number) => `Next in your queue: ${title} (${n} left)`,
  carryOn: (title: string, n: number) => `Carry on with your queue: ${title} (${n} left)`,
  openYourQueue: (n: number) => `Open your queue (${n} waiting)`,
  clearYourQueue: (n: number) => `Clear your queue (${n} ${s(n, "task", "tasks")})`,
  openWatching: "Open your queue (nothing waiting; it is watching for arrivals)",
  clearedFollowing: "Queue cleared; still following.",
  cleared: "Queue cleared.",
  stretch: (m: number, title: string, n: number) => `Work through your queue for ${m} min, starting with ${title} (${n} in it)`,
  stretchTitle: (m: number) => `Work your queue for ${m} min?`,
  stretchBody: (current: string, m: number, first: string) =>
    `${quoted(current)} is stopped and filed in the Ledger, and a block of ${m} minutes starts on ${quoted(first)}. Next in queue then moves on inside that block. ${quoted(current)} goes to the back of the queue.`,
  stopAndStart: "Stop and start",

  // unsaved edits
  saveFirstTitle: "Save your changes first?",
  saveFirstBody: (title: string, what: string) => `${quoted(title)} has unsaved ${what}. Not saved, they wait in the tray for when you open it again.`,
  saveAnd: (verb: string) => `Save and ${verb}`,
  withoutSaving: (verb: string) => `${verb.charAt(0).toUpperCase()}${verb.slice(1)} without saving`,

  // the window
  windowTitle: "Your queue",
  windowDescription: "The tasks you lined up, in order. Finishing one offers the next; nothing starts by itself.",
  runDone: (done: number, n: number) => `${done} of ${n} done`,
  endRun: "End run",
  endRunSkipped: "Ends this run; what you skipped goes back to the end of the queue",
  endRunPlain: "Ends this run",
  skipped: "Skipped",
  putBack: "Put back",
  notFollowing:
    "Not following a column: these were lined up by hand. Queue a whole column (or a list), or press the eye on a column's header, to keep adding what arrives there.",
  fullNote: "Your queue is full (500 of 500). ",
  fullTakeSome: "Take some off to make room.",
  empty: "Nothing waiting. New ones will appear here as they arrive.",
  newMark: "New",
  doThisNext: "Do this next",
  goToItNow: "Go to it now",
  skipForNow: "Skip it for now",
  takeOff: (title: string) => `Take ${quoted(title)} off the queue`,
  clearQueue: "Clear queue",
  clearTitle: "Clear your queue?",
  clearBody: (n: number) => `This takes all ${n} ${s(n, "task", "tasks")} off the queue. The tasks themselves are not changed.`,
  clearBodyFollowing: (n: number) =>
    `This takes all ${n} ${s(n, "task", "tasks")} off the queue. The tasks themselves are not changed, and the columns followed are still followed: whatever arrives joins the queue. Use Stop following on each to stop that.`,
  startNext: "Start next",
  walkName: "Your queue",
  markName: "Your queue",
  newInYours: (n: number) => `${n} new in your queue`,
  newIn: (n: number, queue: string) => `${n} new in ${queue}`,
  clickToOpen: (queue: string) => `Click to open ${queue}.`,
} as const;
