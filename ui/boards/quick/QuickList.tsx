// The quick box's open list: the rows for what is typed, the question asked before a start while a
// session runs, and the key hints.
import { ArrowRight, Play } from "lucide-react";
import { Button, classNames } from "../../core/kit/index.ts";
import { startTexts as T, type Question, type QuickRow } from "../../sessions/start/index.ts";
import type { Hit } from "./hits.ts";

export interface QuickListProps {
  rows: QuickRow<Hit>[];
  selected: number;
  /** The heading over the first task row. */
  heading: string;
  /** The tasks shown may still be those of an earlier text. */
  settling: boolean;
  panel: boolean;
  /** A running question is asked: no row offers its start. */
  asking: boolean;
  question: Question | null;
  busy: boolean;
  hints: readonly string[];
  onHover: (index: number) => void;
  onRun: (row: QuickRow<Hit>) => void;
  /** The question's answer: start (switching when it can), or end what runs and start. */
  onAnswer: (endIt: boolean) => void;
  onCancel: () => void;
}

export function QuickList({ rows, selected, heading, settling, panel, asking, question, busy, hints, onHover, onRun, onAnswer, onCancel }: QuickListProps) {
  const firstTask = rows.findIndex((r) => r.kind === "task");
  return (
    <div
      className={classNames(
        "flex flex-col gap-1",
        // On the Focus screen the list floats over what is below it: opening and closing it never
        // moves the screen, so a click aimed there while it closes lands where it was aimed.
        !panel && "absolute inset-x-0 top-full z-30 mt-1 max-h-[min(440px,60vh)] overflow-y-auto rounded-[14px] bg-surface p-2 shadow-2xl hairline border-line",
        // In the panel it takes the panel's height: the rows scroll when they need to, the key
        // hints stand at the bottom edge.
        panel && "min-h-0 flex-1",
      )}
      data-quick-list=""
      data-floating={panel ? undefined : ""}
      onMouseDown={(e) => e.target !== e.currentTarget && e.preventDefault()}
    >
      {rows.length > 0 && (
        <ul
          role="listbox"
          aria-label={T.placeholder}
          aria-busy={settling || undefined}
          className={classNames("flex flex-col", panel && "min-h-0 overflow-y-auto")}
        >
          {rows.map((row, i) => {
            const chosen = i === selected;
            const startable = row.kind === "task" || row.kind === "new";
            return (
              <li key={row.id} role="option" aria-selected={chosen}>
                {i === firstTask && <p className="px-2 pb-0.5 pt-1.5 text-[11px] font-medium uppercase tracking-wide text-fg-3">{heading}</p>}
                <button
                  type="button"
                  onMouseDown={(e) => e.preventDefault()}
                  onMouseEnter={() => onHover(i)}
                  onClick={() => onRun(row)}
                  className={classNames(
                    "flex w-full items-center gap-2 rounded-[9px] px-2 py-1.5 text-left text-[13px]",
                    chosen ? "bg-track text-fg" : "text-fg-2 hover:text-fg",
                  )}
                >
                  {row.kind === "command" && <ArrowRight size={13} aria-hidden className="shrink-0 text-fg-3" />}
                  <span className="min-w-0 flex-1">
                    <span className="block truncate">{row.kind === "task" ? row.hit.title : row.label}</span>
                    {row.kind === "task" && row.hit.board_name && <span className="block truncate text-[11px] text-fg-3">{row.hit.board_name}</span>}
                    {row.kind !== "task" && row.kind !== "command" && row.hint && <span className="block truncate text-[11px] text-fg-3">{row.hint}</span>}
                  </span>
                  {chosen && startable && !asking && (
                    <span className="inline-flex items-center gap-1 text-[11px] text-fg-3">
                      <Play size={11} aria-hidden />
                      {T.startHint}
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {question && (
        <div role="alertdialog" aria-label={question.text} className="flex flex-col gap-2 rounded-[10px] bg-raised p-2.5">
          <p className="text-[12.5px] text-fg-2">{question.text}</p>
          <div className="flex flex-wrap gap-1.5">
            <Button size="sm" variant="primary" loading={busy} onClick={() => onAnswer(false)}>
              {question.primary}
            </Button>
            {question.endInstead && (
              <Button size="sm" variant="secondary" onClick={() => onAnswer(true)}>
                {question.endInstead}
              </Button>
            )}
            <Button size="sm" variant="ghost" onClick={onCancel}>
              {question.cancel}
            </Button>
          </div>
        </div>
      )}
      <p className={classNames("flex flex-wrap gap-x-3 px-2 text-[11px] text-fg-3", panel && "mt-auto border-t border-line pt-2")} data-quick-footer="">
        {hints.map((h) => (
          <span key={h}>{h}</span>
        ))}
      </p>
    </div>
  );
}
