// Pure rules of teams, roles and presence, the member cards, the team's week and the team window:
// no React, no clock (now is passed in).
import { memberColor, memberPalette, nameInitials, roleLabels, visibilityRules, boardSharingRules } from "../../core/spaces/model.ts";
import { memberActivity, type Activity } from "./presence.ts";
import type { MemberRole, PresenceRow, Session, Team, Workspace } from "../../core/hub/records.ts";
import { isCurrencyCode } from "../../core/model/limits.ts";
import { workedMs } from "../../core/model/worked.ts";
import { formatClock, formatDuration, sessionStateAt } from "../../sessions/model/index.ts";

export { roleLabels as memberRoleLabels, visibilityRules as timerVisibilityTexts, boardSharingRules as boardMakerTexts };
export type TimerVisibility = Workspace["timer_visibility"];
export type BoardMakers = Workspace["board_makers"];
export type PresenceState = Activity;

// ---- roles -----------------------------------------------------------------------------------------

/** Teams, team colours and the teams of a board are managed by anyone but a plain member. */
export const canManageTeams = (role: MemberRole): boolean => role !== "member";

/** Member colours: one's own, and anyone's for the owner and managers. */
export const canEditColour = (viewer: { role: MemberRole; user_id: number }, target: number): boolean => viewer.user_id === target || viewer.role !== "member";

/** The owner changes roles and removes people; the look and the rules are the owner's too. */
export const isOwner = (role: MemberRole): boolean => role === "owner";

/** Owner and managers invite, see the week and edit focus blocks. */
export const canInvite = (role: MemberRole): boolean => role !== "member";

// ---- teams -----------------------------------------------------------------------------------------

export function teamColour(team: Pick<Team, "id" | "colour">): string {
  return team.colour || memberPalette[(((team.id * 3) % 12) + 12) % 12];
}

// ---- presence --------------------------------------------------------------------------------------

export const presenceState = (row: Pick<PresenceRow, "session" | "break_until">, now: number): PresenceState => memberActivity(row, now);

const glowRank: Record<PresenceState, number> = { on: 0, paused: 1, break: 2, idle: 3 };

/** Members in the space's order while at most 6; with more, by glow (ties in the space's order), 6 shown. */
export function membersShown<T extends Pick<PresenceRow, "session" | "break_until">>(
  rows: T[],
  now: number,
  expanded: boolean,
  limit = 6,
): { shown: T[]; more: number } {
  if (rows.length <= limit) return { shown: rows, more: 0 };
  const sorted = rows
    .map((row, i) => ({ row, i, rank: glowRank[presenceState(row, now)] }))
    .sort((a, b) => a.rank - b.rank || a.i - b.i)
    .map((x) => x.row);
  return expanded ? { shown: sorted, more: 0 } : { shown: sorted.slice(0, limit), more: rows.length - limit };
}

export function workingCount(rows: Pick<PresenceRow, "session" | "break_until">[], now: number): number {
  return rows.filter((r) => presenceState(r, now) === "on").length;
}

// ---- member cards -----------------------------------------------------------------------------------

export type CardState = "focus" | "bell" | "overtime" | "paused" | "break" | "idle";
export type CardColour = "focus" | "coral" | "flow" | "amber" | "break" | "muted";

export type CardView = {
  state: CardState;
  time: string | null;
  label: string | null;
  colour: CardColour;
  /** The arc drawn: 0..1 of the ring, in the card's colour. */
  arc: number;
  /** A full circle in the overtime colour. */
  full: boolean;
  dim: boolean;
};

// A card reads its session's fold three times at one tick (state, view, today): fold once.
const lastFold = new WeakMap<Session, { now: number; fold: ReturnType<typeof sessionStateAt> }>();
function foldOf(session: Session, now: number): ReturnType<typeof sessionStateAt> {
  const kept = lastFold.get(session);
  if (kept && kept.now === now) return kept.fold;
  const fold = sessionStateAt(session, now);
  lastFold.set(session, { now, fold });
  return fold;
}

