// Which settings sections exist for whom, which one shows, and the focus-block choices.
import type { Workspace } from "../../../core/hub/records.ts";
import { settingsTexts as T } from "../texts.ts";

export type SectionEntry = { id: string; label: string };

const entry = (id: keyof typeof T.sections): SectionEntry => ({ id, label: T.sections[id] });

/** The user's own sections; "calendar" only where the Apple helper answers available. */
export function personalSections(appleAvailable: boolean): SectionEntry[] {
  return [
    entry("general"),
    entry("focus"),
    entry("billing"),
    entry("appearance"),
    entry("keyboard"),
    ...(appleAvailable ? [entry("calendar")] : []),
    entry("notifications"),
    entry("connections"),
    entry("integrations"),
    entry("account"),
  ];
}

/** The sections of the space being worked in: the personal space (null) or a team space. */
export function spaceSections(space: Pick<Workspace, "role" | "rhythm"> | null): SectionEntry[] {
  if (!space) return [entry("space.boards"), entry("space.presets")];
  const manages = space.role !== "member";
  const carriesRhythm = space.rhythm !== null && space.rhythm !== undefined;
  return [
    entry("space.members"),
    entry("space.teams"),
    ...(manages ? [entry("space.missive"), entry("space.integrations")] : []),
    entry("space.boards"),
    entry("space.presets"),
    ...(space.role === "owner" ? [entry("space.look")] : []),
    entry("space.rules"),
    ...(carriesRhythm ? [entry("space.focus")] : []),
    { id: "space.leave", label: space.role === "owner" ? T.deleteTeam : T.leaveTeam },
  ];
}

/** The section shown for a stored id: itself when offered, else the space's boards or General. */
export function shownSection(stored: string, personal: SectionEntry[], space: SectionEntry[]): string {
  if (personal.some((s) => s.id === stored) || space.some((s) => s.id === stored)) return stored;
  return stored.startsWith("space.") ? "space.boards" : "general";
}

export const rhythmPresets = [
  { label: "25 / 5", work_minutes: 25, short_break_minutes: 5, long_break_minutes: 15 },
  { label: "50 / 10", work_minutes: 50, short_break_minutes: 10, long_break_minutes: 30 },
  { label: "90 / 20", work_minutes: 90, short_break_minutes: 20, long_break_minutes: 30 },
] as const;

/** The preset whose work and short-break lengths are the settings', or null ("Custom"). */
export function activePreset(settings: { work_minutes: number; short_break_minutes: number }) {
  return rhythmPresets.find((p) => p.work_minutes === settings.work_minutes && p.short_break_minutes === settings.short_break_minutes) ?? null;
}

export const changeoverChoices = [
  { value: "smart", label: "Recommended", help: "Tap to start each block on boards linked to billing; automatic everywhere else." },
  { value: "auto", label: "Automatic", help: "Breaks and blocks start by themselves, right on time." },
  { value: "tap", label: "Tap to start blocks", help: "Breaks start by themselves at the bell; each new block waits for your tap." },
  { value: "manual", label: "Fully manual", help: "The bell waits too: you start every break and every block yourself." },
] as const;

/**
 * What a typed number setting commits: null puts the saved value back (blank, not a number), else the
 * value shown (rounded to 2 decimals below a step of 1, else whole; clamped) and whether it is a change.
 */
export function numberCommit(
  text: string,
  saved: number,
  { min, max, step = 1 }: { min: number; max: number; step?: number },
): { value: number; changed: boolean } | null {
  if (text.trim() === "") return null;
  const n = Number(text);
  if (!Number.isFinite(n)) return null;
  const rounded = step < 1 ? Math.round(n * 100) / 100 : Math.round(n);
  const value = Math.min(max, Math.max(min, rounded));
  return { value, changed: value !== saved };
}
