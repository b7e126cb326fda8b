// Starting work: the start options and the chooser that edits them, which timer a task starts
// with, the quick box and the start prompts.
export * from "./model/index.ts";
export { modeDescriptions, modeLabels, startTexts } from "./texts.ts";
export {
  offerQuickBoxFocus, quickCommandRows, quickCommandSlots, registerQuickCommands, setQuickBoxFocusLink,
  type QuickCommandContext, type QuickCommandRow, type QuickCommandSlot, type QuickCommandSource,
} from "./commands.ts";
