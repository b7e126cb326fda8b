// The BUSY Bar's own words: every text the bar shows, exactly as it shows them.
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
  noTimer: "ignored: no timer on this Mac",
} as const;

// What the bar shows while the dial browses tasks or offers to finish one.
export const dialTexts = {
  next: "Next",
  back: "Back",
  finishPrompt: "Done? Press to finish: ",
} as const;
