// The task's description: Markdown shown safely (raw HTML skipped, links opened in the browser,
// checklist boxes ticked on their own source line), and edited as text.
import { Children, isValidElement, useEffect, useState, type ReactNode } from "react";
import ReactMarkdown, { defaultUrlTransform, type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openExternal } from "../../bridge/index.ts";
import type { Board, Task } from "../../frame/hub/records.ts";
import { Button } from "../../frame/kit/index.ts";
import type { BoardActions } from "../actions.ts";
import { cardKey, refOf, tickChecklistLine } from "../model/index.ts";
import { pageLinks } from "../page/links.ts";
import { trayTexts } from "./texts.ts";

/** Unsaved descriptions by card: kept when the tray closes, dropped when the user leaves the editor. */
export const descriptionDrafts = new Map<string, string>();

const editableProviders = new Set(["native", "github", "clickup", "missive"]);

/** Only web and mail links open; anything else (javascript:, data:, file:) is left dead. */
export function safeLink(href: string | undefined): string | null {
  if (!href) return null;
  const cleaned = defaultUrlTransform(href);
  return /^(https?:|mailto:)/i.test(cleaned) ? cleaned : null;
}

function markdownComponents(onTick: ((line: number, checked: boolean) => void) | null): Components {
  return {
    a: ({ href, children }) => {
      const target = safeLink(href);
      return (
        <a
          href={target ?? undefined}
          className="text-focus underline underline-offset-2"
          onClick={(e) => {
            // The window's own link handler may have opened it already (and said so by preventing
            // the default): a second open would show the page twice.
            if (e.nativeEvent.defaultPrevented) return;
            e.preventDefault();
            if (target) void openExternal(target).catch(() => undefined);
          }}
        >
          {children}
        </a>
      );
    },
    input: () => null,
    li: ({ node, children, className }) => {
      const box = node?.children.find((c) => c.type === "element" && c.tagName === "input");
      if (!box || box.type !== "element") return <li className={className}>{children}</li>;
      const checked = !!box.properties?.checked;
      const line = node?.position?.start.line ?? 0;
      const rest: ReactNode[] = Children.toArray(children).filter((c) => !(isValidElement(c) && c.type === "input"));
      return (
        <li className="flex list-none items-start gap-2">
          <input
            type="checkbox"
            checked={checked}
            disabled={!onTick}
            onChange={(e) => onTick?.(line, e.target.checked)}
            className="mt-1"
            aria-label={typeof rest[0] === "string" ? rest[0].trim() : undefined}
          />
          <span>{rest}</span>
        </li>
      );
    },
  };
}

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
    pageLinks().setDraftField?.(
      task,
      "description",
      draft !== saved ? { field: "description", save: () => actions.update(task, { description: draft.trim() }) } : null,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, editing, saved, key]);

  const leave = () => {
    descriptionDrafts.delete(key);
    pageLinks().setDraftField?.(task, "description", null);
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
        {editable && !editing ? (
          <button type="button" className="text-[12.5px] text-focus" onClick={() => { setText(saved); setEditing(true); }}>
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
            <Button size="sm" variant="ghost" onClick={leave}>{trayTexts.cancel}</Button>
            <Button size="sm" variant="primary" loading={saving} onClick={() => void save()}>{trayTexts.save}</Button>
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
          <ReactMarkdown remarkPlugins={[remarkGfm]} skipHtml components={markdownComponents(onTick)}>
            {saved}
          </ReactMarkdown>
        </div>
      )}
    </section>
  );
}
