// Starting work: the start options and the chooser that edits them, which timer a task starts
// with, the quick box's rules and commands, and the start prompts.
export * from "./model/index.ts";
export { modeDescriptions, modeLabels, startTexts } from "./texts.ts";
export {
  offerQuickBoxFocus,
  quickCommandRows,
  quickCommandSlots,
  registerQuickCommands,
  setQuickBoxFocusLink,
  type QuickCommandContext,
  type QuickCommandRow,
  type QuickCommandSlot,
  type QuickCommandSource,
} from "./commands.ts";
export {
  cardKeyOfRef,
  cardStartInput,
  currentStartOptions,
  hasStartMode,
  pickedFor,
  setStartChoice,
  useCardChoice,
  useStartLengths,
  useStartOptions,
  withStartOptions,
  type StartAsk,
  type StartOptionsView,
} from "./options.ts";
export { LengthField, ModeChooser, ModePicker, type ModeChooserProps } from "./ModeChooser.tsx";
export { TimerPicker, pickerAbove, pickerStartText, PICKER_WIDTH, type TimerPickerProps } from "./TimerPicker.tsx";
export { cardTimerOf, isDoneOnBoard, startCard, startTravelTo, stopOrStart, taskTimerPrefs } from "./startCard.ts";
export { StartPrompts } from "./StartPrompts.tsx";
export { answerStartPrompt, checkStartPrompts, setStartPromptsEnabled, snoozeStartPrompt, usePromptsStore, useStartPrompts } from "./prompts.ts";