export function cardState(row: Pick<PresenceRow, "session" | "break_until">, now: number): CardState {
  if (row.session) {
    const phase = foldOf(row.session, now).phase;
    if (phase === "break" || phase === "break_over") return "break";
    if (phase === "paused") return "paused";
    if (phase === "overtime") return "overtime";
    if (phase === "bell") return "bell";
    return "focus";
  }
  return row.break_until !== null && row.break_until > now ? "break" : "idle";
}

/** Big time, label, colour and ring of a member's card at `now`. */
export function cardView(row: Pick<PresenceRow, "session" | "break_until" | "break_minutes">, now: number): CardView {
  const state = cardState(row, now);
  const session = row.session;
  if (!session) {
    if (state === "break" && row.break_until !== null) {
      const left = row.break_until - now;
      const total = (row.break_minutes ?? 5) * 60_000;
      return { state, time: formatClock(left), label: "On a break", colour: "break", arc: clamp01(left / total), full: false, dim: false };
    }
    return { state, time: null, label: null, colour: "muted", arc: 0, full: false, dim: false };
  }
  const fold = foldOf(session, now);
  const travel = session.kind === "travel";
  switch (state) {
    case "break": {
      const over = fold.phase === "break_over";
      const left = over || fold.breakEndsAt === null ? 0 : fold.breakEndsAt - now;
      const arc = fold.breakMs > 0 ? clamp01(left / fold.breakMs) : 0;
      return { state, time: over ? "00:00" : formatClock(left), label: "On a break", colour: "break", arc, full: false, dim: false };
    }
    case "paused": {
      const since = fold.current ? now - fold.current.start_at : 0;
      return { state, time: formatClock(since), label: "Interrupted", colour: "coral", arc: fold.progress, full: false, dim: true };
    }
    case "overtime": {
      const overMs = fold.rhythm ? fold.blockOvertimeMs : fold.overtimeMs;
      const allotted = session.mode === "allotted";
      return {
        state,
        time: `+${formatClock(overMs)}`,
        label: allotted ? "Over allotment" : "Flow overtime",
        colour: allotted ? "amber" : "flow",
        arc: 1,
        full: true,
        dim: false,
      };
    }
    case "bell":
      return { state, time: "00:00", label: "Block complete", colour: "focus", arc: 1, full: false, dim: false };
    default: {
      const open = session.mode === "open";
      const time = formatClock(open ? fold.activeMs : fold.remainingMs);
      const label = travel ? "Travelling" : open ? "Focus · elapsed" : "Focus · left";
      const arc = open ? (fold.activeMs % 3_600_000) / 3_600_000 : fold.progress;
      return { state, time, label, colour: travel ? "break" : "focus", arc, full: false, dim: false };
    }
  }
}

const clamp01 = (n: number) => (Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0);

/**
 * The time a card is drawn at: the second while its timer or break runs, else the minute (its "Last
 * active" line moves by minutes), never before a break that has just ended.
 */
export function cardNow(row: Pick<PresenceRow, "session" | "break_until">, now: number): number {
  if (row.session !== null || (row.break_until !== null && row.break_until > now)) return now;
  return Math.max(now - (now % 60_000), row.break_until ?? 0);
}

/** The task line when there is no session: a standalone break, else the last activity. */
export function lastActiveText(row: Pick<PresenceRow, "break_until" | "last_active_at">, now: number, startOfToday: number): string {
  if (row.break_until !== null && row.break_until > now) return "Stepped away after a block";
  const at = row.last_active_at ? Date.parse(row.last_active_at) : NaN;
  if (!Number.isFinite(at) || at < startOfToday) return "Not active today";
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return "Last active just now";
  if (minutes < 60) return `Last active ${minutes}m ago`;
  return `Last active ${Math.floor(minutes / 60)}h ago`;
}

/** Footer "Today": the day's focus plus the running session's focus and overtime, and the blocks. */
export function todayText(row: Pick<PresenceRow, "today" | "session">, now: number): string {
  let seconds = row.today?.focus_seconds ?? 0;
  if (row.session) {
    seconds += workedMs(foldOf(row.session, now)) / 1000;
  }
  const time = seconds < 60 ? "0m" : formatDuration(seconds);
  const blocks = row.today?.blocks ?? 0;
  return blocks > 0 ? `${time} · ${blocks} block${blocks === 1 ? "" : "s"}` : time;
}

