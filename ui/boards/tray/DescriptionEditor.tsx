// The task's description: Markdown shown safely (raw HTML skipped, links opened in the browser,
// checklist boxes ticked on their own source line), and edited as text.
import { lazy, Suspense, useEffect, useState } from "react";
import type { Board, Task } from "../../core/hub/records.ts";
import { Button } from "../../core/kit/index.ts";
import type { BoardActions } from "../actions.ts";
import { cardKey, refOf, tickChecklistLine } from "../model/index.ts";
import { boardPageLinks } from "../page/links.ts";
import { boardSlots } from "../slots.tsx";
import { trayTexts } from "./texts.ts";

/** Unsaved descriptions by card: kept when the tray closes, dropped when the user leaves the editor. */
export const descriptionDrafts = new Map<string, string>();

const editableProviders = new Set(["native", "github", "clickup", "missive"]);

// The Markdown reader is a module of its own, loaded the first time a description shows; until it
// has arrived the text shows as it is written.
const DescriptionMarkdown = lazy(() => import("./DescriptionMarkdown.tsx"));

export function DescriptionEditor({ board, task, actions }: { board: Board; task: Task; actions: BoardActions }) {
  const key = cardKey(refOf(task));
  const saved = task.description ?? "";
  const editable = editableProviders.has(board.provider);
  const [editing, setEditing] = useState(() => descriptionDrafts.has(key));
  const [text, setText] = useState(() => descriptionDrafts.get(key) ?? saved);
  const [ticking, setTicking] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!editing) return;
    if (text !== saved) descriptionDrafts.set(key, text);
    else descriptionDrafts.delete(key);
    const draft = text;
    boardPageLinks().setDraftField?.(
      task,
      "description",
      draft !== saved ? { field: "description", save: () => actions.update(task, { description: draft.trim() }) } : null,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, editing, saved, key]);

  const leave = () => {
    descriptionDrafts.delete(key);
    boardPageLinks().setDraftField?.(task, "description", null);
    setEditing(false);
  };
  const save = async () => {
    setSaving(true);
    const ok = await actions.update(task, { description: text.trim() });
    setSaving(false);
    if (ok) leave();
  };
  const onTick =
    editable && !ticking
      ? async (line: number, checked: boolean) => {
          const next = tickChecklistLine(saved, line, checked);
          if (next === null) return;
          setTicking(true);
          await actions.update(task, { description: next });
          setTicking(false);
        }
      : null;

  return (
    <section aria-label={trayTexts.description} className="flex flex-col gap-1.5">
      <div className="flex items-center gap-2">
        <h3 className="flex-1 text-[12px] font-medium uppercase tracking-wide text-fg-3">{trayTexts.description}</h3>
        {editable && !editing ? <boardSlots.Slot name="descriptionActions" board={board} task={task} actions={actions} /> : null}
        {editable && !editing ? (
          <button
            type="button"
            className="text-[12.5px] text-focus"
            onClick={() => {
              setText(saved);
              setEditing(true);
            }}
          >
            {trayTexts.edit}
          </button>
        ) : null}
      </div>
      {editing ? (
        <>
          <textarea
            autoFocus
            rows={8}
            aria-label={trayTexts.description}
            placeholder={trayTexts.markdown}
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
                e.preventDefault();
                void save();
              } else if (e.key === "Escape") {
                e.stopPropagation();
                leave();
              }
            }}
            className="w-full rounded-md border border-line-strong bg-raised p-2 font-mono text-[12.5px] text-fg outline-none focus:border-focus"
          />
          <div className="flex justify-end gap-2">
            <Button size="sm" variant="ghost" onClick={leave}>
              {trayTexts.cancel}
            </Button>
            <Button size="sm" variant="primary" loading={saving} onClick={() => void save()}>
              {trayTexts.save}
            </Button>
          </div>
        </>
      ) : saved.trim() === "" ? (
        editable ? (
          <button type="button" className="self-start text-[13px] text-fg-3 hover:text-fg" onClick={() => setEditing(true)}>
            {trayTexts.addDescription}
          </button>
        ) : (
          <p className="text-[13px] text-fg-3">{trayTexts.noDescription}</p>
        )
      ) : (
        <div className="vt-markdown break-words text-[13.5px] leading-relaxed text-fg-2" data-description="">
          <Suspense fallback={<p className="whitespace-pre-wrap">{saved}</p>}>
            <DescriptionMarkdown text={saved} onTick={onTick} />
          </Suspense>
        </div>
      )}
    </section>
  );
}
