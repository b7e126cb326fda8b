// Boards: the list, new native boards, visibility, statuses, labels, people and board settings.
import type { Column, ColumnKind } from "../../../ui/core/hub/records.ts";
import { workingColumns } from "../../../ui/core/model/boards/columns.ts";
import { statusProblems } from "../../../ui/boards/model/statuses.ts";
import { numberBounds } from "../../../ui/frame/settings/model/rules.ts";
import { parseJson } from "../core/db.ts";
import { bareRecord, HttpError, invalid, json, noContent, own } from "../core/http.ts";
import { shareOf, spaceFor } from "../spaces/spaces.ts";
import type { Router } from "../core/router.ts";
import { userRow } from "../accounts/users.ts";
import { boardAudience, boardsChanged } from "../realtime/events.ts";
import {
  boardCreationOf,
  boardFor,
  boardLocationsOf,
  boardsDb,
  boardTasks,
  columnsOf,
  createBoardRow,
  defaultColumns,
  locationTexts,
  mayEditStatuses,
  ownBoard,
  ownConnection,
  ownedBoard,
  recordOf,
  saveBoardSettings,
  saveRecord,
  saveStartColumn,
  settingsOf,
  userBoards,
  type BoardRow,
  type BoardSettings,
} from "./boardsStore.ts";
import { fields, text } from "../core/input.ts";
import { taskRoutes } from "./taskRoutes.ts";
import { boardTestRoutes, writeRoutes } from "./writeRoutes.ts";

const B = "/api/connections/:connection_id/boards/:board_id";
const kinds: ColumnKind[] = ["todo", "doing", "done", "other"];
const colour = /^#[0-9a-fA-F]{6}$/;

const cannotEditStatuses = (board: BoardRow) =>
  board.provider !== "native"
    ? new HttpError(422, { message: "This board's statuses are kept by its service." })
    : new HttpError(403, { message: "Only the board's owner, or the space's owner and managers, can change its statuses." });

function boardOf(ctx: { hub: Parameters<typeof ownBoard>[0]; caller: { userId: number }; params: Record<string, string> }): BoardRow {
  return ownBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id, ctx.params.board_id);
}

/** The statuses as sent, checked: names, kinds, colours and the limits; ids kept for known columns, new ones made. */
function readStatuses(value: unknown, old: Column[]): Column[] {
  if (!Array.isArray(value) || value.length === 0) throw invalid({ statuses: "A board needs at least one status." });
  const known = new Set(old.map((c) => c.id));
  const used = new Set<string>();
  let next = 1;
  // New ids are never kind words, so a move value names a kept status or a kind, not both.
  const freshId = () => {
    while (known.has(`s${next}`) || used.has(`s${next}`)) next += 1;
    return `s${next}`;
  };
  const statuses = value.map((raw) => {
    const s = (raw ?? {}) as Record<string, unknown>;
    const name = typeof s.name === "string" ? s.name.trim() : "";
    if (name === "" || name.length > 40) throw invalid({ statuses: "Each status needs a name of at most 40 characters." });
    const kind = s.kind as ColumnKind;
    if (!kinds.includes(kind)) throw invalid({ statuses: "Each status is to do, doing or done." });
    const color = s.color === undefined || s.color === null ? null : String(s.color);
    if (color !== null && !colour.test(color)) throw invalid({ statuses: "A colour is # and six hex digits." });
    const id = typeof s.id === "string" && known.has(s.id) && !used.has(s.id) ? s.id : freshId();
    used.add(id);
    return { id, name, kind, color };
  });
  const problems = statusProblems(statuses.map((c) => ({ name: c.name, kind: c.kind === "other" ? "doing" : c.kind })));
  if (problems.length > 0) throw invalid({ statuses: problems[0]! });
  return statuses;
}

/**
 * Where the cards of each removed status go: a kept status named by its id, else the first new
 * status of the kind named. A removed status holding cards without such a move refuses the change.
 */
function readMoves(value: unknown, old: Column[], statuses: Column[], cards: Map<string, number>): Map<string, string> {
  if (value !== undefined && value !== null && (typeof value !== "object" || Array.isArray(value))) throw invalid({ moves: "Send the moves by status id." });
  const moves = (value ?? {}) as Record<string, unknown>;
  const keptIds = new Set(statuses.map((c) => c.id).filter((id) => old.some((o) => o.id === id)));
  const fresh = statuses.filter((c) => !keptIds.has(c.id));
  const out = new Map<string, string>();
  for (const column of old) {
    if (keptIds.has(column.id) || (cards.get(column.id) ?? 0) === 0) continue;
    const wanted = moves[column.id];
    const target = typeof wanted !== "string" ? undefined : keptIds.has(wanted) ? wanted : fresh.find((c) => c.kind === wanted)?.id;
    if (target === undefined) throw invalid({ moves: `Say where the cards in ${column.name} go.` });
    out.set(column.id, target);
  }
  return out;
}

