// Teams inside a space, the boards they limit, and the team's week. Rights are checked here: only
// the owner and managers manage teams and see the week.
import type { Team } from "../../../ui/core/hub/records.ts";
import { addDays, isKnownZone, pad2, zoneClock, zoneInstant, type CalendarDate } from "../../../ui/core/model/dates.ts";
import type { Statement } from "better-sqlite3";
import type { Hub } from "../core/hub.ts";
import { missiveTeamIdOf } from "../integrations/missive.ts";
import { invalid, notFound } from "../core/http.ts";
import { members, requireManager } from "../spaces/spaces.ts";
import { sessionTables } from "../sessions/sessions.ts";
import { boardsDb } from "../boards/boardsStore.ts";
import { reachesBoard, reachTexts } from "../boards/reach.ts";

export const teamTexts = {
  nameEmpty: "Give the team a name.",
  nameLong: "Team names are at most 80 characters.",
  colour: "Pick a colour like #8B83F0.",
  outsider: "Everyone in a team needs to be in this space.",
  unknownTeam: "That team isn’t in this space.",
  gone: "That team doesn’t exist.",
  board: "Name the board.",
  weekStart: "Give the week’s first day as a date, like 2026-03-02.",
  zone: "That time zone isn’t known.",
} as const;

const colourShape = /^#[0-9A-Fa-f]{6}$/;

type TeamRow = { id: number; name: string; colour: string | null; missive_team_id: string | null };

export function teamsOf(hub: Hub, workspaceId: number): Team[] {
  const rows = hub.db.prepare("SELECT id, name, colour, missive_team_id FROM teams WHERE workspace_id = ? ORDER BY id").all(workspaceId) as TeamRow[];
  const people = hub.db.prepare("SELECT user_id FROM team_members WHERE team_id = ? ORDER BY user_id");
  const boards = hub.db.prepare("SELECT provider, board_id FROM team_boards WHERE team_id = ? ORDER BY provider, board_id");
  return rows.map((row) => ({
    ...row,
    member_ids: (people.all(row.id) as { user_id: number }[]).map((p) => p.user_id),
    boards: boards.all(row.id) as { provider: string; board_id: string }[],
  }));
}

export function teamOf(hub: Hub, workspaceId: number, teamId: number): Team {
  const team = teamsOf(hub, workspaceId).find((t) => t.id === teamId);
  if (!team) throw notFound(teamTexts.gone);
  return team;
}

export function checkTeamName(value: unknown): string {
  const name = typeof value === "string" ? value.trim() : "";
  if (name === "") throw invalid({ name: teamTexts.nameEmpty });
  if ([...name].length > 80) throw invalid({ name: teamTexts.nameLong });
  return name;
}

function checkMembers(hub: Hub, workspaceId: number, value: unknown): number[] {
  if (!Array.isArray(value)) throw invalid({ member_ids: teamTexts.outsider });
  const inSpace = new Set(members(hub, workspaceId).map((m) => m.user_id));
  const ids = [...new Set(value)];
  if (!ids.every((id) => typeof id === "number" && inSpace.has(id))) throw invalid({ member_ids: teamTexts.outsider });
  return ids as number[];
}

function checkColour(value: unknown): string | null {
  if (value === null) return null;
  if (typeof value === "string" && colourShape.test(value)) return value.toUpperCase();
  throw invalid({ colour: teamTexts.colour });
}

