// Task requests' user-facing texts: notices, toasts, the dialog, the queue builder, the banners and
// the Requests section.
import { quoted } from "../../sessions/model/index.ts";

export { quoted };

const s = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const kindTexts = { next: "When you’re next free", now: "As soon as you can" } as const;

export const requestTexts = {
  // notices
  linedUpTitle: (sender: string, n: number) => `${sender} has lined up ${n} tasks for you`,
  linedUpBody: (title: string, board: string, kind: string, note: string | null) =>
    `Starting with ${quoted(title)} on ${board} · ${kind}${note ? ` · ${note}` : ""}`,
  askTitle: (sender: string) => `${sender} asks you to pick up a task`,
  askBody: (title: string, board: string, kind: string, note: string | null) => `${quoted(title)} on ${board} · ${kind}${note ? ` · ${note}` : ""}`,

  // sending
  asked: (name: string, title: string) => `Asked ${name} to pick up ${quoted(title)}.`,
  appendedOne: (title: string, name: string) => `Added ${quoted(title)} to ${name}’s queue.`,
  addedTasks: (k: number, name: string) => `Added ${k} ${s(k, "task", "tasks")} to ${name}’s queue.`,
  alreadyHasOne: (name: string) => `${name} already has that task in their queue.`,
  alreadyHasMany: (name: string) => `${name} already has those tasks in their queue.`,
  sentQueue: (name: string, n: number) => `Sent ${name} a queue of ${n} tasks.`,
  existing: (name: string, title: string, board: string, status: string) =>
    `You already have a request open with ${name}: ${quoted(title)} on ${board} · ${status}. One at a time, so they aren’t nagged.`,
  keepIt: "Keep it",
  withdrawAndSend: "Withdraw it and send this one",
  addToTheirQueue: "Add this to their queue",

  // draft hints
  alreadyDone: "That task is already done.",
  stillCreating: "That task is still being created. Try again in a moment.",
  alreadyInDraft: "That task is already in the queue.",
  draftFull: "A queue holds up to 20 tasks.",

  // answers
  filed: (title: string, seconds: number) => (seconds < 60 ? `Filed: ${title} · under a minute` : `Filed: ${title} · ${Math.round(seconds / 60)} min`),
  queueDone: (first: string) => `That’s the queue from ${first} done.`,
  withdrawn: (name: string) => `Request to ${name} withdrawn.`,
  deferLabel: { allotted: "When this allotment ends", open: "After this run", pomodoro: "After this block" } as const,

  // status
  status: {
    open: "waiting for an answer",
    deferred: "after their current block",
    deferredAbout: (time: string) => `after their current block, about ${time}`,
    accepted: "accepted",
    activeOn: (done: number, total: number, n: number) => `${done} of ${total} done, on #${n} now`,
    activeBetween: (done: number, total: number) => `${done} of ${total} done, between tasks`,
    blockEnds: (time: string) => ` · their block ends about ${time}`,
    done: "done",
    doneSkipped: (k: number) => `done · ${k} skipped`,
    declined: "declined",
    withdrawn: "withdrawn",
    expired: "expired",
  },

  // dialog
  dialogTitle: "Ask someone to pick this up",
  dialogDescription: "They can accept, put it off until their block ends, or decline. Nothing changes on their timer until they answer.",
  noOneElse: "There’s no one else in this team yet.",
  noSharedBoard: "Requests are for tasks on boards shared with the team. Share one of your boards with the team from Settings first.",
  who: "Who",
  task: "Task",
  when: "When",
  note: "Note (optional)",
  notePlaceholder: "Anything they should know",
  searchBoard: (board: string) => `Search ${board}`,
  chooseBoardFirst: "Choose a board first",
  noMatching: "No matching tasks.",
  noOpenTasks: "No open tasks on this board.",
  chooseWho: "Choose who to ask.",
  chooseTask: "Choose the task to pick up.",
  cancel: "Cancel",
  send: "Send request",

  // builder
  queueFor: "Queue for…",
  dropToChoose: "Drop to choose",
  whoFor: "Who the queue is for",
  pickOther: "A queue is for a teammate. Pick someone else.",
  lineUpTasks: "Line up tasks: drop cards here",
  dropHint: "Drop cards here, or use “Add to queue” on a card. They stay on the board.",
  dropToAdd: "Drop to add to the queue",
  moveUp: "Move up",
  moveDown: "Move down",
  remove: "Remove",
  clear: "Clear",
  close: "Close",
  sendOne: "Send",
  sendMany: (n: number) => `Send ${n} tasks`,
  chooseWhoFor: "Choose who the queue is for.",
  addOne: "Add at least one task.",
  fullQueue: "That’s a full queue (20 tasks).",

  // banners
  queueFrom: (first: string, n: number, total: number) => `Queue from ${first}: ${n} of ${total}`,
  inHand: (title: string) => `In hand: ${title}`,
  nextInYourQueue: (title: string) => `Next in your queue: ${title}`,
  finishYourQueue: "Finish your queue",
  marksDoneStarts: (current: string, next: string) => `Marks ${quoted(current)} done and starts ${quoted(next)}`,
  marksDoneLast: (current: string) => `Marks ${quoted(current)} done. That is the last one.`,
  skipThisOne: "Skip this one",
  skipping: "Skipping…",
  moveOnWithout: (current: string) => `Move on without marking ${quoted(current)} done`,
  leaveOut: (next: string) => `Leave ${quoted(next)} out`,
  waitingOn: (current: string) => ` · waiting on ${quoted(current)}`,
  doneStartNext: "Done, start next",
  doneFinishQueue: "Done, finish queue",
  movingOn: "Moving on…",
  marksThisStarts: (next: string) => `Marks this task done and starts ${quoted(next)}`,
  marksThisLast: "Marks this task done. That is the last one.",
  asksYou: (name: string, title: string, board: string) => `${name} asks you to pick up ${title} on ${board}`,
  linedUpForYou: (name: string, n: number) => `${name} has lined up ${n} ${s(n, "task", "tasks")} for you`,
  nextUpOne: (title: string, board: string) => `Next up: ${title} on ${board}`,
  nextUpMany: (n: number, name: string) => `Next up: ${n} ${s(n, "task", "tasks")} from ${name}`,
  saidAfterBlock: "You said you’d pick this up after your block",
  more: (k: number) => `+${k} more`,
  showFewer: "Show fewer",
  skip: "Skip",
  reason: "Reason (optional)",
  skipTask: "Skip this task",
  keep: "Keep",
  startBlockOn: (n: number, title: string, k: number, first: string) => `Start block ${n} on ${quoted(title)} — first of ${k} from ${first}`,
  startOn: (title: string, first: string) => `Start on ${quoted(title)} — asked by ${first}`,
  accept: "Accept",
  decline: "Decline",
  back: "Back",

  // section
  requests: "Requests",
  openCount: (n: number) => `${n} open`,
  nothingAsked: "Nothing asked yet. Ask a teammate to pick up a task from their card above, or line up several from a shared board.",
  nTasks: (name: string, n: number) => `${name} · ${n} tasks`,
  oneTask: (name: string, title: string, board: string) => `${name} · ${title} on ${board}`,
  askedAt: (time: string) => ` · asked ${time}`,
  withdraw: "Withdraw",
  itemState: { pending: "Waiting", current: "Now", done: "Done", skipped: "Skipped" } as Record<string, string>,
  removeFromQueue: "Remove from the queue",

  // marks
  markYouCurrent: "In your queue: the task in hand",
  markYou: "In your queue",
  markTheyCurrent: (name: string) => `${name} is on this from the queue you sent`,
  markThey: (name: string) => `Queued for ${name}`,
  you: "You",
} as const;
