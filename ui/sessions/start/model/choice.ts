// The start choice and the rule that turns a task and what was typed into a start input.
import type { RhythmKey } from "../../../core/cache/rhythm.ts";
import type { StartInput, TimerMode } from "../../../core/hub/sessionTypes.ts";

export type Lengths = Partial<Record<RhythmKey, number>>;

/** The start options: what the user chose to start with (mode, allotment, lengths, travel, private). */
export interface StartOptions {
  mode: TimerMode;
  /** The allotment, in minutes. */
  minutes: number;
  /** Overrides of the rhythm for the next pomodoro run. */
  lengths?: Lengths;
  /** Only in a team space. */
  private?: boolean;
  kind?: "travel";
}

export interface TaskRef {
  connection_id: number | string;
  board_id: string;
  task_id: string;
  board_name?: string | null;
  task_title?: string | null;
}

export interface CardTimer {
  mode?: TimerMode | null;
  allotted_minutes?: number | null;
}

/** A card has its own timer when it carries an allotment or a mode. */
export function hasOwnTimer(task: CardTimer | null | undefined): boolean {
  return !!task && (!!task.allotted_minutes || !!task.mode);
}

/**
 * The timer a card's own settings start: its mode, else an allotted timer, with its allotment as
 * the length; null for a card without a timer of its own.
 */
export function ownTimerInput(task: CardTimer | null | undefined): { mode: TimerMode; work_minutes?: number } | null {
  if (!hasOwnTimer(task)) return null;
  const minutes = task!.allotted_minutes;
  const mode: TimerMode = task!.mode ?? "allotted";
  return typeof minutes === "number" && minutes > 0 ? { mode, work_minutes: minutes } : { mode };
}

/** A start input that leaves the timer to the card: no mode, no length and not travel. */
export function leavesTimerToCard(input: { mode?: unknown; work_minutes?: unknown; kind?: unknown }): boolean {
  return (input.mode === undefined || input.mode === null) && (input.work_minutes === undefined || input.work_minutes === null) && input.kind !== "travel";
}

const hasLengths = (choice: StartOptions) => !!choice.lengths && Object.keys(choice.lengths).length > 0;
const privateOf = (choice: StartOptions) => (choice.private ? { private: true } : {});

function travel(ref: TaskRef, choice: StartOptions): StartInput {
  return { ...ref, mode: "open", kind: "travel", ...privateOf(choice) };
}

export function applyStartChoice(ref: TaskRef, choice: StartOptions): StartInput {
  if (choice.kind === "travel") return travel(ref, choice);
  const input: StartInput = { ...ref, mode: choice.mode };
  if (choice.mode === "allotted") input.work_minutes = choice.minutes;
  if (choice.mode === "pomodoro" && choice.lengths) Object.assign(input, choice.lengths);
  return { ...input, ...privateOf(choice), ...(choice.kind ? { kind: choice.kind } : {}) };
}

/** Travel as chosen; otherwise only privacy, so the card's own timer applies. */
export function applyStartFlags(ref: TaskRef, choice: StartOptions): StartInput {
  if (choice.kind === "travel") return travel(ref, choice);
  return { ...ref, ...privateOf(choice) };
}

export interface StartTyped {
  /** A typed timer type ("/pomo", "/open", "/allotted"). */
  timer?: TimerMode | null;
  timerMinutes?: number | null;
  /** A typed length. */
  minutes?: number | null;
  /** The typed length runs until a time. */
  until?: boolean;
  card?: CardTimer | null;
  choice: StartOptions;
  /** The user picked the timer for this start. */
  picked: boolean;
}

export interface Resolved {
  input: StartInput;
  /** A running pomodoro run with a rhythm may carry on with this task in the same block. */
  canSwitch: boolean;
}

const within = (n: number | null | undefined, lo: number, hi: number): n is number => typeof n === "number" && n >= lo && n <= hi;