export function createTeam(hub: Hub, workspaceId: number, userId: number, f: Record<string, unknown>): Team {
  requireManager(hub, workspaceId, userId);
  const name = checkTeamName(f.name);
  const colour = "colour" in f ? checkColour(f.colour) : null;
  const people = "member_ids" in f ? checkMembers(hub, workspaceId, f.member_ids) : [];
  const missive = "missive_team_id" in f ? missiveTeamIdOf(f.missive_team_id) : null;
  const id = hub.db.transaction(() => {
    const made = hub.db
      .prepare("INSERT INTO teams (workspace_id, name, colour, missive_team_id, created_at) VALUES (?, ?, ?, ?, ?)")
      .run(workspaceId, name, colour, missive, hub.clock.iso());
    const teamId = Number(made.lastInsertRowid);
    const add = hub.db.prepare("INSERT INTO team_members (team_id, user_id) VALUES (?, ?)");
    for (const person of people) add.run(teamId, person);
    return teamId;
  })();
  return teamOf(hub, workspaceId, id);
}

export function updateTeam(hub: Hub, workspaceId: number, teamId: number, userId: number, f: Record<string, unknown>): Team {
  requireManager(hub, workspaceId, userId);
  teamOf(hub, workspaceId, teamId);
  const name = "name" in f ? checkTeamName(f.name) : undefined;
  const colour = "colour" in f ? checkColour(f.colour) : undefined;
  const people = "member_ids" in f ? checkMembers(hub, workspaceId, f.member_ids) : undefined;
  const missive = "missive_team_id" in f ? missiveTeamIdOf(f.missive_team_id) : undefined;
  hub.db.transaction(() => {
    if (missive !== undefined) hub.db.prepare("UPDATE teams SET missive_team_id = ? WHERE id = ?").run(missive, teamId);
    if (name !== undefined) hub.db.prepare("UPDATE teams SET name = ? WHERE id = ?").run(name, teamId);
    if (colour !== undefined) hub.db.prepare("UPDATE teams SET colour = ? WHERE id = ?").run(colour, teamId);
    if (people !== undefined) {
      hub.db.prepare("DELETE FROM team_members WHERE team_id = ?").run(teamId);
      const add = hub.db.prepare("INSERT INTO team_members (team_id, user_id) VALUES (?, ?)");
      for (const person of people) add.run(teamId, person);
    }
  })();
  return teamOf(hub, workspaceId, teamId);
}

export function deleteTeam(hub: Hub, workspaceId: number, teamId: number, userId: number): void {
  requireManager(hub, workspaceId, userId);
  teamOf(hub, workspaceId, teamId);
  hub.db.prepare("DELETE FROM teams WHERE id = ?").run(teamId);
}

/** The teams a board is for in this space; none means everyone in the space sees it. */
export function setBoardTeams(hub: Hub, workspaceId: number, userId: number, f: Record<string, unknown>) {
  requireManager(hub, workspaceId, userId);
  const provider = typeof f.provider === "string" ? f.provider : "";
  const boardId = typeof f.board_id === "string" ? f.board_id : typeof f.board_id === "number" ? String(f.board_id) : "";
  if (provider === "" || boardId === "") throw invalid({ board_id: teamTexts.board });
  const known = new Set(teamsOf(hub, workspaceId).map((t) => t.id));
  const wanted = Array.isArray(f.team_ids) ? [...new Set(f.team_ids)] : null;
  if (!wanted || !wanted.every((id) => typeof id === "number" && known.has(id))) throw invalid({ team_ids: teamTexts.unknownTeam });
  // Only a board of this space that the caller reaches: any other is one that does not exist.
  const shares = hub.db
    .prepare(
      `SELECT s.connection_id FROM board_shares s JOIN connections c ON c.id = s.connection_id
       WHERE s.workspace_id = ? AND s.board_id = ? AND c.provider = ?`,
    )
    .all(workspaceId, boardId, provider) as { connection_id: number }[];
  if (!shares.some((share) => reachesBoard(hub, userId, share.connection_id, boardId))) throw notFound(reachTexts.board);
  hub.db.transaction(() => {
    hub.db
      .prepare("DELETE FROM team_boards WHERE provider = ? AND board_id = ? AND team_id IN (SELECT id FROM teams WHERE workspace_id = ?)")
      .run(provider, boardId, workspaceId);
    const add = hub.db.prepare("INSERT INTO team_boards (team_id, provider, board_id) VALUES (?, ?, ?)");
    for (const id of wanted as number[]) add.run(id, provider, boardId);
  })();
  return { provider, board_id: boardId, team_ids: wanted as number[] };
}

