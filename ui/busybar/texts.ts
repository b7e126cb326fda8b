// The BUSY Bar's own words: every text the bar shows, exactly as it shows them.
import { macOr } from "../core/platform.ts";
export const barTexts = {
  working: "Working",
  travel: "Travel",
  blockPrefix: "Block ",
  allottedPrefix: "Of ",
  focus: "Focus",
  interrupted: "Interrupted",
  blockDone: "Block done",
  overtimePrefix: "Past ",
  break: "Break",
  breakOver: "Break over",
  backAtPrefix: "Back at ",
} as const;

// Handing the bar back to its own screens.
export const handBackTexts = {
  offFor: (minutes: number) => `Off for ${minutes} min`,
  offUntilStop: "Off until the timer stops",
  off: "Off",
  showAgain: "Show the timer on the BUSY Bar again",
  untilStop: "Hand the BUSY Bar back until this timer stops",
  held: "Hand the BUSY Bar back until you turn it on again",
  forPrefix: "Hand the BUSY Bar back for ",
} as const;

// Picking an interruption's reason with the dial while paused.
export const reasonTexts = {
  none: "No reason",
} as const;

// What a bar press came to, as the host's log records it.
export const outcomeTexts = {
  handedBack: "ignored: the bar is handed back",
  handled: "handled",
  noTimer: macOr("ignored: no timer on this Mac", "ignored: no timer on this computer"),
} as const;

// What the bar shows while the dial browses tasks or offers to finish one.
export const dialTexts = {
  next: "Next",
  back: "Back",
  finishPrompt: "Done? Press to finish: ",
} as const;

// The bar's settings card.
export const cardTexts = {
  title: "BUSY Bar",
  description:
    "The timer on the desk light: the clock in the ring’s colour over the task, the board on the back. Vantle draws while a timer runs and clears when it stops. Over USB or Wi‑Fi its buttons work too: Start/Pause pauses and resumes, held it stops, pressing the dial moves on to the next in your queue (at the bell it rides the wave), turning it during a block browses tasks (forward through the queue, back through this run’s; press to go), and while paused turning it picks the interruption’s reason. A number by the clock says how many wait in the queue you are working.",
  enabled: "Show my timer on the BUSY Bar",
  address: "Address",
  addressHint: (usb: string, cloud: string) => [`${usb} over USB`, "the bar’s IP on Wi‑Fi", `${cloud} through the cloud.`].join("; "),
  token: "Password or token",
  tokenHint: (console: string) => `Empty over USB. The Wi‑Fi password the bar shows, or a cloud API token from ${console}.`,
  cloudConsole: "BUSY Cloud",
  back: "Board on the back",
  backSwitch: "Board on the back screen",
  test: "Test",
  clear: "Clear",
  holderUsing: " is using the bar, so this app leaves it alone. It takes it back when ",
  holderLetsGo: " lets go or quits.",
  useHere: "Use it here",
  ok: "OK",
  failed: "Failed",
  resultJoin: " · ",
  at: " at ",
} as const;

// The header's button and its menu.
export const panelTexts = {
  heading: "BUSY Bar",
  showing: "Showing your timer.",
  handedBackTail: ": the bar shows its own screen.",
  showAgain: "Show the timer again",
  handBack: "Hand it back",
  forMinutes: (minutes: number) => (minutes === 60 ? "For 1 hour" : `For ${minutes} min`),
  untilStops: "Until this timer stops",
  untilOn: "Until I turn it back on",
  back: "Board on the back",
  backSwitch: "Board on the back screen",
  settings: "Bar settings…",
  tooltipPrefix: "BUSY Bar: ",
  tooltipShowing: "BUSY Bar: showing your timer",
  minutesMark: "m",
  off: "Off",
} as const;
