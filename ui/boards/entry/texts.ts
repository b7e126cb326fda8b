// The entry box's exact texts.
import type { TokenKind } from "./model/parse.ts";

export const entryTexts = {
  needsTitle: "Give the task a title.",
  defaultBoardTitle: "New tasks go to this board. Click to change, or type @ and a board name.",
  openBoard: "Open board",
  openBoardTitle: (board: string) => `Open ${board}`,
  assign: "Assign",
  add: "Add",
  assignTitle: "Who this task is for",
  looking: "Looking…",
  peopleFailed: "Couldn’t load the people on this board.",
  nobody: "There is nobody to assign on this board.",
  you: (name: string) => `${name} (you)`,
  unassign: (name: string) => `Unassign ${name}`,
  cannotStore: "This board can’t store that",
  remove: (label: string) => `Remove ${label}`,
  putBack: "Put these words back in the title",
  boards: "Boards",
  starts: (day: string) => `Starts ${day}`,
  due: (day: string) => `Due ${day}`,
  overdue: (day: string) => `Overdue: was due ${day}`,
} as const;

export const tokenTitles: Record<TokenKind, string> = {
  start: "Start",
  due: "Due",
  duration: "Allotted time",
  label: "Label",
  board: "Board",
  column: "Column",
  mode: "Timer type",
};
