// What the timer sync writes into the menu bar and the system notifications.
import { quoted } from "../texts.ts";

export const syncTexts = {
  pause: "Pause (interruption)",
  resume: "Resume",
  startBlock: (block: number) => `Start block ${block}`,
  blockDone: "◎ Block done",
  breakOverTitle: "☕ Break over",
  // Notices
  breakOver: "Break over",
  nextBlockOn: (task: string) => `Ready for the next block on ${quoted(task)}?`,
  backToIt: "Back to it?",
  blockComplete: "Block complete",
  rideOrTearOff: (task: string | null) => `${quoted(task)} — ride the wave or tear off the receipt.`,
  allotmentReached: "Allotment reached",
  allotmentUsed: (task: string | null, minutes: number) => `${quoted(task)} has used its ${minutes} minute allotment — time from here is overrun.`,
  blockNComplete: (block: number) => `Block ${block} complete`,
  timeForBreak: (minutes: number) => `Time for a ${minutes} minute break.`,
  takeBreakOrRide: (task: string | null) => `${quoted(task)}: take your break or ride the wave.`,
  ridingTheWave: (task: string | null) => `Riding the wave on ${quoted(task)}. Take your break when you’re ready.`,
  breaksOver: "Break’s over",
  blockWaiting: (block: number, task: string | null) => `Block ${block} on ${quoted(task)} is waiting for your tap.`,
  blockStarted: (block: number, task: string | null) => `Block ${block} on ${quoted(task)} has started.`,
} as const;
