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
