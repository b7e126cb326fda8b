// Up next and the finished-task chooser: their texts.
import { quoted } from "../../sessions/model/index.ts";

export const upNextTexts = {
  title: (title: string) => `${quoted(title)} is done`,
  inBreak: "Its time is kept. You are on a break: what you pick starts now, and the break ends. Closing this holds the run until you pick.",
  rhythm: "Its time is kept. Carry on in the same block with the next card. Closing this holds the block: no time counts until you pick one.",
  plain: "Its time is kept. Start the next card, or stop the timer. Closing this stops the timer.",
  backToSprint: (n: number) => `Back to your sprint · ${n} left`,
  sprintNext: (title: string) => `next: ${title}`,
  nextInShared: (queue: string, n: number) => `Next in ${queue} · ${n} waiting`,
  nextInMine: (n: number) => `Next in your queue · ${n} left`,
  nextInColumn: "Next in this column",
  stop: "Stop the timer (time kept)",
  stopTip: "The timer stops here; the receipt waits on Focus",
  pick: "Pick another card",
  pickTipHold: "The block is held while you choose; it carries on with the card you pick",
  pickTipStop: "The timer stops here; pick the next card on Focus",
  heldNote: "Its time so far is kept, and you pick what comes next. Until you do, the block is held and no time counts.",
  stoppedNote: "Its time so far is kept, and you pick what comes next. Until you do, the timer is stopped.",
  upNext: (title: string) => `Up next: ${title}`,
} as const;
