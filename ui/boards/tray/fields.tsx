// The tray's field editors: title, status, start and due dates, labels and allotted time.
import { useQueryClient } from "@tanstack/react-query";
import { CalendarDays, Plus, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { formatDay, zonedParts, zonedToIso } from "../../core/cache/time.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, BoardLabel, Task } from "../../core/hub/records.ts";
import { classNames, LabelPill } from "../../core/kit/index.ts";
import type { BoardActions } from "../actions.ts";
import {
  boardStoresDate,
  cardKey,
  columnColor,
  columnColors,
  dateOrderProblem,
  isOverdue,
  labelProblem,
  readAllotted,
  readTypedDate,
  refOf,
  type DateValue,
} from "../model/index.ts";
import { boardPageLinks } from "../page/links.ts";
import { typedDateReader } from "../page/entry.ts";
import { trayTexts } from "./texts.ts";

const isTyping = (t: EventTarget | null) => {
  const el = t as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable);
};

function useShake(): [boolean, () => void] {
  const [shake, setShake] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  // A tray closed mid-shake leaves no timer behind to set the state of an editor that is gone.
  useEffect(() => () => window.clearTimeout(timer.current), []);
  return [
    shake,
    () => {
      setShake(true);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => setShake(false), 400);
    },
  ];
}

export function TitleEditor({ board, task, actions }: { board: Board; task: Task; actions: BoardActions }) {
  const [text, setText] = useState(task.title);
  const [shownTitle, setShownTitle] = useState(task.title);
  const [message, setMessage] = useState<string | null>(null);
  const [shake, doShake] = useShake();
  const ref = refOf(task);
  // A title that changes on the hub (this window's own save landing, another window, a teammate) shows
  // here unless the field holds an edit of the user's own: what they are typing is never replaced.
  if (shownTitle !== task.title) {
    setShownTitle(task.title);
    if (text === shownTitle) setText(task.title);
  }
  useEffect(() => {
    const title = text.trim();
    const unsaved = title !== "" && title !== task.title;
    boardPageLinks().setDraftField?.(task, "title", unsaved ? { field: "title", save: () => actions.update(task, { title }) } : null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, task.title]);
  useEffect(() => () => boardPageLinks().setDraftField?.(task, "title", null), [cardKey(ref)]); // eslint-disable-line react-hooks/exhaustive-deps

  if (board.provider !== "native") return <h2 className="whitespace-pre-wrap break-words text-[18px] font-semibold text-fg">{task.title}</h2>;

  const save = async (leaving: boolean) => {
    const title = text.trim();
    if (title === "") {
      if (leaving) {
        setText(task.title);
        setMessage(trayTexts.keptTitle);
      } else setMessage(trayTexts.needsTitle);
      doShake();
      return;
    }
    setMessage(null);
    if (title === task.title) return;
    const ok = await actions.update(task, { title });
    if (!ok) setText(task.title);
  };

  return (
    <div>
      <textarea
        aria-label={trayTexts.titleLabel}
        rows={1}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          e.target.style.height = "auto";
          e.target.style.height = `${e.target.scrollHeight}px`;
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void save(false);
          } else if (e.key === "Escape") {
            e.stopPropagation();
            setText(task.title);
            setMessage(null);
            (e.target as HTMLTextAreaElement).blur();
          }
        }}
        onBlur={() => void save(true)}
        className={classNames(
          "w-full resize-none overflow-hidden break-words bg-transparent text-[18px] font-semibold text-fg outline-none",
          shake && "vt-shake",
        )}
      />
      {message ? (
        <p role="alert" className="text-[12px] text-danger">
          {message}
        </p>
      ) : null}
    </div>
  );
}