/**
 * Rows shown on the Team screen: the user's own first, following the local running session when
 * it is on a board of this space (or none runs); the others in the hub's order.
 */
export function withOwnRow(
  rows: PresenceRow[],
  ownId: number,
  local: { loaded: boolean; session: Session | null; onSpaceBoard: boolean; breakRunning: boolean },
): PresenceRow[] {
  const own = rows.find((r) => r.user_id === ownId);
  const others = rows.filter((r) => r.user_id !== ownId);
  if (!own) return others;
  let mine = own;
  if (local.loaded) {
    if (local.session && !local.onSpaceBoard) mine = own;
    else if (!local.session && local.breakRunning) mine = { ...own, session: null };
    else mine = { ...own, session: local.session, break_until: null };
  }
  return [mine, ...others];
}

/** The note under the cards when at most one row is visible. */
export function loneNote(workspace: Pick<Workspace, "role" | "timer_visibility" | "member_count">, visibleRows: number): string | null {
  if (visibleRows > 1) return null;
  if (workspace.role === "member" && workspace.timer_visibility === "managers_only") {
    return "Timers in this team are visible to managers only, so you see just your own.";
  }
  if (workspace.member_count <= 1) {
    return workspace.role === "member" ? "It’s just you so far." : "It’s just you so far. Invite teammates from Manage and their timers appear here, live.";
  }
  return "No one else’s timer is visible to you in this team.";
}

export function roleLine(role: MemberRole): string {
  return role === "owner" ? "You’re the owner" : role === "manager" ? "You’re a manager" : "You’re a member";
}

export function visibilityHint(workspace: Pick<Workspace, "role" | "timer_visibility">): string {
  return workspace.role === "member" ? visibilityRules[workspace.timer_visibility].memberHint : "You can see everyone’s timers";
}

// ---- the team window ---------------------------------------------------------------------------------

export function teamWindowColumns(rows: number): number {
  return rows <= 2 ? 1 : rows <= 6 ? 2 : 3;
}

export function teamWindowWidth(rows: number, scale: number, availableWidth: number): number {
  const columns = teamWindowColumns(rows);
  return Math.min(availableWidth - 40, Math.round((columns * 232 + (columns - 1) * 12 + 32) * scale));
}

export function teamWindowHeight(contentHeight: number, scale: number, availableHeight: number): number {
  return Math.max(240, Math.min(availableHeight - 40, Math.round((40 + contentHeight + 16) * scale)));
}

/** "false" keeps the team window normal; anything else, or nothing, keeps it on top. */
export const onTopFromStored = (stored: string | null | undefined): boolean => stored !== "false";

// ---- the team's week ---------------------------------------------------------------------------------

const monthShort = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const pad = (n: number) => String(n).padStart(2, "0");

/** Monday of the week `offset` weeks from the week holding `today` (a local date), read at local noon. */
export function weekStart(today: Date, offset: number): Date {
  const noon = new Date(today.getFullYear(), today.getMonth(), today.getDate(), 12);
  const back = (noon.getDay() + 6) % 7;
  return new Date(noon.getFullYear(), noon.getMonth(), noon.getDate() - back + offset * 7, 12);
}

export const dateKey = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

/** The offset after stepping: never past this week. */
export const stepWeek = (offset: number, by: -1 | 1): number => Math.min(0, offset + by);

export function weekLabel(offset: number, start: Date): string {
  if (offset === 0) return "This week";
  if (offset === -1) return "Last week";
  const end = new Date(start.getFullYear(), start.getMonth(), start.getDate() + 6, 12);
  const sameMonth = end.getMonth() === start.getMonth();
  return `${start.getDate()}${sameMonth ? "" : ` ${monthShort[start.getMonth()]}`} – ${end.getDate()} ${monthShort[end.getMonth()]}`;
}

/** A week's duration cell: a duration from 60 seconds, else a dash. */
export const weekCell = (seconds: number): string => (seconds >= 60 ? formatDuration(seconds) : "—");

