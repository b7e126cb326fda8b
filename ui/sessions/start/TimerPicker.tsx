// "Start with a different timer": a popover that starts one task with a timer of its own without
// changing the start options.
import { SlidersHorizontal } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { rhythmOf } from "../../core/cache/rhythm.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { Board } from "../../core/hub/records.ts";
import { Button, Switch, useDismiss } from "../../core/kit/index.ts";
import type { TimerMode } from "../../core/hub/sessionTypes.ts";
import { hasOwnTimer, type CardTimer, type StartOptions } from "./model/choice.ts";
import { formatMinutes } from "./model/format.ts";
import { ALLOTMENT_PRESETS } from "./model/lengths.ts";
import { LengthField, ModePicker } from "./ModeChooser.tsx";
import { useStartOptions } from "./options.ts";
import { modeLabels, startTexts as T } from "./texts.ts";

export const PICKER_WIDTH = 292;
export const PICKER_ROOM = 400;

/** Above the button only when less than 400 px are free below it and more than 400 px above. */
export function pickerAbove(rect: { top: number; bottom: number }, viewportHeight: number): boolean {
  return viewportHeight - rect.bottom < PICKER_ROOM && rect.top > PICKER_ROOM;
}

/** The start button's words for a choice. */
export function pickerStartText(choice: StartOptions, onBoard: boolean): string {
  if (choice.kind === "travel") return T.startTravel;
  const head = T.startMode(modeLabels[choice.mode].toLowerCase());
  if (choice.mode === "allotted") return `${head} · ${formatMinutes(choice.minutes)}`;
  if (choice.mode === "pomodoro" && onBoard && choice.lengths?.work_minutes) return `${head} · ${formatMinutes(choice.lengths.work_minutes)}`;
  return head;
}

export interface TimerPickerProps {
  board?: Pick<Board, "rhythm"> | null;
  /** The task's own timer, when it has one. */
  task?: CardTimer | null;
  onStart: (choice: StartOptions) => void;
  /** An icon button whose panel floats over the window (on a card, inside a scrolling column). */
  compact?: boolean;
  /** Opens at once, with the focus on its button (it replaced a stand-in that was pressed). */
  defaultOpen?: boolean;
}

export function TimerPicker({ board = null, task = null, onStart, compact = false, defaultOpen = false }: TimerPickerProps) {
  const [{ choice: options, allowed }] = useStartOptions();
  const settings = useSettings();
  const [open, setOpen] = useState(false);
  const [above, setAbove] = useState(false);
  const [choice, setChoice] = useState<StartOptions>(options);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  const openPicker = () => {
    setChoice(
      hasOwnTimer(task)
        ? { mode: (task!.mode ?? "allotted") as TimerMode, minutes: task!.allotted_minutes ?? options.minutes, ...(options.private ? { private: true } : {}) }
        : {
            ...options,
            ...(board && options.mode === "pomodoro" ? { lengths: { work_minutes: rhythmOf(board.rhythm, settings).work_minutes, ...options.lengths } } : {}),
          },
    );
    setOpen(true);
  };

  useEffect(() => {
    if (!defaultOpen) return;
    button.current?.focus();
    openPicker();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const [float, setFloat] = useState<{ left: number; top?: number; bottom?: number } | null>(null);
  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const rect = button.current.getBoundingClientRect();
    const up = pickerAbove(rect, window.innerHeight);
    setAbove(up);
    if (compact) {
      const left = Math.max(8, Math.min(rect.left, window.innerWidth - PICKER_WIDTH - 8));
      setFloat(up ? { left, bottom: window.innerHeight - rect.top + 6 } : { left, top: rect.bottom + 6 });
    }
  }, [open, compact]);

  useDismiss(open, () => setOpen(false), [panel, button]);
  // Placed by the button: a resize or a scroll outside it closes it too.
  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    const scrolled = (e: Event) => {
      if (!panel.current?.contains(e.target as Node)) close();
    };
    window.addEventListener("resize", close);
    window.addEventListener("scroll", scrolled, true);
    return () => {
      window.removeEventListener("resize", close);
      window.removeEventListener("scroll", scrolled, true);
    };
  }, [open]);

  const travel = choice.kind === "travel";
  const start = () => {
    setOpen(false);
    onStart(travel ? { mode: "open", minutes: 0, kind: "travel", ...(choice.private ? { private: true } : {}) } : choice);
  };

  return (
    <div className="relative inline-block">
      <button
        ref={button}
        type="button"
        aria-expanded={open}
        onClick={() => (open ? setOpen(false) : openPicker())}
        aria-label={compact ? T.pickerButton : undefined}
        title={compact ? T.pickerButton : undefined}
        className={compact ? "rounded p-1 text-fg-3 hover:bg-surface hover:text-fg" : "inline-flex items-center gap-1.5 text-[12px] text-fg-3 hover:text-fg"}
      >
        <SlidersHorizontal size={compact ? 14 : 12} aria-hidden />
        {compact ? null : T.pickerButton}
      </button>
      {open && (
        <div
          ref={panel}
          role="dialog"
          aria-label={T.pickerTitle}
          className={`${compact ? "fixed" : "absolute left-0"} z-40 flex flex-col gap-3 rounded-[12px] border border-line bg-raised p-3 shadow-xl`}
          style={{
            width: PICKER_WIDTH,
            ...(compact ? (float ?? { visibility: "hidden" as const }) : above ? { bottom: "100%", marginBottom: 6 } : { top: "100%", marginTop: 6 }),
          }}
        >
          <span className="text-[12.5px] font-medium text-fg">{T.pickerTitle}</span>
          <div className="flex items-center justify-between">
            <span className="text-[12px] text-fg-2">{T.travelSwitch}</span>
            <Switch checked={travel} label={T.travelSwitch} onChange={(on) => setChoice({ ...choice, kind: on ? "travel" : undefined })} />
          </div>
          {!travel && (
            <>
              <ModePicker value={choice.mode} allowed={allowed} onChange={(mode) => setChoice({ ...choice, mode })} size="sm" layoutId="timer-picker" />
              {choice.mode === "allotted" && (
                <div className="flex flex-wrap gap-1.5">
                  {ALLOTMENT_PRESETS.map((m) => (
                    <button
                      key={m}
                      type="button"
                      aria-pressed={choice.minutes === m}
                      onClick={() => setChoice({ ...choice, minutes: m })}
                      className={`h-7 rounded-full px-3 text-[12px] ${choice.minutes === m ? "bg-track text-fg" : "bg-surface text-fg-2"}`}
                    >
                      {formatMinutes(m)}
                    </button>
                  ))}
                </div>
              )}
              {choice.mode === "pomodoro" && board && (
                <LengthField
                  fieldKey="work_minutes"
                  value={choice.lengths?.work_minutes ?? rhythmOf(board.rhythm, settings).work_minutes}
                  onChange={(v) => setChoice({ ...choice, lengths: { ...choice.lengths, work_minutes: v } })}
                />
              )}
            </>
          )}
          <Button variant="primary" size="sm" onClick={start}>
            {pickerStartText(choice, !!board)}
          </Button>
        </div>
      )}
    </div>
  );
}