export function StatusPicker({ board, task, actions }: { board: Board; task: Task; actions: BoardActions }) {
  const [open, setOpen] = useState(false);
  const [at, setAt] = useState(0);
  const column = board.columns.find((c) => c.id === task.column_id);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.key === "m" || e.key === "M") && !e.metaKey && !e.ctrlKey && !e.altKey && !isTyping(e.target) && !open) {
        e.preventDefault();
        setAt(
          Math.max(
            0,
            board.columns.findIndex((c) => c.id === task.column_id),
          ),
        );
        setOpen(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [board.columns, task.column_id, open]);
  const colour = column ? columnColor(column) : "var(--vt-text-3)";
  const pick = (id: string) => {
    setOpen(false);
    if (id !== task.column_id) void actions.move(task, id);
  };
  return (
    <span className="relative">
      <button
        type="button"
        title={trayTexts.changeStatus}
        aria-haspopup="listbox"
        aria-expanded={open}
        className="inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-[12.5px] text-fg"
        style={{ background: `color-mix(in srgb, ${colour} 16%, transparent)`, borderColor: `color-mix(in srgb, ${colour} 50%, transparent)` }}
        onClick={() => {
          setAt(
            Math.max(
              0,
              board.columns.findIndex((c) => c.id === task.column_id),
            ),
          );
          setOpen((o) => !o);
        }}
      >
        <span className="h-2 w-2 rounded-full" style={{ background: colour }} />
        {column?.name ?? trayTexts.noStatus}
      </button>
      {open ? (
        <ul
          role="listbox"
          tabIndex={-1}
          aria-label={trayTexts.changeStatus}
          ref={(el) => el?.focus()}
          className="absolute left-0 top-8 z-10 w-48 rounded-lg border border-line bg-surface p-1 shadow-xl outline-none"
          onKeyDown={(e) => {
            const n = board.columns.length;
            if (e.key === "ArrowDown") setAt((i) => (i + 1) % n);
            else if (e.key === "ArrowUp") setAt((i) => (i - 1 + n) % n);
            else if (e.key === "Enter") pick(board.columns[at]!.id);
            else if (e.key === "Escape") {
              e.stopPropagation();
              setOpen(false);
            } else return;
            e.preventDefault();
          }}
        >
          {board.columns.map((c, i) => (
            <li
              key={c.id}
              role="option"
              aria-selected={c.id === task.column_id}
              className={classNames("flex cursor-pointer items-center gap-2 rounded-md px-2 py-1 text-[13px] text-fg", i === at && "bg-raised")}
              onMouseEnter={() => setAt(i)}
              onClick={() => pick(c.id)}
            >
              <span className="h-2 w-2 rounded-full" style={{ background: columnColor(c) }} />
              {c.name}
            </li>
          ))}
        </ul>
      ) : null}
    </span>
  );
}

type DateName = "start" | "due";

const valueOf = (task: Task, which: DateName): DateValue | null => {
  const at = which === "start" ? task.start_at : task.due_at;
  return at ? { at, timed: !!(which === "start" ? task.start_has_time : task.due_has_time) } : null;
};

/** A start or due date: shown, typed or picked; `readFrom` also reads typed text from that time on. */
export function DateField({
  board,
  task,
  which,
  actions,
  zone,
  now,
  readFrom,
  done,
}: {
  board: Board;
  task: Task;
  which: DateName;
  actions: BoardActions;
  zone: string;
  now: number;
  readFrom?: number | null;
  done: boolean;
}) {
  return (
    <DateValueField
      which={which}
      value={valueOf(task, which)}
      other={valueOf(task, which === "start" ? "due" : "start")}
      editable={boardStoresDate(board, which, false)}
      timed={boardStoresDate(board, which, true)}
      zone={zone}
      now={now}
      readFrom={readFrom}
      done={done}
      save={(next) => actions.update(task, { [`${which}_at`]: next?.at ?? null, [`${which}_has_time`]: next?.timed ?? false })}
    />
  );
}