// ---- the team's week ----------------------------------------------------------------------------------

export type WeekDay = { key: string; worked_seconds: number; travel_seconds: number };
export type WeekBoard = { board_id: string | null; board_name: string; private: boolean; worked_seconds: number; travel_seconds: number };
export type WeekPerson = {
  user_id: number;
  name: string;
  colour: string | null;
  days: WeekDay[];
  totals: { worked_seconds: number; travel_seconds: number };
  boards: WeekBoard[];
};
export type TeamWeekAnswer = { start: string; end: string; people: WeekPerson[]; totals: { worked_seconds: number; travel_seconds: number } };

const keyOf = (d: CalendarDate) => `${String(d.y).padStart(4, "0")}-${pad2(d.m)}-${pad2(d.d)}`;

/** A real calendar date written year-month-day, or null. */
export function readDate(text: unknown): CalendarDate | null {
  if (typeof text !== "string") return null;
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const date = { y: Number(match[1]), m: Number(match[2]), d: Number(match[3]) };
  const check = new Date(Date.UTC(date.y, date.m - 1, date.d));
  return check.getUTCFullYear() === date.y && check.getUTCMonth() === date.m - 1 && check.getUTCDate() === date.d ? date : null;
}

const doneStatuses = ["tracked", "unbilled", "billed"];

/**
 * Seven days from `start` in `zone`, for every member: time on the space's boards by day and by board,
 * travel apart; private sessions count their hours under one entry with no board.
 */
