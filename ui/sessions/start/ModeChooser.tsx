// The mode chooser: travel, the timer mode, its lengths or allotment, the mode's description and
// privacy in team spaces.
import { Car, Hourglass, Infinity as OpenIcon, Minus, Plus, Timer } from "lucide-react";
import { useEffect, useState, type KeyboardEvent } from "react";
import { rhythmOf, type RhythmKey } from "../../core/cache/rhythm.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { Board } from "../../core/hub/records.ts";
import { Button, Chip, classNames, Dialog, FieldError, Segmented, Switch } from "../../core/kit/index.ts";
import type { TimerMode } from "../../core/hub/sessionTypes.ts";
import { formatMinutes } from "./model/format.ts";
import type { Lengths, StartOptions } from "./model/choice.ts";
import { ALLOTMENT_PRESETS, lengthField, readAllotment, readLength, stepLength, withOverride } from "./model/lengths.ts";
import { useCardChoice, useStartOptions } from "./options.ts";
import { modeDescriptions, modeLabels, startTexts as T } from "./texts.ts";

const modeIcons: Record<TimerMode, typeof Timer> = { pomodoro: Timer, open: OpenIcon, allotted: Hourglass };

export function ModePicker({
  value,
  allowed,
  onChange,
  size = "md",
  layoutId = "mode-picker",
}: {
  value: TimerMode;
  allowed: readonly TimerMode[];
  onChange: (mode: TimerMode) => void;
  size?: "sm" | "md";
  layoutId?: string;
}) {
  return (
    <Segmented
      value={value}
      layoutId={layoutId}
      size={size}
      onChange={onChange}
      options={allowed.map((mode) => {
        const Icon = modeIcons[mode];
        return { value: mode, label: modeLabels[mode], icon: <Icon size={13} aria-hidden /> };
      })}
    />
  );
}

/** A whole number in a range, with − and + moving to the previous or next multiple of its step. */
export function LengthField({
  fieldKey,
  value,
  onChange,
  compact = false,
}: {
  fieldKey: RhythmKey;
  value: number;
  onChange: (value: number) => void;
  compact?: boolean;
}) {
  const field = lengthField(fieldKey);
  const [text, setText] = useState(String(value));
  const [error, setError] = useState<string | null>(null);
  useEffect(() => setText(String(value)), [value]);
  const commit = () => {
    const read = readLength(field, text, value);
    if ("value" in read) {
      setError(null);
      if (read.value !== value) onChange(read.value);
    } else {
      setError(read.error);
      setText(String(value));
    }
  };
  const step = (dir: 1 | -1) => {
    setError(null);
    onChange(stepLength(field, value, dir));
  };
  const keys = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      step(e.key === "ArrowUp" ? 1 : -1);
    } else if (e.key === "Enter") commit();
  };
  return (
    <div className={classNames("flex flex-col gap-1", compact && "min-w-0")}>
      <div className="flex items-center justify-between gap-2">
        <span className="text-[12px] text-fg-2">{field.label}</span>
        <div className="flex items-center gap-1">
          <button
            type="button"
            aria-label={`${field.label} −`}
            onClick={() => step(-1)}
            className="grid h-6 w-6 place-items-center rounded-md bg-raised text-fg-2 hover:text-fg"
          >
            <Minus size={12} aria-hidden />
          </button>
          <input
            aria-label={field.label}
            inputMode="numeric"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onBlur={commit}
            onKeyDown={keys}
            className="h-6 w-12 rounded-md border border-line bg-surface text-center text-[12.5px] text-fg"
          />
          <button
            type="button"
            aria-label={`${field.label} +`}
            onClick={() => step(1)}
            className="grid h-6 w-6 place-items-center rounded-md bg-raised text-fg-2 hover:text-fg"
          >
            <Plus size={12} aria-hidden />
          </button>
          <span className="w-10 text-[11.5px] text-fg-3">{field.unit}</span>
        </div>
      </div>
      {error && <FieldError>{error}</FieldError>}
    </div>
  );
}

