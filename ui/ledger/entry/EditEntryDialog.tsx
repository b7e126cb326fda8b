// The entry editor: the note, the times (unless the entry belongs to a pomodoro run) and the card,
// saved as only what changed, with Undo.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useTimeZone } from "../../core/cache/hooks.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Session, TaskHit } from "../../core/hub/records.ts";
import { Button, Dialog, Field, FieldError, TextInput, useSettled } from "../../core/kit/index.ts";
import { showToast } from "../../core/toast/store.ts";
import { formatDuration } from "../../sessions/model/index.ts";
import { ledgerDeps } from "../deps.ts";
import { entryChanges, entryForm, hasRhythm, maxNoteLength, readLocal, type CardPick, type EntryForm } from "../model/entry.ts";
import { useTaskSearch } from "../queries.ts";
import { entryTexts as E, ledgerTexts as L } from "../texts.ts";

export const SEARCH_WAIT_MS = 200;

const pickOf = (hit: TaskHit): CardPick => ({
  connection_id: hit.connection_id,
  board_id: hit.board_id,
  board_name: typeof hit.board_name === "string" ? hit.board_name : null,
  task_id: hit.id,
  task_title: hit.title,
});

export function EditEntryDialog({ session, close }: { session: Session; close: () => void }) {
  const qc = useQueryClient();
  const zone = useTimeZone();
  const [form, setForm] = useState<EntryForm>(() => entryForm(session, zone));
  const [search, setSearch] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [settled] = useSettled(search.trim(), SEARCH_WAIT_MS);
  const hits = useTaskSearch(settled);
  const rhythm = hasRhythm(session);
  const start = readLocal(form.started, zone);
  const end = readLocal(form.ended, zone);

  const save = async () => {
    const read = entryChanges(session, form, zone);
    if ("error" in read) {
      setError(read.error);
      return;
    }
    if (read.changes === null) {
      close();
      return;
    }
    const { changes, old } = read;
    setSaving(true);
    setError(null);
    const hub = ledgerDeps().hub();
    try {
      await hub.updateSession(session.id, changes);
    } catch (failure) {
      setError(errorText(failure));
      setSaving(false);
      return;
    }
    await qc.invalidateQueries({ queryKey: ["sessions"] });
    setSaving(false);
    showToast("success", E.updated, {
      label: L.undo,
      run: async () => {
        try {
          await hub.updateSession(session.id, old);
          showToast("success", E.putBack);
        } catch (failure) {
          showToast("error", E.cantUndo(errorText(failure)));
        }
        void qc.invalidateQueries({ queryKey: ["sessions"] });
      },
    });
    close();
  };

  return (
    <Dialog open onClose={close} title={E.title} description={E.description(session.board_name, session.task_title)} width={480}>
      <form
        className="flex flex-col gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <Field label={E.note}>
          <TextInput value={form.note} maxLength={maxNoteLength} onChange={(e) => setForm({ ...form, note: e.target.value })} />
        </Field>
        {rhythm ? (
          <p className="text-[12.5px] text-fg-2">{E.rhythm}</p>
        ) : (
          <div className="flex flex-col gap-2">
            <div className="grid grid-cols-2 gap-3">
              <Field label={E.started}>
                <TextInput type="datetime-local" value={form.started} onChange={(e) => setForm({ ...form, started: e.target.value })} />
              </Field>
              <Field label={E.ended}>
                <TextInput type="datetime-local" value={form.ended} onChange={(e) => setForm({ ...form, ended: e.target.value })} />
              </Field>
            </div>
            <p className="text-[12px] text-fg-3">
              {start !== null && end !== null && end > start ? E.duration(formatDuration((end - start) / 1000)) : ""}
              {E.pauses}
            </p>
          </div>
        )}
        <Field label={E.card}>
          {form.card ? (
            <div className="flex flex-col gap-1">
              <div className="flex items-center gap-2 rounded-[10px] bg-raised px-3 py-2 text-[13px] text-fg">
                <span className="flex-1 truncate">
                  {form.card.task_title} · {form.card.board_name}
                </span>
                <Button size="sm" variant="ghost" onClick={() => setForm({ ...form, card: null })}>
                  {E.keepOriginal}
                </Button>
              </div>
              <p className="text-[11.5px] text-fg-3">{E.moved}</p>
            </div>
          ) : (
            <div className="flex flex-col gap-1">
              <TextInput value={search} placeholder={E.search} onChange={(e) => setSearch(e.target.value)} />
              {settled.length > 1 && hits.data && (
                <ul role="listbox" aria-label={E.card} className="flex flex-col rounded-[10px] hairline border-line">
                  {hits.data.length === 0 ? (
                    <li className="px-3 py-2 text-[12.5px] text-fg-3">{E.noCards}</li>
                  ) : (
                    hits.data.map((hit) => (
                      <li key={`${hit.connection_id}:${hit.board_id}:${hit.id}`} role="option" aria-selected={false}>
                        <button
                          type="button"
                          className="flex w-full items-center gap-2 px-3 py-2 text-left text-[13px] text-fg hover:bg-raised"
                          onClick={() => {
                            setForm({ ...form, card: pickOf(hit) });
                            setSearch("");
                          }}
                        >
                          <span className="flex-1 truncate">{hit.title}</span>
                          <span className="text-[11.5px] text-fg-3">{String(hit.board_name ?? "")}</span>
                        </button>
                      </li>
                    ))
                  )}
                </ul>
              )}
              {settled.length > 1 && hits.isError && <FieldError>{errorText(hits.error)}</FieldError>}
            </div>
          )}
        </Field>
        {error && <FieldError>{error}</FieldError>}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={close}>
            {E.cancel}
          </Button>
          <Button variant="primary" type="submit" loading={saving}>
            {E.save}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}