function labelsOf(hub: Parameters<typeof boardTasks>[0], board: BoardRow) {
  const colours = settingsOf(board).label_colors ?? {};
  const names = new Map<string, string>();
  for (const row of boardTasks(hub, board))
    for (const label of recordOf(row).labels ?? []) names.set(label.toLowerCase(), names.get(label.toLowerCase()) ?? label);
  for (const key of Object.keys(colours)) if (!names.has(key)) names.set(key, key);
  // Label names are the client's: only a colour stored under that very name counts.
  return [...names.entries()].map(([key, name]) => ({ name, color: own(colours, key) ?? null }));
}

export function boardRoutes(router: Router): void {
  router.get("/api/boards", ({ hub, caller, query }) => {
    const boards = userBoards(hub, caller.userId, query.include_hidden === "1");
    // A personal key reads the boards too: `caller` says so, and it reads no money.
    return json({ data: boards.map((b) => boardFor(hub, b, caller)) });
  });

  router.post("/api/connections/:connection_id/boards", ({ hub, caller, params, body }) => {
    const connection = ownConnection(hub, caller.userId, params.connection_id);
    const creation = boardCreationOf(connection.provider);
    if (creation === "none") throw new HttpError(422, { message: "Boards of this service are made in the service." });
    const f = fields(body);
    const name = text(f, "name").trim();
    const errors: Record<string, string> = {};
    if (name === "" || name.length > 80) errors.name = "Give the board a name of at most 80 characters.";
    if (creation !== "direct") {
      // A service's board goes into one of its locations: the only one, or the one asked for.
      const places = boardLocationsOf(connection.provider, connection.id);
      const asked = typeof f.location === "string" ? f.location : null;
      const place = asked === null && places.length === 1 ? places[0] : places.find((p) => p.id === asked);
      if (!place) errors.location = locationTexts[connection.provider as keyof typeof locationTexts] ?? locationTexts.other;
      if (Object.keys(errors).length > 0) throw invalid(errors);
      // Always the user's own board, never in a team space.
      const made = createBoardRow(hub, connection.id, null, name, defaultColumns, { location: place!.id } as BoardSettings);
      boardsChanged(hub, [caller.userId]);
      return json({ data: boardFor(hub, made, caller.userId) }, 201);
    }
    if (Object.keys(errors).length > 0) throw invalid(errors);
    // Into the asked team space when the caller's role may add boards there, else their own.
    const space = spaceFor(hub, caller.userId, f.workspace_id);
    const board = boardsDb(hub).transaction(() => {
      const made = createBoardRow(hub, connection.id, null, name, defaultColumns);
      if (space !== null) {
        hub.db
          .prepare("INSERT INTO board_shares (user_id, connection_id, board_id, workspace_id, space_owned) VALUES (?, ?, ?, ?, 1)")
          .run(caller.userId, made.connection_id, made.id, space);
      }
      return made;
    })();
    boardsChanged(hub, [caller.userId, ...boardAudience(hub, board.connection_id, board.id)]);
    return json({ data: boardFor(hub, board, caller.userId) }, 201);
  });

  router.get("/api/connections/:connection_id/board-locations", ({ hub, caller, params }) => {
    const connection = ownConnection(hub, caller.userId, params.connection_id);
    return json({ data: boardLocationsOf(connection.provider, connection.id) });
  });

  router.delete(B, (ctx) => {
    const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id, ctx.params.board_id);
    if (board.provider !== "native") throw new HttpError(422, { message: "Boards of this service are deleted in the service." });
    const audience = boardAudience(ctx.hub, board.connection_id, board.id);
    boardsDb(ctx.hub).prepare("DELETE FROM boards WHERE seq = ?").run(board.seq);
    boardsChanged(ctx.hub, audience);
    return noContent();
  });

  router.put(`${B}/statuses`, (ctx) => {
    const board = boardOf(ctx);
    if (!mayEditStatuses(ctx.hub, board, ctx.caller.userId)) throw cannotEditStatuses(board);
    const f = fields(ctx.body);
    const old = columnsOf(board);
    const statuses = readStatuses(f.statuses, old);
    const rows = boardTasks(ctx.hub, board, true);
    const cards = new Map<string, number>();
    for (const row of rows) {
      const column = recordOf(row).column_id;
      cards.set(column, (cards.get(column) ?? 0) + 1);
    }
    const moves = readMoves(f.moves, old, statuses, cards);
    const db = boardsDb(ctx.hub);
    db.transaction(() => {
      db.prepare("UPDATE boards SET columns = ? WHERE seq = ?").run(JSON.stringify(statuses), board.seq);
      for (const row of rows) {
        const record = recordOf(row);
        const target = moves.get(record.column_id);
        if (target !== undefined) saveRecord(ctx.hub, row, { ...record, column_id: target });
      }
    })();
    boardsChanged(ctx.hub, boardAudience(ctx.hub, board.connection_id, board.id));
    return json({ data: statuses });
  });

  // Where a timer start moves a to-do card: each user's own choice, on any board they see.
  router.put(`${B}/start`, (ctx) => {
    const board = boardOf(ctx);
    const f = fields(ctx.body);
    const start = f.start_column ?? null;
    const ok = start === null || start === "none" || workingColumns({ columns: columnsOf(board) }).some((c) => c.id === start);
    if (!ok) throw invalid({ start_column: "Pick a doing column, none, or the first doing column." });
    saveStartColumn(ctx.hub, board, ctx.caller.userId, start as string | null);
    return json({ data: { start_column: start } });
  });

  const setting = (path: string, read: (f: Record<string, unknown>, board: BoardRow) => BoardSettings) =>
    router.put(`${B}/${path}`, (ctx) => {
      const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id, ctx.params.board_id);
      const patch = read(fields(ctx.body), board);
      saveBoardSettings(ctx.hub, board, patch);
      boardsChanged(ctx.hub, boardAudience(ctx.hub, board.connection_id, board.id));
      return json({ data: patch });
    });

  setting("subtasks", (f) => ({ parents_as_headings: f.parents_as_headings === true }));
  setting("covers", (f) => ({ covers: f.covers === true }));
  setting("tracking", (f) => ({ time_only: f.time_only === true }));
  // A board's own timer lengths: each within its own bounds, or null for the user's default; a length
  // that a locked team space sets for the board keeps its stored value. Answers the rhythm kept.
  router.put(`${B}/rhythm`, (ctx) => {
    const board = ownedBoard(ctx.hub, ctx.caller.userId, ctx.params.connection_id, ctx.params.board_id);
    const f = fields(ctx.body);
    const stored = (settingsOf(board).rhythm ?? {}) as Record<string, number | null | undefined>;
    const share = shareOf(ctx.hub, board.connection_id, board.id);
    const space = share
      ? (ctx.hub.db.prepare("SELECT settings FROM workspaces WHERE id = ?").get(share.workspace_id) as { settings: string } | undefined)
      : undefined;
    const spaceRhythm = parseJson<{ rhythm?: Record<string, unknown> }>(space?.settings, {}).rhythm;
    const locked = spaceRhythm?.locked === true;
    const rhythm: Record<string, number | null> = {};
    const errors: Record<string, string> = {};
    for (const key of ["work_minutes", "short_break_minutes", "long_break_minutes", "long_break_every"] as const) {
      const { min, max } = numberBounds[key];
      const unit = key === "long_break_every" ? "blocks" : "minutes";
      if (locked && typeof spaceRhythm?.[key] === "number") {
        rhythm[key] = stored[key] ?? null;
        continue;
      }
      const v = f[key];
      if (v === null || v === undefined) rhythm[key] = null;
      else if (typeof v === "number" && Number.isInteger(v) && v >= min && v <= max) rhythm[key] = v;
      else errors[key] = `Give a whole number from ${min} to ${max} ${unit}, or nothing for the default.`;
    }
    if (Object.keys(errors).length > 0) throw invalid(errors);
    saveBoardSettings(ctx.hub, board, { rhythm: rhythm as unknown as BoardSettings["rhythm"] });
    boardsChanged(ctx.hub, boardAudience(ctx.hub, board.connection_id, board.id));
    return json({ data: rhythm });
  });

  router.get(`${B}/labels`, (ctx) => json({ data: labelsOf(ctx.hub, boardOf(ctx)) }));

  router.put(`${B}/labels`, (ctx) => {
    const board = boardOf(ctx);
    if (!mayEditStatuses(ctx.hub, board, ctx.caller.userId)) throw cannotEditStatuses(board);
    const f = fields(ctx.body);
    const name = text(f, "name").trim();
    if (name === "") throw invalid({ name: "Name the label." });
    const color = f.color === null || f.color === undefined ? null : String(f.color);
    if (color !== null && !colour.test(color)) throw invalid({ color: "A colour is # and six hex digits." });
    // Keyed by the client's label names, so a record without a prototype: "__proto__" is a name too.
    const colours = Object.assign(bareRecord<string>(), settingsOf(board).label_colors ?? {});
    if (color === null) delete colours[name.toLowerCase()];
    else colours[name.toLowerCase()] = color;
    const saved = saveBoardSettings(ctx.hub, board, { label_colors: colours });
    return json({ data: labelsOf(ctx.hub, saved) });
  });

  const people = (ctx: Parameters<typeof boardOf>[0] & { hub: Parameters<typeof boardTasks>[0] }) => {
    const board = boardOf(ctx);
    const me = userRow(ctx.hub, ctx.caller.userId);
    const found = new Map<string, { id: string | number; name: string; me: boolean }>([[String(me.id), { id: me.id, name: me.name, me: true }]]);
    for (const row of boardTasks(ctx.hub, board)) {
      for (const a of recordOf(row).assignees ?? []) if (!found.has(String(a.id))) found.set(String(a.id), { id: a.id, name: a.name, me: false });
    }
    return json({ data: [...found.values()] });
  };
  router.get(`${B}/people`, people);
}

/** Every family of the boards: boards, tasks and the writes to the services. */
export const boardFamilies: Array<(router: Router) => void> = [boardRoutes, taskRoutes, writeRoutes, boardTestRoutes];