// ---- space settings ------------------------------------------------------------------------------------

/** Expiry text of an invite. */
export function inviteExpiry(expiresAt: string | null | undefined, now: number): string | null {
  if (expiresAt === null || expiresAt === undefined) return "No expiry";
  const at = Date.parse(expiresAt);
  if (!Number.isFinite(at)) return null;
  const left = at - now;
  if (left <= 0) return "Expired";
  const days = Math.round(left / 86_400_000);
  if (days >= 1) return `Expires in ${days} day${days === 1 ? "" : "s"}`;
  const hours = Math.floor(left / 3_600_000);
  if (hours >= 1) return `Expires in ${hours}h`;
  return "Expires within the hour";
}

/** The currency field: upper case as typed; a save needs three letters A–Z. */
export const currencyInput = (text: string): string => text.toUpperCase().slice(0, 3);
export const currencyError = (text: string): string | null => (isCurrencyCode(text) ? null : "Three letters, like GBP, EUR or USD.");

export type RhythmKey = "work_minutes" | "short_break_minutes" | "long_break_minutes" | "long_break_every";
export const rhythmLimits: Record<RhythmKey, { label: string; min: number; max: number; unit: string }> = {
  work_minutes: { label: "Block", min: 5, max: 180, unit: "min" },
  short_break_minutes: { label: "Short break", min: 1, max: 60, unit: "min" },
  long_break_minutes: { label: "Long break", min: 1, max: 60, unit: "min" },
  long_break_every: { label: "Long break every", min: 0, max: 12, unit: "blocks" },
};

/** Every field checked: the values to send (empty as null), or the message of each bad field. */
export function checkRhythm(fields: Record<RhythmKey, string>): { values: Record<RhythmKey, number | null> } | { errors: Partial<Record<RhythmKey, string>> } {
  const values = {} as Record<RhythmKey, number | null>;
  const errors: Partial<Record<RhythmKey, string>> = {};
  for (const key of Object.keys(rhythmLimits) as RhythmKey[]) {
    const { min, max, unit } = rhythmLimits[key];
    const text = fields[key].trim();
    if (text === "") {
      values[key] = null;
      continue;
    }
    const n = /^\d+$/.test(text) ? Number(text) : NaN;
    if (!Number.isInteger(n) || n < min || n > max) errors[key] = `${min}–${max} ${unit}, or empty for each member’s own.`;
    else values[key] = n;
  }
  return Object.keys(errors).length > 0 ? { errors } : { values };
}

/** Whether text is at most one grapheme (one emoji, flags and families included). */
export function isSingleGrapheme(text: string): boolean {
  const Segmenter = (Intl as unknown as { Segmenter?: new (l?: string, o?: { granularity: string }) => { segment(t: string): Iterable<unknown> } }).Segmenter;
  if (Segmenter) return [...new Segmenter(undefined, { granularity: "grapheme" }).segment(text)].length <= 1;
  // Without a segmenter: code points joined by zero-width joiners, variation selectors and skin tones.
  const parts = text.replace(/\u200D\p{Extended_Pictographic}/gu, "").replace(/\uFE0E|\uFE0F|\u20E3|[\u{1F3FB}-\u{1F3FF}]/gu, "");
  const flags = parts.replace(/\p{Regional_Indicator}{2}/gu, "F");
  return [...flags].length <= 1;
}

/** The icon names a space may show. */
export const spaceIconNames = [
  "briefcase",
  "building",
  "rocket",
  "hammer",
  "wrench",
  "code",
  "palette",
  "camera",
  "headphones",
  "bag",
  "truck",
  "leaf",
  "heart",
  "star",
  "zap",
  "flask",
  "cap",
  "book",
  "megaphone",
  "globe",
  "coffee",
  "home",
  "users",
  "package",
] as const;

/** Copies through the clipboard, else a hidden text area and the page's copy command. */
export async function copyChain(text: string, ways: { clipboard: (t: string) => Promise<void>; fallback: (t: string) => boolean }): Promise<boolean> {
  try {
    await ways.clipboard(text);
    return true;
  } catch {
    try {
      return ways.fallback(text);
    } catch {
      return false;
    }
  }
}

