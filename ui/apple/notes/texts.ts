// The exact words of the Notes import.
import { macOr } from "../../core/platform.ts";

export const notesTexts = {
  importTitle: "Import from Notes",
  search: "Search note titles",
  untitled: "Untitled note",
  noMatch: "No notes with that in the title.",
  none: "No notes yet.",
  tryAgain: "Try again",
  close: "Close",
  fromNote: "From a note",
  fromNoteTitle: "Make a task from a note in Apple Notes",
  pickForTask: "Make a task from a note",
  addedFromNotes: (title: string) => `Added “${title}” from Notes.`,
  importUnder: "The note is added under the description that is already there.",
  importBecomes: "The note becomes this task’s description.",
  nothingToImport: "That note has nothing in it to import.",
  imported: (title: string) => `Imported “${title}”.`,
  importFailed: (title: string, reason: string) => `Couldn’t import “${title}”: ${reason}`,
  errors: {
    permission: {
      title: "Vantle isn’t allowed to read Notes yet",
      body: "Switch it on in System Settings → Privacy & Security → Automation → Vantle → Notes, then try again.",
    },
    unavailable: { title: "Notes can’t be read here", body: macOr("This needs the Vantle app on a Mac.", "This needs the Vantle desktop app.") },
    not_found: { title: "That note is gone", body: "It may have been deleted or moved. The list has been read again." },
    otherTitle: "Couldn’t read Notes",
    fallback: macOr("Something went wrong talking to this Mac.", "Something went wrong talking to this computer."),
  },
};
