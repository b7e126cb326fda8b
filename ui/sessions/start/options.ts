// The start options the user has chosen, read in components and outside them, and the start input
// every start builds from them (a card on a board, a pick, an arrival, a queue's card).
import { useCallback, useMemo } from "react";
import { create } from "zustand";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { useSettings } from "../../core/cache/hooks.ts";
import type { User, UserSettings } from "../../core/hub/records.ts";
import { withSettingsDefaults } from "../../core/hub/settings.ts";
import { currentSpace, useCurrentSpace } from "../../core/spaces/hooks.ts";
import type { Space } from "../../core/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { allowedModes, focusBlocksOn } from "../model/modes.ts";
import type { TimerMode } from "../../core/hub/sessionTypes.ts";
import type { StartInput } from "../start.ts";
import {
  applyStartChoice,
  hasOwnTimer,
  NOTHING_TYPED,
  startInputFromParse,
  type CardTimer,
  type Lengths,
  type ParsedStart,
  type Resolved,
  type StartOptions,
  type TaskRef,
} from "./model/choice.ts";
import { choiceOf, defaultMode } from "./model/lengths.ts";

/** Length overrides for the next pomodoro run: this window only, never stored. */
export const useStartLengths = create<{ lengths: Lengths; setLengths: (l: Lengths) => void }>((set) => ({
  lengths: {},
  setLengths: (lengths) => set({ lengths }),
}));

/** Which card the user last touched the chooser for, and the card under the quick box's selection. */
export const useCardChoice = create<{
  card: { key: string; mode: TimerMode | null; allotted_minutes: number | null } | null;
  touchedFor: string | null;
  setCard: (card: { key: string; mode: TimerMode | null; allotted_minutes: number | null } | null) => void;
  touch: () => void;
}>((set, get) => ({
  card: null,
  touchedFor: null,
  setCard: (card) => set({ card }),
  touch: () => set({ touchedFor: get().card?.key ?? null }),
}));

export const cardKeyOfRef = (ref: Pick<TaskRef, "connection_id" | "board_id" | "task_id">) => `${ref.connection_id}:${ref.board_id}:${ref.task_id}`;

function modesFor(settings: UserSettings, space: Space): TimerMode[] {
  return allowedModes(focusBlocksOn(settings, space.kind === "team" ? space.workspace : null));
}

function choiceFrom(settings: UserSettings, space: Space): { choice: StartOptions; fallback: TimerMode; allowed: TimerMode[] } {
  const allowed = modesFor(settings, space);
  const fallback = defaultMode(settings.default_mode, allowed);
  const ui = useUiStore.getState();
  const state = {
    startMode: ui.startMode,
    allotment: ui.allotment,
    startPrivate: ui.startPrivate,
    startTravel: ui.startTravel,
    lengths: useStartLengths.getState().lengths,
  };
  return { choice: choiceOf(state, fallback, allowed, space.kind === "team"), fallback, allowed };
}

/** The choice now, outside components. */
export function currentStartOptions(): StartOptions {
  const me = queryClient.getQueryData<User>(queryKeys.me);
  return choiceFrom(withSettingsDefaults(me?.settings ?? null), currentSpace()).choice;
}

/** A start mode is set: the user chose one other than the default. */
export function hasStartMode(): boolean {
  return useUiStore.getState().startMode !== null;
}

/** Stores a choice: a mode equal to the default is kept as none. */
export function setStartChoice(next: Partial<StartOptions>, fallback: TimerMode): void {
  const ui = useUiStore.getState();
  if (next.mode !== undefined) ui.setStartMode(next.mode === fallback ? null : next.mode);
  if (next.minutes !== undefined) ui.setAllotment(next.minutes);
  if (next.private !== undefined) ui.setStartPrivate(next.private);
  if ("kind" in next) ui.setStartTravel(next.kind === "travel");
  if (next.lengths !== undefined) useStartLengths.getState().setLengths(next.lengths);
}

export interface StartOptionsView {
  choice: StartOptions;
  fallback: TimerMode;
  allowed: TimerMode[];
  teamSpace: boolean;
}

/** [the choice with what it is made of, set the choice]. */
export function useStartOptions(): [StartOptionsView, (next: Partial<StartOptions>) => void] {
  const settings = useSettings();
  const space = useCurrentSpace();
  const startMode = useUiStore((s) => s.startMode);
  const allotment = useUiStore((s) => s.allotment);
  const startPrivate = useUiStore((s) => s.startPrivate);
  const startTravel = useUiStore((s) => s.startTravel);
  const lengths = useStartLengths((s) => s.lengths);
  const view = useMemo(() => {
    const allowed = modesFor(settings, space);
    const fallback = defaultMode(settings.default_mode, allowed);
    const choice = choiceOf({ startMode, allotment, startPrivate, startTravel, lengths }, fallback, allowed, space.kind === "team");
    return { choice, fallback, allowed, teamSpace: space.kind === "team" };
  }, [settings, space, startMode, allotment, startPrivate, startTravel, lengths]);
  const set = useCallback((next: Partial<StartOptions>) => setStartChoice(next, view.fallback), [view.fallback]);
  return [view, set];
}

/**
 * Whether the user picked the timer for a start on this card: for a card with its own timer, they
 * touched the chooser for it; otherwise a start mode is set or they touched the chooser for it.
 */
export function pickedFor(ref: Pick<TaskRef, "connection_id" | "board_id" | "task_id">, card: CardTimer | null | undefined): boolean {
  const touched = useCardChoice.getState().touchedFor === cardKeyOfRef(ref);
  return hasOwnTimer(card) ? touched : hasStartMode() || touched;
}

/** How one start takes the start options. */
export interface StartAsk {
  /** A timer chosen for this start alone (the timer picker, travel from a card's menu); else the start options. */
  choice?: StartOptions;
  /** The user picked the timer for this start, so a card's own timer gives way to the choice. */
  picked?: boolean;
  /** What was typed beside the task: a timer word, a length, an end time. */
  typed?: ParsedStart | null;
}

/**
 * A task's start input by the one start rule (`resolveStartInput`): the choice, what was typed, and
 * the card's own timer, which applies unless the user picked the timer; travel and private always go.
 */
export function cardStartInput(ref: TaskRef, card: CardTimer | null | undefined, ask: StartAsk = {}): Resolved {
  return startInputFromParse(ref, ask.typed ?? NOTHING_TYPED, ask.choice ?? currentStartOptions(), ask.picked ?? false, card ?? null);
}

/** A task's start input with the start options as they stand: mode and lengths, travel, private. */
export function withStartOptions(ref: TaskRef): StartInput {
  return applyStartChoice(ref, currentStartOptions());
}
