// Typing a task: the entry syntax and the entry box that every task-making box uses.
export * from "./model/index.ts";
export { readEntry, type EntryContext, type EntryReading } from "./model/entry.ts";
export { TaskEntry, type SubmitHow, type TaskEntryHandle, type TaskEntryProps, type TaskEntryValue } from "./TaskEntry.tsx";
export { TaskDates, dateMarkText, type TaskDatesProps } from "./TaskDates.tsx";
export { entryTexts } from "./texts.ts";
