// The mini timer's and the quick panel's own words.
import { quoted } from "../texts.ts";

export const panelTexts = {
  open: "Open",
  allotted: "Allotted",
  block: (n: number) => `Block ${n}`,
  blockDone: (n: number) => `Block ${n} done`,
  minuteBreak: (m: number) => `${m} minute break`,
  // controls
  resume: "Resume",
  endSession: "End session",
  stop: "Stop",
  stopAndTearOff: "Stop & tear off",
  tearOff: "Tear off",
  switchTask: "Switch task",
  startBlock: (n: number) => `Start block ${n}`,
  keptWorking: "I kept working",
  takeBreak: "Take break",
  rideTheWave: "Ride the wave",
  ridePastBell: "Ride the wave past the bell",
  interruption: "Interruption",
  nextStep: "Next step",
  finishJob: "Finish job",
  // the standalone break
  stepAway: "Step away from the screen",
  breaksOver: "Break’s over",
  untilTime: (time: string) => `until ${time}`,
  readyWhenYouAre: "Ready when you are",
  nextBlockOn: (task: string | null) => `Next block on ${quoted(task)}`,
  skipBreak: "Skip break",
  pickAnother: "Pick another task",
  // nothing running
  vantle: "Vantle",
  nothingRunning: "Nothing running",
  zero: "00:00",
  whatNext: "What are you working on?",
  openVantle: "Open Vantle",
  // the quick panel
  signInFirst: "Sign in to Vantle first",
  quickBoxComing: "Type what you are working on",
} as const;
