// The texts of the update flow, What's new and the first-run question.
export const updateTexts = {
  about: "About",
  product: "Vantle",
  outsideShell: "Updates are installed by the packaged app.",
  checking: "Checking for updates…",
  current: "You’re up to date",
  downloading: (version: string) => `Downloading ${version}…`,
  ready: "Ready — restart to finish",
  error: (error: string) => `Couldn’t check for updates. ${error}`,
  idle: "Vantle checks for updates by itself and installs them in the background.",
  noFeed: "This build of Vantle has no update feed, so it does not update itself: install a newer build to update it.",
  restart: "Restart",
  check: "Check for updates",
  bannerReady: (version: string) => `Vantle ${version} is ready`,
  timerKeepsRunning: "Your timer keeps running",
  somethingWrong: "Something went wrong.",
  progress: (version: string) => `Download of ${version}`,
  restartFailed: "Vantle couldn’t restart by itself. Quit Vantle and open it again to finish the update.",
} as const;

export const whatsNewTexts = {
  title: "What’s new",
  description: "Since you last opened Vantle.",
  gotIt: "Got it",
} as const;

export const firstRunTexts = {
  title: "How do you work?",
  description: "One question, changeable any time in Settings → Focus blocks.",
  trackTitle: "Just track my time",
  trackBody: "Type what you are working on and the clock runs until you stop. Mention a time for an allowance. Breaks when you ask.",
  blocksTitle: "Try focus blocks",
  blocksBody: "Pomodoro: a block with a bell, then a break. Good for desk work and for keeping a long day in rhythm.",
  continue: "Continue",
} as const;
