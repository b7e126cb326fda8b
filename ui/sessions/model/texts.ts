// The session model's user-facing texts, in one place. Code and tests read them from here.

/** Why a new session event was refused. */
export const sessionEventMessages = {
  outOfOrder: "Events must be in chronological order.",
  alreadyStarted: "This session has already started.",
  pauseNotRunning: "Only a running timer can be paused.",
  notPaused: "The timer is not paused.",
  nothingToLabel: "There is no interruption to label.",
  overtimeNotPomodoro: "Flow overtime only applies to pomodoro blocks.",
  overtimeTooEarly: "Flow overtime is only available once the block is complete.",
  breakWithoutRhythm: "Breaks only apply to pomodoro runs.",
  breakTooEarly: "A break starts once the block is complete.",
  focusNotFromBreak: "The next block starts from a break.",
  keptWorkingNoBreak: "Only a break can be turned back into work.",
  backLateNotAuto: "Only a block that began by itself after a break can start again from when you got back.",
  backLateNoTime: "Say when you got back.",
  backLateBeforeBlock: "That is before this block began.",
  backLateInFuture: "That time hasn’t happened yet.",
  backLateBeforeInterruption: "Pick a time after your last interruption.",
  idleNotActive: "Idle time can only be reported on an active session.",
  idleNoSeconds: "An idle report needs its length in seconds.",
  parkWithoutRhythm: "Only a pomodoro run can switch task.",
  parkNotActive: "Only an active session can be set aside.",
  unparkNotParked: "This session has not been set aside.",
  stopNotActive: "Only an active session can be stopped.",
  unknownType: "Unknown event type.",
} as const;

/** Reasons for a change to a job or task, by stored value. */
export const changeReasons: Readonly<Record<string, string>> = {
  scope: "Scope changed",
  interrupted: "Interrupted",
  method: "New method",
  client: "Client",
  one_off: "One-off",
};

export const usualTimeTexts = {
  longer: (duration: string) => `Took ${duration} longer than usual.`,
  shorter: (duration: string) => `Under the usual by ${duration}.`,
} as const;

/** The question a new team answers about focus blocks. */
export const teamBlocksChoice = {
  title: "How does your team track time?",
  paragraphs: [
    "Most teams just track the hours they work, so focus blocks are off. Breaks are still covered: set a daily allowance and Vantle reminds people to take it.",
    "Or try focus blocks: work in short timed blocks, take a proper break, repeat. It sounds unusual, but it’s one of the best ways to stay focused, and Vantle makes it easy.",
    "You can change this any time in Settings.",
  ],
  off: "Off",
  on: "Try focus blocks",
} as const;