function AllotmentPicker({ minutes, onChange }: { minutes: number; onChange: (minutes: number) => void }) {
  const preset = (ALLOTMENT_PRESETS as readonly number[]).includes(minutes);
  const [custom, setCustom] = useState(!preset);
  const [text, setText] = useState(String(minutes));
  const [error, setError] = useState<string | null>(null);
  const commit = () => {
    const read = readAllotment(text, minutes);
    if ("value" in read) {
      setError(null);
      onChange(read.value);
    } else {
      setError(read.error);
      setText(String(minutes));
    }
  };
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-[12px] font-medium text-fg-2">{T.allotment}</span>
      <div className="flex flex-wrap items-center gap-1.5">
        {ALLOTMENT_PRESETS.map((m) => (
          <Chip
            key={m}
            active={!custom && minutes === m}
            onClick={() => {
              setCustom(false);
              setError(null);
              onChange(m);
            }}
          >
            {formatMinutes(m)}
          </Chip>
        ))}
        <Chip active={custom} onClick={() => setCustom(true)}>
          {T.custom}
        </Chip>
        {custom && (
          <input
            aria-label={T.custom}
            inputMode="numeric"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onBlur={commit}
            onKeyDown={(e) => e.key === "Enter" && commit()}
            className="h-7 w-16 rounded-md border border-line bg-surface text-center text-[12.5px] text-fg"
          />
        )}
      </div>
      {error && <FieldError>{error}</FieldError>}
    </div>
  );
}

type Defaults = Record<RhythmKey, number>;

function BoardLengths({ lengths, defaults, boardOwn, onChange }: { lengths: Lengths; defaults: Defaults; boardOwn: boolean; onChange: (l: Lengths) => void }) {
  const [more, setMore] = useState(false);
  const value = (key: RhythmKey) => lengths[key] ?? defaults[key];
  const set = (key: RhythmKey) => (v: number) => onChange(withOverride(lengths, key, v, defaults));
  const changed = Object.keys(lengths).length > 0;
  return (
    <div className="flex flex-col gap-2">
      <LengthField fieldKey="work_minutes" value={value("work_minutes")} onChange={set("work_minutes")} />
      <LengthField fieldKey="short_break_minutes" value={value("short_break_minutes")} onChange={set("short_break_minutes")} />
      {more && <LengthField fieldKey="long_break_minutes" value={value("long_break_minutes")} onChange={set("long_break_minutes")} />}
      {more && <LengthField fieldKey="long_break_every" value={value("long_break_every")} onChange={set("long_break_every")} />}
      <div className="flex items-center justify-between text-[11.5px] text-fg-3">
        {changed ? (
          <span>
            {T.sessionOnlyHead}{" "}
            <button type="button" className="text-fg-2 underline-offset-2 hover:underline" onClick={() => onChange({})}>
              {T.reset}
            </button>
          </span>
        ) : (
          <span>
            {boardOwn ? T.boardDefault : T.yourDefault}
            {T.sessionOnlyTail}
          </span>
        )}
        <button type="button" className="text-fg-2 hover:text-fg" onClick={() => setMore(!more)}>
          {more ? T.less : T.more}
        </button>
      </div>
    </div>
  );
}