/** Which timer a task starts with, and whether a running run can simply switch to it. */
export function resolveStartInput(ref: TaskRef, typed: StartTyped): Resolved {
  const { choice, card } = typed;
  if (choice.kind === "travel") return { input: applyStartChoice(ref, choice), canSwitch: false };
  const base = { ...ref, ...privateOf(choice) };
  const minutes = typed.minutes ?? null;
  if (typed.timer === "pomodoro") {
    const block = typed.timerMinutes ?? (within(minutes, 5, 180) ? minutes : null);
    return { input: { ...base, mode: "pomodoro", ...(block !== null ? { work_minutes: block } : {}) }, canSwitch: block === null };
  }
  if (typed.timer === "allotted") {
    const allot = typed.timerMinutes ?? minutes ?? card?.allotted_minutes ?? choice.minutes;
    return { input: { ...base, mode: "allotted", work_minutes: allot }, canSwitch: false };
  }
  if (typed.timer === "open") return { input: { ...base, mode: "open" }, canSwitch: false };
  if (minutes !== null) {
    if (typed.until && within(minutes, 5, 180)) return { input: { ...base, mode: "pomodoro", work_minutes: minutes }, canSwitch: false };
    return { input: { ...base, mode: "allotted", work_minutes: minutes }, canSwitch: false };
  }
  if (typed.picked) {
    return { input: applyStartChoice(ref, choice), canSwitch: choice.mode === "pomodoro" && !hasLengths(choice) };
  }
  if (hasOwnTimer(card)) {
    const own = !!card!.allotted_minutes || (!!card!.mode && card!.mode !== "pomodoro");
    return { input: applyStartFlags(ref, choice), canSwitch: !own };
  }
  return { input: applyStartChoice(ref, choice), canSwitch: true };
}

export interface ParsedStart {
  timer_mode: TimerMode | null;
  timer_minutes: number | null;
  allotted_minutes: number | null;
  until: boolean;
}

/** A start with nothing typed beside the task. */
export const NOTHING_TYPED: ParsedStart = { timer_mode: null, timer_minutes: null, allotted_minutes: null, until: false };

/** A typed timer of its own: "/pomo 50" or an allotment of so many minutes. */
export const typedTimer = (mode: TimerMode, minutes: number | null): ParsedStart => ({ ...NOTHING_TYPED, timer_mode: mode, timer_minutes: minutes });

/** The choice as an arrival takes it: the same, but never travel again. */
export function withoutTravel(choice: StartOptions): StartOptions {
  const { kind: _travel, ...rest } = choice;
  return rest;
}

/** The typed part of a start from a parsed entry line. */
export function startInputFromParse(ref: TaskRef, parsed: ParsedStart, choice: StartOptions, picked: boolean, card: CardTimer | null = null): Resolved {
  return resolveStartInput(ref, {
    timer: parsed.timer_mode,
    timerMinutes: parsed.timer_minutes,
    minutes: parsed.allotted_minutes,
    until: parsed.until,
    card,
    choice,
    picked,
  });
}

/** The running session as far as a start asks about it. */
export interface RunningLike {
  mode: TimerMode;
  rhythm: unknown;
  kind?: "travel" | null;
}

export type StartPlan = { action: "switch"; input: StartInput } | { action: "stopAndStart" | "start"; input: StartInput; carry: boolean };

/**
 * How a queued card starts: into the running run when it can switch, else stopping what runs; the
 * running allotment's rest goes along unless a mode was chosen, the card has its own timer or it is travel.
 */
export function startCardPlan(ref: TaskRef, prefs: CardTimer | null, running: RunningLike | null, choice: StartOptions, startModeSet: boolean): StartPlan {
  const { input, canSwitch } = resolveStartInput(ref, { card: prefs, choice, picked: startModeSet });
  if (running && running.mode === "pomodoro" && running.rhythm && canSwitch) {
    const { mode: _m, work_minutes: _w, ...rest } = input;
    return { action: "switch", input: rest };
  }
  const carry = !startModeSet && !hasOwnTimer(prefs) && input.kind !== "travel";
  return { action: running ? "stopAndStart" : "start", input, carry };
}

/** Whether a running session with a rhythm may take this start in the same run. */
export function runCanSwitch(running: RunningLike | null, canSwitch: boolean): boolean {
  return !!running && running.mode === "pomodoro" && !!running.rhythm && canSwitch;
}