export function teamWeek(hub: Hub, workspaceId: number, userId: number, startText: unknown, zoneText: unknown): TeamWeekAnswer {
  requireManager(hub, workspaceId, userId);
  const start = readDate(startText);
  if (!start) throw invalid({ start: teamTexts.weekStart });
  const zone = typeof zoneText === "string" ? zoneText : "";
  if (zone === "" || !isKnownZone(zone)) throw invalid({ tz: teamTexts.zone });

  const bounds = Array.from({ length: 8 }, (_, i) => zoneInstant(addDays(start, i), { h: 0, mi: 0 }, zone));
  const days = Array.from({ length: 7 }, (_, i) => keyOf(addDays(start, i)));
  // The space's boards by their share's row id, which the week's sums are keyed by.
  const spaceBoards = new Map(
    (
      hub.db.prepare("SELECT rowid AS id, connection_id, board_id FROM board_shares WHERE workspace_id = ?").all(workspaceId) as {
        id: number;
        connection_id: number;
        board_id: string;
      }[]
    ).map((s) => [s.id, { connection_id: String(s.connection_id), board_id: s.board_id }]),
  );
  const people = members(hub, workspaceId);
  // One index range per member (user, status, start), joined to the space's boards and added up in
  // SQL by day, privacy, travel and board, all keyed by whole numbers: the week stays quick with
  // thousands of sessions, and only the sums leave the database.
  const dayOf = bounds
    .slice(1, 7)
    .map((b, i) => `WHEN s.started_at < ${Number(b)} THEN ${i}`)
    .join(" ");
  const read = sessionTables(hub.db)
    .prepare(
      `SELECT (CASE ${dayOf} ELSE 6 END) * 4 + (s.marks & 3) AS k, b.rowid, SUM(s.worked_seconds)
       FROM sessions s INDEXED BY sessions_by_week
       JOIN board_shares b ON b.connection_id = s.connection_id AND b.board_id = s.board_id AND b.workspace_id = ?
       WHERE s.user_id = ? AND s.status IN (${doneStatuses.map(() => "?").join(", ")}) AND s.started_at >= ? AND s.started_at < ?
       GROUP BY k, b.rowid`,
    )
    .raw();
  const rows: {
    user_id: number;
    day: number;
    worked_seconds: number;
    connection_id: string;
    board_id: string;
    private: number;
    kind: string | null;
  }[] = [];
  // A board's own name, read once per board: never one a session was started with, which its
  // starter chose.
  const nameRead = boardsDb(hub).prepare("SELECT name FROM boards WHERE connection_id = ? AND id = ?");
  const boardNames = new Map<string, string>();
  const boardName = (connection: string, board: string) => {
    const key = `${connection}:${board}`;
    if (!boardNames.has(key)) boardNames.set(key, (nameRead.get(Number(connection), board) as { name: string } | undefined)?.name ?? "");
    return boardNames.get(key)!;
  };
  for (const m of people) {
    for (const [k, share, seconds] of read.all(workspaceId, m.user_id, ...doneStatuses, bounds[0], bounds[7]) as [number, number, number][]) {
      const board = spaceBoards.get(share);
      if (!board) continue;
      rows.push({ user_id: m.user_id, day: k >> 2, private: k & 1, kind: k & 2 ? "travel" : null, worked_seconds: seconds, ...board });
    }
  }

  const byUser = new Map<number, WeekPerson>();
  for (const m of people) {
    byUser.set(m.user_id, {
      user_id: m.user_id,
      name: m.name,
      colour: m.colour,
      days: days.map((key) => ({ key, worked_seconds: 0, travel_seconds: 0 })),
      totals: { worked_seconds: 0, travel_seconds: 0 },
      boards: [],
    });
  }
  const totals = { worked_seconds: 0, travel_seconds: 0 };
  for (const row of rows) {
    const person = byUser.get(row.user_id);
    if (!person) continue;
    const day = row.day;
    const field = row.kind === "travel" ? "travel_seconds" : "worked_seconds";
    const seconds = row.worked_seconds;
    person.days[day][field] += seconds;
    person.totals[field] += seconds;
    totals[field] += seconds;
    const isPrivate = row.private === 1;
    const boardId = isPrivate ? null : row.board_id;
    let board = person.boards.find((b) => b.board_id === boardId && b.private === isPrivate);
    if (!board) {
      board = {
        board_id: boardId,
        board_name: isPrivate ? "Private" : boardName(row.connection_id, row.board_id),
        private: isPrivate,
        worked_seconds: 0,
        travel_seconds: 0,
      };
      person.boards.push(board);
    }
    board[field] += seconds;
  }
  return { start: days[0], end: days[6], people: [...byUser.values()], totals };
}

// Presence asks for every member's day at once: the statement is compiled once per database.
const todayStatements = new WeakMap<Hub["db"], Statement<unknown[]>>();

/** Today's focus and blocks of one member, counted in that member's own time zone. */
export function todayOf(hub: Hub, userId: number, zone: string, now: number): { focus_seconds: number; blocks: number } {
  const today = zoneClock(now, zone).date;
  const from = zoneInstant(today, { h: 0, mi: 0 }, zone);
  const to = zoneInstant(addDays(today, 1), { h: 0, mi: 0 }, zone);
  let read = todayStatements.get(hub.db);
  if (!read) {
    read = sessionTables(hub.db).prepare(
      `SELECT COALESCE(SUM(worked_seconds), 0) AS focus,
         COALESCE(SUM(CASE WHEN json_extract(record, '$.mode') = 'pomodoro'
           AND worked_seconds >= json_extract(record, '$.work_minutes') * 60 THEN 1 ELSE 0 END), 0) AS blocks
       FROM sessions WHERE user_id = ? AND status IN ('tracked', 'unbilled', 'billed') AND started_at >= ? AND started_at < ?`,
    );
    todayStatements.set(hub.db, read);
  }
  const row = read.get(userId, from, to) as { focus: number; blocks: number };
  return { focus_seconds: row.focus, blocks: row.blocks };
}