/** The same field over any pair of dates (a job's first and last day): `other` is the pair's other end. */
export function DateValueField({
  which,
  value,
  other,
  editable,
  timed,
  zone,
  now,
  readFrom,
  done,
  save: store,
  label,
}: {
  which: DateName;
  /** Names the field's inputs and clear button in place of the start or due wording. */
  label?: string;
  value: DateValue | null;
  other: DateValue | null;
  editable: boolean;
  timed: boolean;
  zone: string;
  now: number;
  readFrom?: number | null;
  done: boolean;
  save: (next: DateValue | null) => Promise<boolean>;
}) {
  const [mode, setMode] = useState<"view" | "type" | "pick">("view");
  const [text, setText] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [shake, doShake] = useShake();
  const reading =
    mode === "type" && text.trim() !== ""
      ? readTypedDate(text, { read: typedDateReader(zone, value ? { at: value.at, has_time: value.timed } : null), now, readFrom, timed, current: value, zone })
      : null;

  const save = async (next: DateValue | null) => {
    const refusal = dateOrderProblem(which, next, other, zone, now);
    if (refusal) {
      setProblem(refusal);
      doShake();
      return false;
    }
    setProblem(null);
    return store(next);
  };

  if (!editable) {
    return <span className="text-[13px] text-fg-2">{value ? formatDay(value.at, value.timed, zone, now) : trayTexts.noDate(which)}</span>;
  }
  if (mode === "type") {
    return (
      <div className={classNames("flex flex-col gap-1", shake && "vt-shake")}>
        <input
          autoFocus
          aria-label={label ?? trayTexts.typeDate(which)}
          placeholder={timed ? (value && !value.timed ? trayTexts.placeholderTimeOnly : trayTexts.placeholderTimed) : trayTexts.placeholderDay}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setProblem(null);
          }}
          onKeyDown={async (e) => {
            if (e.key === "Escape") {
              e.stopPropagation();
              setMode("view");
            } else if (e.key === "Enter") {
              e.preventDefault();
              if (text.trim() === "") setMode("view");
              else if (!reading) {
                setProblem(trayTexts.tryFormat);
                doShake();
              } else if (await save(reading.value)) setMode("view");
            }
          }}
          onBlur={() => {
            if (text.trim() === "") setMode("view");
          }}
          className="h-8 rounded-md border border-line-strong bg-raised px-2 text-[13px] text-fg outline-none focus:border-focus"
        />
        {reading ? (
          <button
            type="button"
            className="self-start rounded-full bg-raised px-2 py-0.5 text-[12px] text-fg"
            onMouseDown={(e) => e.preventDefault()}
            onClick={async () => {
              if (await save(reading.value)) setMode("view");
            }}
          >
            {formatDay(reading.value.at, reading.value.timed, zone, now)}
            {reading.hint ? <span className="ml-1 text-fg-3">{reading.hint}</span> : null}
          </button>
        ) : null}
        {problem ? (
          <p role="alert" className="text-[12px] text-danger">
            {problem}
          </p>
        ) : null}
      </div>
    );
  }
  if (mode === "pick") {
    const parts = value ? zonedParts(value.at, zone) : null;
    return (
      <div
        className="flex flex-col gap-1"
        onKeyDown={(e) => {
          if (e.key === "Escape" || e.key === "Enter") {
            e.stopPropagation();
            setMode("view");
          }
        }}
      >
        <div className="flex gap-1">
          <input
            type="date"
            autoFocus
            aria-label={label ?? (which === "start" ? trayTexts.start : trayTexts.due)}
            defaultValue={parts?.date ?? ""}
            onChange={(e) => {
              const day = e.target.value;
              if (!day) void save(null);
              else {
                const iso = zonedToIso(day, value?.timed && parts ? parts.time : "00:00", zone);
                if (iso) void save({ at: iso, timed: !!value?.timed });
              }
            }}
            className="h-8 rounded-md border border-line-strong bg-raised px-2 text-[13px] text-fg"
          />
          {timed && value ? (
            <input
              type="time"
              aria-label={trayTexts.time}
              defaultValue={value.timed ? parts?.time : ""}
              onChange={(e) => {
                const iso = zonedToIso(parts!.date, e.target.value || "00:00", zone);
                if (iso) void save({ at: iso, timed: e.target.value !== "" });
              }}
              className="h-8 rounded-md border border-line-strong bg-raised px-2 text-[13px] text-fg"
            />
          ) : null}
        </div>
        {problem ? (
          <p role="alert" className="text-[12px] text-danger">
            {problem}
          </p>
        ) : null}
        <button type="button" className="self-start text-[12px] text-fg-3" onClick={() => setMode("view")}>
          {trayTexts.close}
        </button>
      </div>
    );
  }
  if (!value) {
    return (
      <div className="flex items-center gap-1">
        <button
          type="button"
          className="inline-flex items-center gap-1 rounded px-1.5 py-0.5 text-[12.5px] text-fg-2 hover:bg-raised"
          onClick={() => {
            setText("");
            setMode("type");
          }}
        >
          <Plus size={12} aria-hidden />
          {trayTexts.add}
        </button>
        <button
          type="button"
          aria-label={trayTexts.pickFromCalendar}
          title={trayTexts.pickFromCalendar}
          className="rounded p-1 text-fg-3 hover:bg-raised"
          onClick={() => setMode("pick")}
        >
          <CalendarDays size={13} aria-hidden />
        </button>
      </div>
    );
  }
  const overdue = which === "due" && !done && isOverdue({ due_at: value.at, due_has_time: value.timed }, zone, now);
  return (
    <div className="flex flex-wrap items-center gap-1">
      <button
        type="button"
        title={trayTexts.clickToChange}
        className={classNames("rounded px-1 text-[13px] hover:bg-raised", overdue ? "text-danger" : "text-fg")}
        onClick={() => {
          setText("");
          setMode("type");
        }}
      >
        {formatDay(value.at, value.timed, zone, now)}
      </button>
      {timed && !value.timed ? (
        <button
          type="button"
          className="inline-flex items-center gap-0.5 rounded px-1 text-[12px] text-fg-3 hover:bg-raised"
          onClick={() => {
            setText("");
            setMode("type");
          }}
        >
          <Plus size={11} aria-hidden />
          {trayTexts.time}
        </button>
      ) : null}
      {overdue ? <span className="text-[11.5px] text-danger">{trayTexts.overdue}</span> : null}
      <button
        type="button"
        aria-label={label ? `Clear ${label.toLowerCase()}` : trayTexts.clearDate(which)}
        title={label ? `Clear ${label.toLowerCase()}` : trayTexts.clearDate(which)}
        className="rounded p-0.5 text-fg-3 hover:text-fg"
        onClick={() => void save(null)}
      >
        <X size={12} aria-hidden />
      </button>
      {problem ? (
        <p role="alert" className="w-full text-[12px] text-danger">
          {problem}
        </p>
      ) : null}
    </div>
  );
}

