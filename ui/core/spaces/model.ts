// Pure rules of spaces, members, codes and presence: no React, no clock (now is passed in).
import type { Board, Member, MemberRole, PresenceRow, Workspace } from "../hub/records.ts";
import type { Space } from "../records.ts";
import { boardKeyOf } from "../model/boards/keys.ts";

export const memberPalette = [
  "#8B83F0",
  "#2BC48A",
  "#F0A23C",
  "#F0618B",
  "#3C8DF0",
  "#B46BF0",
  "#3CC6D8",
  "#E5D04A",
  "#F07A4F",
  "#7BC86C",
  "#D86CC8",
  "#9AA7B8",
] as const;

const paletteAt = (n: number) => memberPalette[((Math.trunc(n) % 12) + 12) % 12];

export function memberColor(member: { user_id: number; colour?: string | null }): string {
  return member.colour || paletteAt(member.user_id);
}

export function workspaceColor(workspace: { id: number; colour?: string | null }): string {
  return workspace.colour || paletteAt(workspace.id);
}

export const roleLabels: Record<MemberRole, string> = { owner: "Owner", manager: "Manager", member: "Member" };

export const visibilityRules = {
  everyone: {
    title: "Everyone sees everyone",
    body: "Every member can see every other member’s timer, managers and owner included.",
    memberHint: "You can see everyone’s timers",
  },
  members_see_members: {
    title: "Members see each other",
    body: "Managers and the owner see everyone. Members see other members, but not managers or the owner.",
    memberHint: "You can see other members’ timers",
  },
  managers_only: {
    title: "Managers only",
    body: "Only managers and the owner see timers. Members see just their own.",
    memberHint: "Only managers can see timers. You see your own",
  },
} as const;

export const boardSharingRules = {
  owner: { title: "Only the owner", body: "Nobody else can share a board into this space.", hint: "Only the owner can add boards to this space." },
  managers: {
    title: "Owner and managers",
    body: "Members work on the boards here, but can’t add their own.",
    hint: "Only the owner and managers can add boards to this space.",
  },
  members: {
    title: "Everyone in the space",
    body: "Any member can share one of their boards into this space.",
    hint: "Everyone in the space can add boards to it.",
  },
} as const;

/** The current space from the cached workspaces and the UI store's `spaceId`. */
export function spaceOf(workspaces: Workspace[] | undefined, spaceId: number | null): Space {
  if (spaceId === null || !workspaces) return { kind: "personal" };
  const workspace = workspaces.find((w) => w.id === spaceId);
  return workspace ? { kind: "team", workspace } : { kind: "personal" };
}

export function boardInSpace(board: Pick<Board, "shared">, space: Space): boolean {
  if (space.kind === "team") return board.shared?.workspace_id === space.workspace.id;
  return !board.shared || board.shared.mine;
}

export function canUnshareBoard(board: Pick<Board, "shared" | "provider">, workspaces: Workspace[]): boolean {
  const shared = board.shared;
  if (!shared || shared.mine) return true;
  if (!shared.space_owned) return false;
  if (board.provider !== "native") return true;
  return workspaces.find((w) => w.id === shared.workspace_id)?.role === "owner";
}

/** Board key of a board: "<connection_id>:<board_id>". */
export { boardKeyOf };

/**
 * The space to open after sign-in: the workspace of the last board when it is shared into a listed
 * workspace, else the first workspace; with none, personal (null).
 */
export function pickSpace(workspaces: Workspace[], boards: Board[], lastBoard: string | null | undefined): number | null {
  const board = lastBoard ? boards.find((b) => boardKeyOf(b) === lastBoard) : undefined;
  const sharedInto = board?.shared?.workspace_id;
  if (sharedInto !== undefined && workspaces.some((w) => w.id === sharedInto)) return sharedInto;
  return workspaces[0]?.id ?? null;
}

export function canManageRequests(workspace: Pick<Workspace, "role" | "member_requests">): boolean {
  return workspace.role !== "member" || workspace.member_requests;
}

/** The quick box's space suggestions. */
export function spaceCommands(text: string, workspaces: Workspace[], space: Space): { command: string; label: string }[] {
  let query = text.trim().toLowerCase().replace(/\s+/g, " ");
  for (const prefix of ["switch to ", "go to ", "space ", "open "]) {
    if (query.startsWith(prefix)) {
      query = query.slice(prefix.length);
      break;
    }
  }
  if (query.length < 2) return [];
  const out: { command: string; label: string }[] = [];
  if ("personal".startsWith(query) && space.kind === "team") out.push({ command: "space:personal", label: "Switch to Personal" });
  const currentId = space.kind === "team" ? space.workspace.id : null;
  for (const w of workspaces) {
    if (w.id !== currentId && w.name.toLowerCase().startsWith(query)) out.push({ command: `space:${w.id}`, label: `Switch to ${w.name}` });
  }
  return out;
}

// ---- names and codes ------------------------------------------------------------------------------

const words = (name: string | null | undefined) => (name ?? "").trim().split(/\s+/).filter(Boolean);

export function memberShortNames(members: Pick<Member, "name">[]): string[] {
  const split = members.map((m) => {
    const parts = words(m.name);
    return { first: parts[0] ?? "", rest: parts.slice(1).join(" ") };
  });
  return split.map((me, i) => {
    if (me.first === "") return "?";
    const rivals = split.filter((other, j) => j !== i && other.first.toLowerCase() === me.first.toLowerCase());
    if (rivals.length === 0 || me.rest === "") return me.first;
    const mine = me.rest.toLowerCase();
    let n = 1;
    while (n < me.rest.length && rivals.some((r) => r.rest.toLowerCase().startsWith(mine.slice(0, n)))) n += 1;
    return `${me.first} ${me.rest.slice(0, n)}`;
  });
}

export function nameInitials(name: string | null | undefined): string {
  const parts = words(name);
  if (parts.length === 0) return "?";
  const first = parts[0][0];
  const last = parts.length > 1 ? parts[parts.length - 1][0] : "";
  return (first + last).toUpperCase();
}

export const maxCodeLength = 23;

export function formatInviteCode(text: string): string {
  const clean = text
    .toUpperCase()
    .replace(/[^A-Z0-9]/g, "")
    .slice(0, 20);
  return (clean.match(/.{1,5}/g) ?? []).join("-");
}

// ---- presence -------------------------------------------------------------------------------------

const ordinal = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

const stateRank: Record<PresenceRow["state"], number> = { focus: 0, overtime: 0, paused: 0, break: 1, idle: 2 };

export function comparePresence(a: PresenceRow, b: PresenceRow): number {
  return (
    (stateRank[a.state] ?? 2) - (stateRank[b.state] ?? 2) ||
    (a.session?.started_at ?? 0) - (b.session?.started_at ?? 0) ||
    (a.break_until ?? 0) - (b.break_until ?? 0) ||
    ordinal(b.last_active_at ?? "", a.last_active_at ?? "") ||
    a.name.localeCompare(b.name) ||
    a.user_id - b.user_id
  );
}

export function sortPresence(rows: PresenceRow[]): PresenceRow[] {
  return [...rows].sort(comparePresence);
}
