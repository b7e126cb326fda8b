// Workspaces on the stand-in hub: membership and rights, invites and seats, join codes, and board
// sharing (with the teams a shared board is kept to). Every right is checked here; the page only hides
// controls. What teammates see of each other's timers is worked out in teams/presence.ts.
import { randomInt } from "node:crypto";
import type { Invite, Member, MemberRole, Workspace } from "../../../ui/core/hub/records.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, notFound } from "../core/http.ts";

export type WorkspaceSettings = Partial<Workspace> & { join_code?: string; seat_limit?: number | null };

/** A workspace as the spaces query reads it, with the reader's role. */
export type WorkspaceRow = {
  id: number;
  name: string;
  colour: string | null;
  icon: string | null;
  logo_url: string | null;
  settings: string;
  role: Workspace["role"];
  member_count: number;
  invite_count?: number;
};

export function workspaceJson(row: WorkspaceRow): Workspace {
  const s = parseJson<Partial<Workspace>>(row.settings, {});
  return {
    id: row.id,
    name: row.name,
    colour: row.colour,
    icon: row.icon,
    logo_url: row.logo_url,
    role: row.role,
    can_make_boards: row.role !== "member" || (s.board_makers ?? "members") === "members",
    member_count: row.member_count,
    blocks: s.blocks ?? null,
    rhythm: s.rhythm ?? { work_minutes: null, short_break_minutes: null, long_break_minutes: null, long_break_every: null, locked: false },
    currency: s.currency ?? null,
    timer_visibility: s.timer_visibility ?? "everyone",
    board_makers: s.board_makers ?? "members",
    member_requests: s.member_requests ?? false,
    team_sees_prices: s.team_sees_prices ?? false,
    // Stored as a switch before it named people: an old switch counts as nobody named.
    job_changes_notify: Array.isArray(s.job_changes_notify) ? s.job_changes_notify : [],
    // Pending invites hold a seat until they are answered or withdrawn.
    seats: { used: row.member_count + (row.invite_count ?? 0), limit: (s as { seat_limit?: number | null }).seat_limit ?? null },
  };
}

export function userWorkspaces(hub: Hub, userId: number): Workspace[] {
  const rows = hub.db
    .prepare(
      `SELECT w.*, m.role AS role,
         (SELECT COUNT(*) FROM workspace_members c WHERE c.workspace_id = w.id) AS member_count,
         (SELECT COUNT(*) FROM workspace_invites i WHERE i.workspace_id = w.id) AS invite_count
       FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.id
       WHERE m.user_id = ? ORDER BY w.id`,
    )
    .all(userId) as WorkspaceRow[];
  return rows.map(workspaceJson);
}

type Row = WorkspaceRow & { invite_count: number };

export const spaceTexts = {
  notMember: "That space doesn’t exist or you’re not in it.",
  managersOnly: "Only the owner and managers can do that.",
  ownerOnly: "Only the owner can do that.",
  noSeats: "This space has no free seats.",
  badCode: "That code isn’t valid.",
  otherAddress: "That code was sent to another email address. Sign in with that address to use it.",
  expiredCode: "That invite has expired. Ask for a new one.",
  ownerLeaves: "The owner can’t leave the space. Delete it instead, or make someone else the owner first.",
} as const;

const codeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

/** 20 letters and digits: the code a teammate types to join. */
export function newJoinCode(): string {
  let code = "";
  for (let i = 0; i < 20; i++) code += codeAlphabet[randomInt(codeAlphabet.length)];
  return code;
}

export const cleanCode = (text: string) => text.toUpperCase().replace(/[^A-Z0-9]/g, "");

function row(hub: Hub, workspaceId: number, userId: number): Row | undefined {
  return hub.db
    .prepare(
      `SELECT w.*, m.role AS role,
         (SELECT COUNT(*) FROM workspace_members c WHERE c.workspace_id = w.id) AS member_count,
         (SELECT COUNT(*) FROM workspace_invites i WHERE i.workspace_id = w.id) AS invite_count
       FROM workspaces w JOIN workspace_members m ON m.workspace_id = w.id
       WHERE w.id = ? AND m.user_id = ?`,
    )
    .get(workspaceId, userId) as Row | undefined;
}

export function settingsOf(hub: Hub, workspaceId: number): WorkspaceSettings {
  const found = hub.db.prepare("SELECT settings FROM workspaces WHERE id = ?").get(workspaceId) as { settings: string } | undefined;
  return parseJson<WorkspaceSettings>(found?.settings, {});
}

export function writeSettings(hub: Hub, workspaceId: number, patch: WorkspaceSettings): void {
  const merged = { ...settingsOf(hub, workspaceId), ...patch };
  hub.db.prepare("UPDATE workspaces SET settings = ? WHERE id = ?").run(JSON.stringify(merged), workspaceId);
}

/** The caller's role in a space; a space the caller is not in answers 404, as if it did not exist. */
export function roleIn(hub: Hub, workspaceId: number, userId: number): MemberRole {
  const found = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(workspaceId, userId) as
    { role: MemberRole } | undefined;
  if (!found) throw notFound(spaceTexts.notMember);
  return found.role;
}

