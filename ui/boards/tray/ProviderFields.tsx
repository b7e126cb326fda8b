// A provider's own fields of a task: read-only ones shown, editable ones edited in place.
import { useState } from "react";
import type { Board, Task } from "../../core/hub/records.ts";
import { showToast } from "../../core/toast/store.ts";
import type { BoardActions } from "../actions.ts";
import { providerNames, type Provider } from "../model/index.ts";
import { trayTexts } from "./texts.ts";

type Editable = NonNullable<Task["editable_fields"]>[number];

const priorityColour: Record<string, string> = { urgent: "text-danger", high: "text-amber", low: "text-fg-3" };

function shown(value: unknown): string {
  if (value === true) return "✓";
  if (value === false) return "–";
  return value === null || value === undefined ? "" : String(value);
}

function FieldEditor({ task, field, actions }: { task: Task; field: Editable; actions: BoardActions }) {
  const [editing, setEditing] = useState(false);
  const current = shown(field.value);
  const [text, setText] = useState(current);
  const save = async () => {
    const raw = text.trim();
    if (raw === current) return setEditing(false);
    let value: unknown = raw === "" ? null : raw;
    if (field.type === "number" && raw !== "") {
      const n = Number(raw);
      if (!Number.isFinite(n)) {
        showToast("error", trayTexts.takesNumber(field.name));
        return;
      }
      value = n;
    }
    if (await actions.setField(task, field, value)) setEditing(false);
  };
  if (!editing) {
    return (
      <button
        type="button"
        className="text-left text-[13px] text-fg hover:underline"
        onClick={() => {
          setText(current);
          setEditing(true);
        }}
      >
        {current === "" ? <span className="text-fg-3">{trayTexts.addField(field.name)}</span> : current}
      </button>
    );
  }
  const Tag = field.type === "text" ? "textarea" : "input";
  return (
    <Tag
      autoFocus
      aria-label={field.name}
      rows={field.type === "text" ? 5 : undefined}
      value={text}
      onChange={(e: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => setText(e.target.value)}
      onKeyDown={(e: React.KeyboardEvent) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          setEditing(false);
        } else if (e.key === "Enter" && (field.type !== "text" || e.metaKey || e.ctrlKey)) {
          e.preventDefault();
          void save();
        }
      }}
      className="w-full rounded-md border border-line-strong bg-raised px-2 py-1 text-[13px] text-fg outline-none focus:border-focus"
    />
  );
}

export function ProviderFields({ board, task, actions, loading }: { board: Board; task: Task; actions: BoardActions; loading: boolean }) {
  const editable = task.editable_fields ?? [];
  const editableNames = new Set(editable.map((f) => f.name));
  const readOnly = Object.entries(task.fields ?? {}).filter(([name]) => !editableNames.has(name));
  if (board.provider === "native" || (!loading && editable.length === 0 && readOnly.length === 0)) return null;
  const name = providerNames[board.provider as Provider] ?? null;
  const ordered = [...editable].sort((a, b) => Number(shown(b.value) !== "") - Number(shown(a.value) !== ""));
  return (
    <section aria-label={trayTexts.fields(name)} className="flex flex-col gap-1.5">
      <h3 className="text-[12px] font-medium uppercase tracking-wide text-fg-3">{trayTexts.fields(name)}</h3>
      {loading ? (
        [0, 1, 2].map((i) => <div key={i} className="h-4 animate-pulse rounded bg-raised" />)
      ) : (
        <dl className="grid grid-cols-[120px_1fr] gap-x-3 gap-y-1.5 text-[13px]">
          {readOnly.map(([key, value]) => (
            <div key={key} className="contents">
              <dt className="text-fg-3">{key}</dt>
              <dd className={key === "Priority" ? (priorityColour[String(value).toLowerCase()] ?? "text-fg") : "text-fg"}>{shown(value)}</dd>
            </div>
          ))}
          {ordered.map((field) => (
            <div key={field.id} className="contents">
              <dt className="text-fg-3">{field.name}</dt>
              <dd>
                <FieldEditor task={task} field={field} actions={actions} />
              </dd>
            </div>
          ))}
        </dl>
      )}
    </section>
  );
}
