// The two ways a note comes in: "From a note" in the New task panel makes a task of it, and "Import
// from Notes" in the tray adds it to the task's description. Both show only while the Apple bridge
// is available.
import { FileDown, StickyNote } from "lucide-react";
import { useState } from "react";
import { addTask, type BoardActions } from "../../boards/index.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { Button } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { useAppleStatus } from "../hooks.ts";
import { appendMarkdown, noteHtmlToMarkdown } from "./model/markdown.ts";
import { noteTitle } from "./model/errors.ts";
import { NotesPicker, type AppleNoteBody } from "./NotesPicker.tsx";
import { notesTexts } from "./texts.ts";

/** A task made of a note: its title and, when the body holds more, its description. */
export async function taskFromNote(board: Board, columnId: string, note: AppleNoteBody): Promise<void> {
  const title = noteTitle(note.title);
  const description = noteHtmlToMarkdown(note.html, { omitTitle: title });
  try {
    await addTask(board, title, columnId, description !== "" ? { description } : {});
    showToast("success", notesTexts.addedFromNotes(title));
  } catch (error) {
    showToast("error", errorText(error));
  }
}

export function FromNoteButton({ board, columnId, onDone }: { board: Board; columnId: string; onDone?: () => void }) {
  const available = useAppleStatus().data?.available === true;
  const [open, setOpen] = useState(false);
  if (!available) return null;
  return (
    <>
      <Button size="sm" variant="ghost" icon={<StickyNote size={13} />} title={notesTexts.fromNoteTitle} onClick={() => setOpen(true)}>
        {notesTexts.fromNote}
      </Button>
      <NotesPicker
        open={open}
        onClose={() => setOpen(false)}
        title={notesTexts.pickForTask}
        onPick={async (note) => {
          onDone?.();
          await taskFromNote(board, columnId, note);
        }}
      />
    </>
  );
}

export function ImportFromNotesButton({ task, actions }: { task: Task; actions: BoardActions }) {
  const available = useAppleStatus().data?.available === true;
  const [open, setOpen] = useState(false);
  if (!available) return null;
  const has = (task.description ?? "").trim() !== "";
  return (
    <>
      <button type="button" className="flex items-center gap-1 text-[12.5px] text-focus" onClick={() => setOpen(true)}>
        <FileDown size={12} aria-hidden />
        {notesTexts.importTitle}
      </button>
      <NotesPicker
        open={open}
        onClose={() => setOpen(false)}
        description={has ? notesTexts.importUnder : notesTexts.importBecomes}
        onPick={async (note) => {
          const added = noteHtmlToMarkdown(note.html, { omitTitle: task.title });
          if (added === "") {
            showToast("info", notesTexts.nothingToImport);
            return;
          }
          const ok = await actions.update(task, { description: appendMarkdown(task.description, added) });
          if (ok) showToast("success", notesTexts.imported(noteTitle(note.title)));
        }}
      />
    </>
  );
}