export function requireManager(hub: Hub, workspaceId: number, userId: number): MemberRole {
  const role = roleIn(hub, workspaceId, userId);
  if (role === "member") throw forbidden(spaceTexts.managersOnly);
  return role;
}

export function requireOwner(hub: Hub, workspaceId: number, userId: number): void {
  if (roleIn(hub, workspaceId, userId) !== "owner") throw forbidden(spaceTexts.ownerOnly);
}

export function members(hub: Hub, workspaceId: number): Member[] {
  return hub.db
    .prepare(
      `SELECT m.user_id, u.name, u.email, m.role, m.colour FROM workspace_members m JOIN users u ON u.id = m.user_id
       WHERE m.workspace_id = ? ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'manager' THEN 1 ELSE 2 END, u.name, m.user_id`,
    )
    .all(workspaceId) as Member[];
}

export function invites(hub: Hub, workspaceId: number): Invite[] {
  return hub.db.prepare("SELECT id, email, role, code, expires_at FROM workspace_invites WHERE workspace_id = ? ORDER BY id DESC").all(workspaceId) as Invite[];
}

/** How long an invite's code works. */
export const inviteDays = 7;

/** The workspace with its members and invites, as the caller sees it; the join code for managers. */
export function workspaceDetail(hub: Hub, workspaceId: number, userId: number): Workspace & { join_code?: string } {
  const found = row(hub, workspaceId, userId);
  if (!found) throw notFound(spaceTexts.notMember);
  const detail: Workspace & { join_code?: string } = {
    ...workspaceJson(found),
    members: members(hub, workspaceId),
    invites: found.role === "member" ? [] : invites(hub, workspaceId),
  };
  if (found.role !== "member") detail.join_code = settingsOf(hub, workspaceId).join_code;
  return detail;
}

export function seatsFree(hub: Hub, workspaceId: number): boolean {
  const limit = settingsOf(hub, workspaceId).seat_limit;
  if (limit === null || limit === undefined) return true;
  const { used } = hub.db
    .prepare(`SELECT (SELECT COUNT(*) FROM workspace_members WHERE workspace_id = ?) + (SELECT COUNT(*) FROM workspace_invites WHERE workspace_id = ?) AS used`)
    .get(workspaceId, workspaceId) as { used: number };
  return used < limit;
}

export function createWorkspace(hub: Hub, userId: number, name: string, blocks: boolean | null): number {
  return hub.db.transaction(() => {
    const settings: WorkspaceSettings = { join_code: newJoinCode() };
    if (blocks !== null) settings.blocks = blocks;
    const made = hub.db.prepare("INSERT INTO workspaces (name, settings, created_at) VALUES (?, ?, ?)").run(name, JSON.stringify(settings), hub.clock.iso());
    const id = Number(made.lastInsertRowid);
    hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, 'owner')").run(id, userId);
    return id;
  })();
}

/** The role of whoever joins with a space's own code: an invite's role goes only with that invite's code. */
export const joinCodeRole: MemberRole = "member";

/**
 * Joins with a code. An invite's own code works only for the address it was sent to and until it
 * expires, and gives the invite's role. The space's join code works for anyone while a seat is free
 * and gives the space's default role, whatever invite the caller's address holds: an expired invite
 * grants nothing, and a live one lends only the seat it holds. Either way the address's invite is
 * used up.
 */
