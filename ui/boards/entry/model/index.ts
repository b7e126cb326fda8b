// The task-entry syntax, without React: one typed line read into a title and task fields.
export {
  dayText,
  lengthText,
  parseQuickAdd,
  parseQuickStart,
  type ParseOptions,
  type ParsedToken,
  type QuickAddResult,
  type QuickStartReading,
  type Token,
  type TokenKind,
} from "./parse.ts";
export { quickAddSuggestions, type BoardSuggestions, type SuggestionBoard } from "./suggest.ts";
export { taskDatesFromParse, type EntryFields, type FieldsBoard, type UnsupportedKind } from "./fields.ts";
export type { NamedRef } from "./words.ts";