export const inviteMessage = (code: string) => `Join my team on Vantle: open the app, choose Create account, and enter this invite code: ${code}`;

// ---- glows on cards -----------------------------------------------------------------------------------

export type CardGlowMember = { user_id: number; initials: string; colour: string; glow: "on" | "paused" | "break" };

/** The card's outline shadow from the members not on a break: one ring and blur, or a split edge for two. */
export function cardGlowShadow(members: CardGlowMember[]): string | null {
  const lit = members.filter((m) => m.glow !== "break");
  if (lit.length === 0) return null;
  const mix = (colour: string, pct: number) => `color-mix(in srgb, ${colour} ${pct}%, transparent)`;
  if (lit.length === 1) {
    const [m] = lit;
    const on = m!.glow === "on";
    return `0 0 0 1px ${mix(m!.colour, on ? 70 : 32)}, 0 0 16px ${mix(m!.colour, on ? 60 : 22)}`;
  }
  const [a, b] = lit;
  return `-2px 0 0 0 ${mix(a!.colour, a!.glow === "on" ? 70 : 32)}, 2px 0 0 0 ${mix(b!.colour, b!.glow === "on" ? 70 : 32)}`;
}

/** Up to three initials, and how many more. */
export function glowInitials(members: CardGlowMember[]): { shown: CardGlowMember[]; more: number } {
  return { shown: members.slice(0, 3), more: Math.max(0, members.length - 3) };
}

/** A list row's 3-pixel left bar: one colour, or two halves; strong while someone is on. */
export function rowGlowBar(members: CardGlowMember[]): { colours: string[]; opacity: number } | null {
  const lit = members.filter((m) => m.glow !== "break");
  if (lit.length === 0) return null;
  return { colours: lit.slice(0, 2).map((m) => m.colour), opacity: lit.some((m) => m.glow === "on") ? 0.9 : 0.4 };
}

// ---- people on cards ------------------------------------------------------------------------------------

export const peopleTexts = {
  me: "Me",
  nobody: "Nobody to give it to",
  loading: "…",
  othersLocked: "The owner and managers give cards to others",
  give: (who: string) => `Give it to ${who}`,
  take: (who: string) => `Take ${who} off it`,
  assignedTo: (names: string[]) => `Assigned to ${names.join(", ")}`,
} as const;

export type AssigneeRing = { id: string; name: string; initials: string; colour: string | null };

/** Up to three overlapping initials and "+<n>"; a ring takes the colour of the space member with the same id. */
export function assigneeStack(
  assignees: readonly { id: string | number; name: string }[],
  members: readonly { user_id: number; colour?: string | null }[],
): { shown: AssigneeRing[]; more: number; label: string } | null {
  if (assignees.length === 0) return null;
  const rings = assignees.map((a) => {
    const member = members.find((m) => String(m.user_id) === String(a.id));
    return { id: String(a.id), name: a.name, initials: nameInitials(a.name), colour: member ? memberColor(member) : null };
  });
  return { shown: rings.slice(0, 3), more: Math.max(0, rings.length - 3), label: peopleTexts.assignedTo(assignees.map((a) => a.name)) };
}

export type PeopleChip = { id: string; label: string; active: boolean; disabled: boolean; title: string };

/** The board's people as chips: "Me" for the user; a plain member of the space may only give or take themself. */
export function peopleChips(
  people: readonly { id: string | number; name: string; me: boolean }[],
  chosen: readonly string[],
  plainMember: boolean,
): PeopleChip[] {
  return people.map((p) => {
    const id = String(p.id);
    const active = chosen.includes(id);
    const disabled = plainMember && !p.me;
    const who = p.me ? "yourself" : p.name;
    return {
      id,
      label: p.me ? peopleTexts.me : p.name,
      active,
      disabled,
      title: disabled ? peopleTexts.othersLocked : active ? peopleTexts.take(who) : peopleTexts.give(who),
    };
  });
}

export const togglePerson = (chosen: readonly string[], id: string): string[] => (chosen.includes(id) ? chosen.filter((x) => x !== id) : [...chosen, id]);