// How long a label may be and how many a card may carry, where the service says.
const nativeLabelLimits = { maxLength: 24, max: 10 };
const githubLabelLimits = { maxLength: 50, max: 100 };

export function LabelEditor({
  board,
  task,
  actions,
  colours,
  canColour,
}: {
  board: Board;
  task: Task;
  actions: BoardActions;
  colours: Record<string, string>;
  canColour: boolean;
}) {
  const limits = board.provider === "native" ? nativeLabelLimits : board.provider === "github" ? githubLabelLimits : null;
  const [adding, setAdding] = useState(false);
  const [text, setText] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [colouring, setColouring] = useState<string | null>(null);
  const [colourError, setColourError] = useState<string | null>(null);
  const [shake, doShake] = useShake();
  const qc = useQueryClient();
  const labels = task.labels ?? [];
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!limits) return;
    const onKey = (e: KeyboardEvent) => {
      if ((e.key === "l" || e.key === "L") && !e.metaKey && !e.ctrlKey && !e.altKey && !isTyping(e.target) && labels.length < limits.max) {
        e.preventDefault();
        setAdding(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [limits, labels.length]);

  if (!limits) {
    return labels.length === 0 ? (
      <span className="text-[13px] text-fg-3">{trayTexts.none}</span>
    ) : (
      <div className="flex flex-wrap gap-1">
        {labels.map((l) => (
          <LabelPill key={l} name={l} color={colours[l.toLowerCase()]} />
        ))}
      </div>
    );
  }

  const add = async () => {
    const label = text.trim();
    if (label === "") return;
    const refusal = labelProblem(label, labels, limits);
    if (refusal) {
      setProblem(refusal);
      doShake();
      return;
    }
    setText("");
    setProblem(null);
    await actions.update(task, { labels: [...labels, label] });
  };

  const setColour = async (name: string, color: string | null) => {
    setColourError(null);
    try {
      const answer: BoardLabel[] = await getHub().setLabelColor(String(board.connection_id), board.id, name, color);
      qc.setQueryData(queryKeys.boardLabels(board.connection_id, board.id), answer);
    } catch (error) {
      setColourError((error as { message?: string })?.message || trayTexts.colourDidNotSave);
    }
  };

  return (
    <div className="flex flex-col gap-1">
      <div className="flex flex-wrap items-center gap-1">
        {labels.map((l) => (
          <span key={l} className="inline-flex max-w-full items-center gap-0.5">
            <button
              type="button"
              disabled={!canColour}
              aria-label={canColour ? trayTexts.colourLabel : undefined}
              title={canColour ? trayTexts.colourLabel : undefined}
              onClick={() => setColouring(colouring === l ? null : l)}
              className="max-w-full"
            >
              <LabelPill name={l} color={colours[l.toLowerCase()]} />
            </button>
            <button
              type="button"
              aria-label={trayTexts.removeLabel(l)}
              className="rounded p-0.5 text-fg-3 hover:text-fg"
              onClick={() => void actions.update(task, { labels: labels.filter((x) => x !== l) })}
            >
              <X size={11} aria-hidden />
            </button>
          </span>
        ))}
        {labels.length < limits.max && !adding ? (
          <button
            type="button"
            title={trayTexts.addLabelTitle}
            className="inline-flex items-center gap-0.5 rounded px-1.5 py-0.5 text-[12.5px] text-fg-2 hover:bg-raised"
            onClick={() => setAdding(true)}
          >
            <Plus size={12} aria-hidden />
            {trayTexts.add}
          </button>
        ) : null}
      </div>
      {adding ? (
        <input
          ref={input}
          autoFocus
          aria-label={trayTexts.label}
          placeholder={trayTexts.label}
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setProblem(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void add();
            } else if (e.key === "Escape") {
              e.stopPropagation();
              setText("");
              setAdding(false);
            }
          }}
          onBlur={() => {
            setText("");
            setAdding(false);
            setProblem(null);
          }}
          className={classNames(
            "h-8 rounded-md border border-line-strong bg-raised px-2 text-[13px] text-fg outline-none focus:border-focus",
            shake && "vt-shake",
          )}
        />
      ) : null}
      {problem ? (
        <p role="alert" className="text-[12px] text-danger">
          {problem}
        </p>
      ) : null}
      {colouring ? (
        <div className="flex flex-col gap-1">
          <div role="radiogroup" aria-label={trayTexts.colourLabel} className="flex flex-wrap gap-1">
            <button
              type="button"
              role="radio"
              aria-checked={!colours[colouring.toLowerCase()]}
              className="rounded-full border border-line-strong px-2 text-[11.5px] text-fg-2"
              onClick={() => void setColour(colouring, null)}
            >
              {trayTexts.noColour}
            </button>
            {columnColors.map((c) => (
              <button
                key={c}
                type="button"
                role="radio"
                aria-label={c}
                aria-checked={colours[colouring.toLowerCase()] === c}
                className="h-5 w-5 rounded-full aria-checked:ring-2 aria-checked:ring-fg"
                style={{ background: c }}
                onClick={() => void setColour(colouring, c)}
              />
            ))}
          </div>
          <p className="text-[11.5px] text-fg-3">{trayTexts.colourNote(colouring)}</p>
          {colourError ? (
            <p role="alert" className="text-[12px] text-danger">
              {colourError}
            </p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export function AllottedEditor({ task, actions }: { task: Task; actions: BoardActions }) {
  const shown = task.allotted_minutes === null || task.allotted_minutes === undefined ? "" : String(task.allotted_minutes);
  const [text, setText] = useState(shown);
  const [problem, setProblem] = useState<string | null>(null);
  const [shake, doShake] = useShake();
  useEffect(() => setText(shown), [shown]);
  const save = async () => {
    const value = readAllotted(text);
    if (value === undefined) {
      setProblem(trayTexts.allottedRange);
      doShake();
      return;
    }
    setProblem(null);
    if (value !== (task.allotted_minutes ?? null)) await actions.update(task, { allotted_minutes: value });
  };
  return (
    <div className="flex flex-col gap-1">
      <span className="flex items-center gap-1.5">
        <input
          inputMode="numeric"
          aria-label={trayTexts.allottedField}
          placeholder={trayTexts.none}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void save();
            } else if (e.key === "Escape") {
              e.stopPropagation();
              setText(shown);
              setProblem(null);
            }
          }}
          onBlur={() => void save()}
          className={classNames(
            "h-8 w-20 rounded-md border border-line-strong bg-raised px-2 text-[13px] text-fg outline-none focus:border-focus",
            shake && "vt-shake",
          )}
        />
        <span className="text-[12px] text-fg-3">{trayTexts.min}</span>
      </span>
      {problem ? (
        <p role="alert" className="text-[12px] text-danger">
          {problem}
        </p>
      ) : null}
      {task.allotted_minutes ? <p className="text-[11.5px] text-fg-3">{trayTexts.allottedHint}</p> : null}
    </div>
  );
}
