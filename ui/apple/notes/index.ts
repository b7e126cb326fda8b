// Notes from Apple Notes turned into tasks and descriptions.
export { noteHtmlToMarkdown, appendMarkdown, safeHref } from "./model/markdown.ts";
export { notesErrorText, noteTitle, noteWhen } from "./model/errors.ts";
export { NotesPicker, notesKey, type AppleNote, type AppleNoteBody } from "./NotesPicker.tsx";
export { FromNoteButton, ImportFromNotesButton, taskFromNote } from "./uses.tsx";
