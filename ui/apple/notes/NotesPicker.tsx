// Picking a note from Apple Notes: a searchable list of notes, newest first; the picked note is read
// whole and handed to the caller once the dialog has closed. A failure to read it shows in the
// dialog; a failure of the caller's import, with the dialog gone, shows as a toast with its reason.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { StickyNote } from "lucide-react";
import { useEffect, useState } from "react";
import { appleNote, appleNotes } from "../bridge.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { Button, Dialog, Spinner, classNames, useSettled } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { noteTitle, noteWhen, notesErrorText } from "./model/errors.ts";
import { notesTexts } from "./texts.ts";
import { useAppleStatus } from "../hooks.ts";
import { storeFolders } from "../model/folders.ts";
import { storeTexts } from "../texts.ts";

export type AppleNote = { id: string; title: string; folder: string; modified_at: number | null };
export type AppleNoteBody = AppleNote & { html: string };

export const notesKey = (query: string) => ["apple", "notes", query] as const;

export function NotesPicker({
  open,
  onClose,
  onPick,
  title = notesTexts.importTitle,
  description,
}: {
  open: boolean;
  onClose: () => void;
  onPick: (note: AppleNoteBody) => void | Promise<void>;
  title?: string;
  description?: string;
}) {
  const [typed, setTyped] = useState("");
  const [query] = useSettled(typed.trim(), 250);
  const [reading, setReading] = useState<string | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const notesFolder = storeFolders(useAppleStatus().data?.access_file)?.notes ?? null;
  const list = useQuery({
    queryKey: notesKey(query),
    queryFn: async () => (await appleNotes(query === "" ? null : query)) as AppleNote[],
    enabled: open,
    staleTime: 30_000,
    retry: false,
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (!open) {
      setTyped("");
      setFailure(null);
      setReading(null);
    }
  }, [open]);

  const pick = async (note: AppleNote) => {
    if (reading) return;
    setReading(note.id);
    setFailure(null);
    let body: AppleNoteBody;
    try {
      body = (await appleNote(note.id)) as AppleNoteBody;
    } catch (error) {
      setReading(null);
      setFailure(error);
      if ((error as { code?: string }).code === "not_found") void list.refetch();
      return;
    }
    setReading(null);
    onClose();
    try {
      await onPick(body);
    } catch (error) {
      showToast("error", notesTexts.importFailed(noteTitle(body.title), errorText(error)));
    }
  };

  const notes = list.data ?? [];
  const listFailed = list.isError && !list.data;
  const maxHeight = Math.min(360, (typeof window === "undefined" ? 720 : window.innerHeight) - 260);
  const now = new Date();
  const shown = failure ? notesErrorText(failure) : null;

  return (
    <Dialog open={open} onClose={onClose} title={title} description={description} width={460}>
      {listFailed ? (
        <div className="flex flex-col gap-3" role="alert">
          <div>
            <p className="font-medium text-fg">{notesErrorText(list.error).title}</p>
            <p className="mt-1 text-[13px] text-fg-2">{notesErrorText(list.error).body}</p>
          </div>
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="ghost" onClick={onClose}>
              {notesTexts.close}
            </Button>
            <Button size="sm" variant="primary" loading={list.isFetching} onClick={() => void list.refetch()}>
              {notesTexts.tryAgain}
            </Button>
          </div>
        </div>
      ) : (
        <div className="flex flex-col gap-2">
          <input
            autoFocus
            type="search"
            spellCheck={false}
            aria-label={notesTexts.search}
            placeholder={notesTexts.search}
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
            className="h-9 rounded-md border border-line bg-raised px-2.5 text-[13px] text-fg outline-none focus:border-focus"
          />
          {shown ? (
            <div role="alert" className="rounded-md bg-danger/10 px-3 py-2 text-[12.5px]">
              <p className="font-medium text-danger">{shown.title}</p>
              <p className="text-fg-2">{shown.body}</p>
            </div>
          ) : null}
          <ul role="listbox" aria-label={title} className="flex flex-col overflow-y-auto" style={{ maxHeight }}>
            {list.isPending ? (
              [0, 1, 2].map((i) => <li key={i} className="my-1 h-10 animate-pulse rounded bg-raised" />)
            ) : notes.length === 0 ? (
              <li className="px-2 py-6 text-center text-[13px] text-fg-3 [overflow-wrap:anywhere]">
                {query === "" ? notesTexts.none + storeTexts.notes(notesFolder) : notesTexts.noMatch}
              </li>
            ) : (
              notes.map((note) => {
                const when = noteWhen(note.modified_at, now);
                const where = [note.folder, when].filter(Boolean).join(" · ");
                return (
                  <li key={note.id} role="option" aria-selected={reading === note.id}>
                    <button
                      type="button"
                      disabled={reading !== null}
                      onClick={() => void pick(note)}
                      className={classNames(
                        "flex w-full items-center gap-2.5 rounded-md px-2 py-1.5 text-left hover:bg-raised disabled:cursor-default",
                        reading !== null && reading !== note.id ? "opacity-50" : "",
                      )}
                    >
                      {reading === note.id ? <Spinner size={14} /> : <StickyNote size={14} aria-hidden className="shrink-0 text-amber" />}
                      <span className="min-w-0 flex-1">
                        <span className="block truncate text-[13px] text-fg">{noteTitle(note.title)}</span>
                        {where ? <span className="block truncate text-[11.5px] text-fg-3">{where}</span> : null}
                      </span>
                    </button>
                  </li>
                );
              })
            )}
          </ul>
        </div>
      )}
    </Dialog>
  );
}