function LengthsLine({ lengths, defaults, onChange }: { lengths: Lengths; defaults: Defaults; onChange: (l: Lengths) => void }) {
  const [open, setOpen] = useState(false);
  const value = (key: RhythmKey) => lengths[key] ?? defaults[key];
  const set = (key: RhythmKey) => (v: number) => onChange(withOverride(lengths, key, v, defaults));
  const changed = Object.keys(lengths).length > 0;
  return (
    <div className="flex flex-wrap items-center gap-2 text-[12px] text-fg-2">
      <span>
        {T.blocksLine(value("work_minutes"), value("short_break_minutes"))}
        {changed && T.blocksOverridden}
      </span>
      {changed && (
        <button type="button" className="text-fg-3 hover:text-fg" onClick={() => onChange({})}>
          {T.reset}
        </button>
      )}
      <button type="button" className="text-focus hover:brightness-110" onClick={() => setOpen(true)}>
        {T.change}
      </button>
      <Dialog open={open} onClose={() => setOpen(false)} title={T.lengthsTitle} description={T.lengthsBody} width={380}>
        <div className="flex flex-col gap-3">
          {(["work_minutes", "short_break_minutes", "long_break_minutes", "long_break_every"] as const).map((key) => (
            <LengthField key={key} fieldKey={key} value={value(key)} onChange={set(key)} />
          ))}
          <div className="flex justify-end">
            <Button variant="primary" size="sm" onClick={() => setOpen(false)}>
              {T.done}
            </Button>
          </div>
        </div>
      </Dialog>
    </div>
  );
}

export interface ModeChooserProps {
  /** The board the start goes to, for its own lengths. */
  board?: Pick<Board, "rhythm"> | null;
  className?: string;
}

/** Edits the start options; shows the pointed card's own timer until the user touches it for that card. */
export function ModeChooser({ board = null, className }: ModeChooserProps) {
  const [{ choice, allowed, teamSpace }, setChoice] = useStartOptions();
  const settings = useSettings();
  const card = useCardChoice((s) => s.card);
  const touchedFor = useCardChoice((s) => s.touchedFor);
  const touch = useCardChoice((s) => s.touch);
  const travel = choice.kind === "travel";
  const showsCard = !!card && touchedFor !== card.key && !travel;
  const shown: StartOptions = showsCard
    ? { ...choice, mode: card!.mode ?? "allotted", minutes: card!.allotted_minutes ?? choice.minutes, lengths: undefined }
    : choice;
  const update = (next: Partial<StartOptions>) => {
    if (card) touch();
    const base = showsCard ? { mode: shown.mode, minutes: shown.minutes } : {};
    setChoice({ ...base, ...next });
  };
  const boardDefaults = rhythmOf(board?.rhythm ?? null, settings);
  const userDefaults = rhythmOf(null, settings);
  const lengths = shown.lengths ?? {};
  return (
    <div className={classNames("flex flex-col gap-3", className)}>
      <div className="flex items-start justify-between gap-3">
        <div className="flex flex-col">
          <span className="inline-flex items-center gap-1.5 text-[12.5px] font-medium text-fg">
            <Car size={13} aria-hidden />
            {T.travelSwitch}
          </span>
          <span className="text-[11.5px] text-fg-3">{travel ? T.travelOn : T.travelOff}</span>
        </div>
        <Switch checked={travel} label={T.travelSwitch} onChange={(on) => update({ kind: on ? "travel" : undefined })} />
      </div>
      {!travel && (
        <>
          <ModePicker value={shown.mode} allowed={allowed} onChange={(mode) => update({ mode })} />
          {shown.mode === "pomodoro" &&
            (board ? (
              <BoardLengths lengths={lengths} defaults={boardDefaults} boardOwn={!!board.rhythm} onChange={(l) => update({ lengths: l })} />
            ) : (
              <LengthsLine lengths={lengths} defaults={userDefaults} onChange={(l) => update({ lengths: l })} />
            ))}
          {shown.mode === "allotted" && <AllotmentPicker minutes={shown.minutes} onChange={(minutes) => update({ minutes })} />}
          <p className="text-[12px] leading-snug text-fg-3">{modeDescriptions[shown.mode]}</p>
        </>
      )}
      {teamSpace && (
        <div className="flex items-center justify-between gap-3">
          <div className="flex flex-col">
            <span className="text-[12.5px] font-medium text-fg">{T.private}</span>
            <span className="text-[11.5px] text-fg-3">{T.privateHint}</span>
          </div>
          <Switch checked={!!choice.private} label={T.private} onChange={(on) => update({ private: on })} />
        </div>
      )}
    </div>
  );
}