export function joinWithCode(hub: Hub, userId: number, email: string, code: string): number {
  const wanted = cleanCode(code);
  if (wanted.length !== 20) throw invalid({ code: spaceTexts.badCode });
  const byInvite = hub.db.prepare("SELECT id, workspace_id, email, role, expires_at FROM workspace_invites WHERE code = ?").get(wanted) as
    { id: number; workspace_id: number; email: string; role: MemberRole; expires_at: string | null } | undefined;
  const live = (expiresAt: string | null) => expiresAt === null || Date.parse(expiresAt) > hub.clock.now();
  let targetId: number;
  let role: MemberRole = joinCodeRole;
  if (byInvite) {
    if (byInvite.email.toLowerCase() !== email.toLowerCase()) throw invalid({ code: spaceTexts.otherAddress });
    if (!live(byInvite.expires_at)) throw invalid({ code: spaceTexts.expiredCode });
    targetId = byInvite.workspace_id;
    role = byInvite.role === "manager" ? "manager" : "member";
  } else {
    const all = hub.db.prepare("SELECT id, settings FROM workspaces").all() as { id: number; settings: string }[];
    const target = all.find((w) => parseJson<WorkspaceSettings>(w.settings, {}).join_code === wanted);
    if (!target) throw invalid({ code: spaceTexts.badCode });
    targetId = target.id;
  }
  const already = hub.db.prepare("SELECT 1 FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(targetId, userId);
  if (already) return targetId;
  const invite = hub.db.prepare("SELECT id, expires_at FROM workspace_invites WHERE workspace_id = ? AND email = ?").get(targetId, email) as
    { id: number; expires_at: string | null } | undefined;
  // A live invite already holds its seat; anyone else needs a free one.
  const heldSeat = !!invite && live(invite.expires_at);
  if (!heldSeat && !seatsFree(hub, targetId)) throw invalid({ code: spaceTexts.noSeats });
  hub.db.transaction(() => {
    hub.db.prepare("INSERT INTO workspace_members (workspace_id, user_id, role) VALUES (?, ?, ?)").run(targetId, userId, role);
    if (invite) hub.db.prepare("DELETE FROM workspace_invites WHERE id = ?").run(invite.id);
  })();
  return targetId;
}

// ---- boards shared into spaces and boards hidden ---------------------------------------------------

/** Used by the visibility check of a shared board: `s` is the share, `m` the viewer's membership. */
export const teamLimitSql = `(m.role <> 'member'
  OR NOT EXISTS (SELECT 1 FROM team_boards tb JOIN teams t ON t.id = tb.team_id
    WHERE t.workspace_id = s.workspace_id AND tb.board_id = s.board_id AND tb.provider = COALESCE(c.provider, ''))
  OR EXISTS (SELECT 1 FROM team_boards tb JOIN teams t ON t.id = tb.team_id JOIN team_members tm ON tm.team_id = t.id
    WHERE t.workspace_id = s.workspace_id AND tb.board_id = s.board_id AND tb.provider = COALESCE(c.provider, '') AND tm.user_id = m.user_id))`;

export type ShareRow = { user_id: number; connection_id: number; board_id: string; workspace_id: number; space_owned: number };

export function shareOf(hub: Hub, connectionId: number, boardId: string): ShareRow | undefined {
  return hub.db.prepare("SELECT * FROM board_shares WHERE connection_id = ? AND board_id = ?").get(connectionId, boardId) as ShareRow | undefined;
}

/** The `shared` field of a board as one user sees it. */
export function sharedField(hub: Hub, share: ShareRow | undefined, viewerId: number): Record<string, unknown> | null {
  if (!share) return null;
  const space = hub.db.prepare("SELECT name FROM workspaces WHERE id = ?").get(share.workspace_id) as { name: string } | undefined;
  const owner = hub.db.prepare("SELECT name FROM users WHERE id = ?").get(share.user_id) as { name: string } | undefined;
  return {
    workspace_id: share.workspace_id,
    workspace_name: space?.name ?? "",
    owner_name: owner?.name ?? "",
    mine: share.user_id === viewerId,
    space_owned: share.space_owned === 1,
  };
}

/** Boards shared into the spaces a user is in, for the boards list of that user. */
export function boardsSharedWith(hub: Hub, userId: number): ShareRow[] {
  return hub.db
    .prepare(
      `SELECT s.* FROM board_shares s JOIN workspace_members m ON m.workspace_id = s.workspace_id
       LEFT JOIN connections c ON c.id = s.connection_id
       WHERE m.user_id = ? AND s.user_id <> ? AND ${teamLimitSql}`,
    )
    .all(userId, userId) as ShareRow[];
}

export function hiddenBoards(hub: Hub, userId: number): Set<string> {
  const rows = hub.db.prepare("SELECT connection_id, board_id FROM board_hidden WHERE user_id = ?").all(userId) as {
    connection_id: number;
    board_id: string;
  }[];
  return new Set(rows.map((r) => `${r.connection_id}:${r.board_id}`));
}

export function setHidden(hub: Hub, userId: number, connectionId: number, boardIds: string[], hidden: boolean): void {
  const add = hub.db.prepare("INSERT OR IGNORE INTO board_hidden (user_id, connection_id, board_id) VALUES (?, ?, ?)");
  const drop = hub.db.prepare("DELETE FROM board_hidden WHERE user_id = ? AND connection_id = ? AND board_id = ?");
  hub.db.transaction(() => {
    for (const id of boardIds) (hidden ? add : drop).run(userId, connectionId, id);
  })();
}

// ---- Where new boards, presets and bundles go -------------------------------------------------

function memberRole(hub: Hub, workspaceId: number, userId: number): string | null {
  const row = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(workspaceId, userId) as
    { role: string } | undefined;
  return row?.role ?? null;
}

/** Whether the user may add boards, presets and bundles to a team space (their role and its rule). */
export function mayMakeIn(hub: Hub, workspaceId: number, userId: number): boolean {
  const role = memberRole(hub, workspaceId, userId);
  if (role === null) return false;
  const makers = (settingsOf(hub, workspaceId) as { board_makers?: string }).board_makers ?? "members";
  if (role === "owner") return true;
  if (role === "manager") return makers !== "owner";
  return makers === "members";
}

/** The space a new preset, bundle or board goes to: the asked team space when allowed, else personal (null). */
export function spaceFor(hub: Hub, userId: number, asked: unknown): number | null {
  if (asked === null || asked === undefined) return null;
  const id = Number(asked);
  if (!Number.isInteger(id) || memberRole(hub, id, userId) === null) throw notFound("That space doesn't exist.");
  return mayMakeIn(hub, id, userId) ? id : null;
}
