// Boards, tasks and provider writes in storage. The tables are made on first use; every one of them
// hangs off the user's connections, so emptying the users and connections empties them too.
import type { Board, BoardLink, Column, FailedWrite, Task } from "../../../ui/core/hub/records.ts";
import { parseJson, statement, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { notFound } from "../core/http.ts";
import { boardsSharedWith, hiddenBoards, shareOf, sharedField } from "../spaces/spaces.ts";
import type { MemberRole } from "../../../ui/core/hub/records.ts";
import { cardBillingFor, seesBoardPrices, viewerIdOf, type Viewer } from "./prices.ts";
import { firstDoneColumn } from "../../../ui/core/model/boards/columns.ts";
import { storedText } from "../core/input.ts";
import { registerNewAccountSetup } from "../accounts/accountRoutes.ts";

const schema = `
CREATE TABLE IF NOT EXISTS boards (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  connection_id INTEGER NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  columns TEXT NOT NULL,
  settings TEXT NOT NULL DEFAULT '{}',
  UNIQUE (connection_id, id)
);
CREATE TABLE IF NOT EXISTS tasks (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  id TEXT NOT NULL,
  record TEXT NOT NULL,
  service TEXT,
  position INTEGER NOT NULL,
  archived INTEGER NOT NULL DEFAULT 0,
  UNIQUE (board_seq, id)
);
CREATE TABLE IF NOT EXISTS provider_writes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  state TEXT NOT NULL,
  change TEXT NOT NULL,
  error TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS provider_write_faults (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  connection_id INTEGER NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  board_id TEXT,
  task_id TEXT,
  message TEXT NOT NULL,
  times INTEGER
);
`;

const tables = tablesOnFirstUse(schema);

/** The hub's database with the boards' tables in place. */
export function boardsDb(hub: Hub): Db {
  return tables(hub.db);
}

export type BoardSettings = Partial<
  Pick<
    Board,
    | "start_column"
    | "statuses_editable"
    | "order"
    | "creatable"
    | "assignable"
    | "subtasks"
    | "comments"
    | "mentions"
    | "files"
    | "covers"
    | "dates"
    | "parents_as_headings"
    | "rhythm"
    | "time_only"
    | "url"
  >
> & { label_colors?: Record<string, string>; start_columns?: Record<string, string | null> };

export type BoardRow = {
  seq: number;
  connection_id: number;
  id: string;
  name: string;
  columns: string;
  settings: string;
  provider: string;
};

export type TaskRow = { seq: number; board_seq: number; id: string; record: string; service: string | null; position: number; archived: number };

/** A task's own fields as kept (ids and write-back state are added when answering). */
export type TaskRecord = Omit<Task, "id" | "connection_id" | "board_id" | "sync_state" | "sync_error" | "sync_write_id">;

export const defaultColumns: Column[] = [
  { id: "todo", name: "To do", kind: "todo", color: null },
  { id: "doing", name: "Doing", kind: "doing", color: null },
  { id: "done", name: "Done", kind: "done", color: null },
];

const boardSelect = `SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id`;

/** The connection's provider, when it is the caller's. */
export function ownConnection(hub: Hub, userId: number, connectionId: string): { id: number; provider: string } {
  const id = Number(connectionId);
  const row = Number.isInteger(id)
    ? (hub.db.prepare("SELECT id, provider FROM connections WHERE id = ? AND user_id = ?").get(id, userId) as { id: number; provider: string } | undefined)
    : undefined;
  if (!row) throw notFound("That connection doesn't exist.");
  return row;
}

const ownedBy = (hub: Hub, row: BoardRow, userId: number) =>
  !!hub.db.prepare("SELECT 1 FROM connections WHERE id = ? AND user_id = ?").get(row.connection_id, userId);

/** A board the caller reaches: on their own connection, or shared into a space they are in. */
export function ownBoard(hub: Hub, userId: number, connectionId: string, boardId: string): BoardRow {
  const id = Number(connectionId);
  const row = Number.isInteger(id)
    ? (boardsDb(hub).prepare(`${boardSelect} WHERE b.connection_id = ? AND b.id = ?`).get(id, boardId) as BoardRow | undefined)
    : undefined;
  const shared = () => boardsSharedWith(hub, userId).some((s) => s.connection_id === id && s.board_id === boardId);
  if (!row || !(ownedBy(hub, row, userId) || shared())) throw notFound("That board doesn't exist.");
  return row;
}

/** A board on the caller's own connection (making, deleting and reshaping it). */
export function ownedBoard(hub: Hub, userId: number, connectionId: string, boardId: string): BoardRow {
  const row = ownBoard(hub, userId, connectionId, boardId);
  if (!ownedBy(hub, row, userId)) throw notFound("That board doesn't exist.");
  return row;
}

/** The caller's boards and the boards shared into their spaces; hidden ones only when asked for. */
export function userBoards(hub: Hub, userId: number, includeHidden: boolean): BoardRow[] {
  const db = boardsDb(hub);
  const own = db.prepare(`${boardSelect} WHERE c.user_id = ? ORDER BY b.seq`).all(userId) as BoardRow[];
  const seen = new Set(own.map((b) => b.seq));
  const shared = boardsSharedWith(hub, userId)
    .map((s) => db.prepare(`${boardSelect} WHERE b.connection_id = ? AND b.id = ?`).get(s.connection_id, s.board_id) as BoardRow | undefined)
    .filter((b): b is BoardRow => !!b && !seen.has(b.seq));
  const hidden = hiddenBoards(hub, userId);
  return [...own, ...shared].filter((b) => includeHidden || !hidden.has(`${b.connection_id}:${b.id}`));
}

export const columnsOf = (row: BoardRow): Column[] => parseJson<Column[]>(row.columns, []);
export const settingsOf = (row: BoardRow): BoardSettings => parseJson<BoardSettings>(row.settings, {});

/**
 * Whether the user may change the board's statuses and label colours: a native board's owner, or
 * the owner and managers of the space it is shared into.
 */
export function mayEditStatuses(hub: Hub, row: BoardRow, userId: number): boolean {
  if (row.provider !== "native" || settingsOf(row).statuses_editable === false) return false;
  if (ownedBy(hub, row, userId)) return true;
  const share = shareOf(hub, row.connection_id, row.id);
  if (!share) return false;
  const member = hub.db.prepare("SELECT role FROM workspace_members WHERE workspace_id = ? AND user_id = ?").get(share.workspace_id, userId) as
    { role: MemberRole } | undefined;
  return member?.role === "owner" || member?.role === "manager";
}

/** The user's own choice of where a timer start moves a to-do card on this board. */
export function startColumnFor(row: BoardRow, userId: number): string | null {
  const own = settingsOf(row).start_columns ?? {};
  return String(userId) in own ? (own[String(userId)] ?? null) : (settingsOf(row).start_column ?? null);
}

export function saveStartColumn(hub: Hub, row: BoardRow, userId: number, value: string | null): void {
  const fresh = boardsDb(hub).prepare("SELECT settings FROM boards WHERE seq = ?").get(row.seq) as { settings: string };
  const settings = parseJson<BoardSettings>(fresh.settings, {});
  settings.start_columns = { ...(settings.start_columns ?? {}), [String(userId)]: value };
  boardsDb(hub).prepare("UPDATE boards SET settings = ? WHERE seq = ?").run(JSON.stringify(settings), row.seq);
}

/** A board's billing link: billing reads it and hands the reader in as it loads (no link until then). */
export type BoardLinkReader = (hub: Hub, connectionId: number, boardId: string) => BoardLink | null;
let boardLink: BoardLinkReader = () => null;

export function registerBoardLink(reader: BoardLinkReader): void {
  boardLink = reader;
}

/** Fields other families add to a board as one user sees it (a job's summary). */
export type BoardDecorator = (hub: Hub, row: BoardRow, viewer: Viewer) => Partial<Board>;
const decorators: BoardDecorator[] = [];

export function registerBoardDecorator(decorator: BoardDecorator): void {
  if (!decorators.includes(decorator)) decorators.push(decorator);
}

/**
 * The board as one user sees it: hidden by them or not, shared into a space or not, their rights and
 * start column, and its billing link only when its money is theirs to see.
 */
export function boardFor(hub: Hub, row: BoardRow, viewer: Viewer): Board {
  const viewerId = viewerIdOf(viewer);
  const sees = seesBoardPrices(hub, viewer, row.connection_id, row.id);
  let board: Board = {
    ...boardJson(row),
    statuses_editable: mayEditStatuses(hub, row, viewerId),
    start_column: startColumnFor(row, viewerId),
    hidden: hiddenBoards(hub, viewerId).has(`${row.connection_id}:${row.id}`),
    shared: sharedField(hub, shareOf(hub, row.connection_id, row.id), viewerId) as Board["shared"],
    link: sees ? boardLink(hub, row.connection_id, row.id) : null,
    ...(sees ? {} : { prices_hidden: true }),
  };
  for (const decorate of decorators) board = { ...board, ...decorate(hub, row, viewer) };
  return board;
}

/** The board's own fields (`hidden` and `shared` depend on who looks: see `boardFor`). */
export function boardJson(row: BoardRow): Board {
  const s = settingsOf(row);
  const native = row.provider === "native";
  return {
    connection_id: String(row.connection_id),
    id: row.id,
    name: row.name,
    provider: row.provider,
    columns: columnsOf(row),
    start_column: s.start_column ?? null,
    statuses_editable: s.statuses_editable ?? native,
    order: s.order ?? (native ? "vantle" : "service"),
    creatable: s.creatable ?? true,
    assignable: s.assignable ?? native,
    subtasks: s.subtasks ?? native,
    comments: s.comments ?? native,
    mentions: s.mentions ?? native,
    files: s.files ?? native,
    covers: s.covers ?? false,
    ...(s.dates ? { dates: s.dates } : {}),
    parents_as_headings: s.parents_as_headings ?? false,
    hidden: false,
    shared: null,
    rhythm: s.rhythm ?? null,
    link: null,
    time_only: s.time_only ?? false,
    job: null,
    url: s.url ?? null,
  };
}

/** A board's settings grow a label colour at a time, and every board read carries them: capped. */
export const maxBoardSettingsBytes = 64 * 1024;

export function saveBoardSettings(hub: Hub, row: BoardRow, patch: BoardSettings): BoardRow {
  const settings = storedText({ ...settingsOf(row), ...patch }, maxBoardSettingsBytes, "A board’s settings");
  boardsDb(hub).prepare("UPDATE boards SET settings = ? WHERE seq = ?").run(settings, row.seq);
  return { ...row, settings };
}

export function createBoardRow(hub: Hub, connectionId: number, id: string | null, name: string, columns: Column[], settings: BoardSettings = {}): BoardRow {
  const db = boardsDb(hub);
  const made = db.transaction(() => {
    const result = db
      .prepare("INSERT INTO boards (connection_id, id, name, columns, settings) VALUES (?, ?, ?, ?, ?)")
      .run(connectionId, id ?? `pending-${Date.now()}-${Math.random()}`, name, JSON.stringify(columns), JSON.stringify(settings));
    const seq = Number(result.lastInsertRowid);
    if (id === null) db.prepare("UPDATE boards SET id = ? WHERE seq = ?").run(String(seq), seq);
    return seq;
  })();
  return db.prepare(`${boardSelect} WHERE b.seq = ?`).get(made) as BoardRow;
}

/** The name of the board every new account starts with. */
export const firstBoardName = "My tasks";

/**
 * A new account's own first board on its "native" connection, so that the first task typed has
 * somewhere to live; nothing when the account has no such connection or already has a board there.
 */
export function giveFirstBoard(hub: Hub, userId: number): BoardRow | null {
  const native = hub.db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = 'native' ORDER BY id LIMIT 1").get(userId) as
    { id: number } | undefined;
  if (!native) return null;
  if (boardsDb(hub).prepare("SELECT 1 FROM boards WHERE connection_id = ?").get(native.id)) return null;
  return createBoardRow(hub, native.id, null, firstBoardName, defaultColumns);
}

registerNewAccountSetup((hub, userId) => void giveFirstBoard(hub, userId));

// ---- tasks ------------------------------------------------------------------------------------

export function boardTasks(hub: Hub, board: BoardRow, withArchived = false): TaskRow[] {
  return boardsDb(hub)
    .prepare(`SELECT * FROM tasks WHERE board_seq = ? ${withArchived ? "" : "AND archived = 0"} ORDER BY position, seq`)
    .all(board.seq) as TaskRow[];
}

export function taskRow(hub: Hub, board: BoardRow, taskId: string): TaskRow {
  const row = boardsDb(hub).prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ? AND archived = 0").get(board.seq, taskId) as TaskRow | undefined;
  if (!row) throw notFound("That task doesn't exist.");
  return row;
}

export const recordOf = (row: TaskRow): TaskRecord => parseJson<TaskRecord>(row.record, {} as TaskRecord);

type WriteRow = { seq: number; board_seq: number; task_id: string; state: string; change: string; error: string | null };

/** Fields other families add to a task (its files, its comments as one reader sees them). */
export type TaskDecorator = (hub: Hub, board: BoardRow, row: TaskRow, viewerId: number | null) => Partial<Task>;
const taskDecorators: TaskDecorator[] = [];

export function registerTaskDecorator(decorator: TaskDecorator): void {
  if (!taskDecorators.includes(decorator)) taskDecorators.push(decorator);
}

/**
 * The task as answered: its record, its ids and the state of its last write to the service; `viewer`
 * for fields that depend on who reads (a card's price only where its board's money is theirs).
 */
export function taskJson(hub: Hub, board: BoardRow, row: TaskRow, viewer: Viewer | null = null): Task {
  const last = statement(
    boardsDb(hub),
    "SELECT * FROM provider_writes WHERE board_seq = ? AND task_id = ? AND state IN ('pending', 'failed') ORDER BY seq DESC LIMIT 1",
  ).get(board.seq, row.id) as WriteRow | undefined;
  const record = recordOf(row);
  const task: Task = { ...record, id: row.id, connection_id: String(board.connection_id), board_id: board.id };
  if (record.billing) task.billing = cardBillingFor(hub, viewer, board, record.billing);
  if (last?.state === "pending") task.sync_state = "pending";
  if (last?.state === "failed") {
    task.sync_state = "failed";
    task.sync_error = last.error;
    task.sync_write_id = String(last.seq);
  }
  const viewerId = viewer === null ? null : viewerIdOf(viewer);
  for (const decorate of taskDecorators) Object.assign(task, decorate(hub, board, row, viewerId));
  return task;
}

export function saveRecord(hub: Hub, row: TaskRow, record: TaskRecord): TaskRow {
  boardsDb(hub).prepare("UPDATE tasks SET record = ? WHERE seq = ?").run(JSON.stringify(record), row.seq);
  return { ...row, record: JSON.stringify(record) };
}

/** Marks a card done: moved to the board's first done column, or archived on a board without one (the service's way of closing it). */
export function completeTask(hub: Hub, board: BoardRow, row: TaskRow): void {
  const done = firstDoneColumn({ columns: columnsOf(board) });
  const record = { ...recordOf(row), updated_at: hub.clock.iso() };
  if (done !== null) {
    record.column_id = done;
    saveRecord(hub, row, record);
    queueWrite(hub, board, row.id, { column_id: done });
  } else {
    saveRecord(hub, row, record);
    boardsDb(hub).prepare("UPDATE tasks SET archived = 1 WHERE seq = ?").run(row.seq);
    queueWrite(hub, board, row.id, { archived: true });
  }
}

/** A new task; `atService` says whether the service already holds it (a card read from it) or is yet to. */
export function insertTask(hub: Hub, board: BoardRow, id: string | null, record: TaskRecord, atTop: boolean, atService = false): TaskRow {
  const db = boardsDb(hub);
  const seq = db.transaction(() => {
    const bounds = db.prepare("SELECT MIN(position) AS lo, MAX(position) AS hi FROM tasks WHERE board_seq = ?").get(board.seq) as {
      lo: number | null;
      hi: number | null;
    };
    const position = atTop ? (bounds.lo ?? 0) - 1 : (bounds.hi ?? 0) + 1;
    const service = board.provider !== "native" && atService ? JSON.stringify(record) : null;
    const result = db
      .prepare("INSERT INTO tasks (board_seq, id, record, service, position) VALUES (?, ?, ?, ?, ?)")
      .run(board.seq, id ?? `pending-${Math.random()}`, JSON.stringify(record), service, position);
    const made = Number(result.lastInsertRowid);
    if (id === null) db.prepare("UPDATE tasks SET id = ? WHERE seq = ?").run(String(made), made);
    return made;
  })();
  return db.prepare("SELECT * FROM tasks WHERE seq = ?").get(seq) as TaskRow;
}

/**
 * Puts the task into the column right after `afterId` (null: before the column's first card, or
 * at the end of the board when the column is empty), renumbering the board's order.
 */
export function placeTask(hub: Hub, board: BoardRow, row: TaskRow, columnId: string, afterId: string | null): void {
  const db = boardsDb(hub);
  const others = boardTasks(hub, board, true).filter((t) => t.seq !== row.seq);
  let at: number;
  if (afterId !== null) {
    const after = others.findIndex((t) => t.id === afterId);
    at = after < 0 ? others.length : after + 1;
  } else {
    const first = others.findIndex((t) => t.archived === 0 && recordOf(t).column_id === columnId);
    at = first < 0 ? others.length : first;
  }
  const order = [...others.slice(0, at), row, ...others.slice(at)];
  const set = db.prepare("UPDATE tasks SET position = ? WHERE seq = ?");
  db.transaction(() => order.forEach((t, i) => set.run(i, t.seq)))();
}

// ---- writes to the service ---------------------------------------------------------------------

/** A change for the service: the hub shows it at once and writes it on later. */
export function queueWrite(hub: Hub, board: BoardRow, taskId: string, change: Record<string, unknown>): void {
  if (board.provider === "native") return;
  boardsDb(hub)
    .prepare("INSERT INTO provider_writes (board_seq, task_id, state, change, created_at) VALUES (?, ?, 'pending', ?, ?)")
    .run(board.seq, taskId, JSON.stringify(change), hub.clock.iso());
}

/** The first fault that matches the write, counted used; its message, or null to write. */
function takeFault(hub: Hub, board: BoardRow, taskId: string): string | null {
  const db = boardsDb(hub);
  const fault = db
    .prepare(
      `SELECT * FROM provider_write_faults WHERE connection_id = ? AND (board_id IS NULL OR board_id = ?) AND (task_id IS NULL OR task_id = ?)
       ORDER BY seq LIMIT 1`,
    )
    .get(board.connection_id, board.id, taskId) as { seq: number; message: string; times: number | null } | undefined;
  if (!fault) return null;
  if (fault.times !== null) {
    if (fault.times <= 1) db.prepare("DELETE FROM provider_write_faults WHERE seq = ?").run(fault.seq);
    else db.prepare("UPDATE provider_write_faults SET times = times - 1 WHERE seq = ?").run(fault.seq);
  }
  return fault.message;
}

/** Writes the board's pending changes to its service (a stand-in: the service keeps a copy). */
export function runWrites(hub: Hub, board: BoardRow): void {
  const db = boardsDb(hub);
  const pending = db.prepare("SELECT * FROM provider_writes WHERE board_seq = ? AND state = 'pending' ORDER BY seq").all(board.seq) as WriteRow[];
  for (const write of pending) {
    const failure = takeFault(hub, board, write.task_id);
    if (failure !== null) {
      db.prepare("UPDATE provider_writes SET state = 'failed', error = ? WHERE seq = ?").run(failure, write.seq);
      continue;
    }
    const row = db.prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ?").get(board.seq, write.task_id) as TaskRow | undefined;
    if (row) {
      const change = parseJson<Record<string, unknown>>(write.change, {});
      const service =
        change.created === true
          ? { ...parseJson<Record<string, unknown>>(row.record, {}) }
          : { ...parseJson<Record<string, unknown>>(row.service, {}), ...change };
      delete service.created;
      delete service.after_task_id;
      db.prepare("UPDATE tasks SET service = ? WHERE seq = ?").run(JSON.stringify(service), row.seq);
    }
    db.prepare("UPDATE provider_writes SET state = 'done', error = NULL WHERE seq = ?").run(write.seq);
  }
}

export function addWriteFault(
  hub: Hub,
  connectionId: number,
  fault: { board_id?: string | null; task_id?: string | null; message: string; times?: number | null },
): void {
  boardsDb(hub)
    .prepare("INSERT INTO provider_write_faults (connection_id, board_id, task_id, message, times) VALUES (?, ?, ?, ?, ?)")
    .run(connectionId, fault.board_id ?? null, fault.task_id ?? null, fault.message, fault.times ?? null);
}

export type OwnedWrite = WriteRow & { connection_id: number; board_id: string; user_id: number };

export function ownWrite(hub: Hub, userId: number, writeId: string): OwnedWrite {
  const seq = Number(writeId);
  const row = Number.isInteger(seq)
    ? (boardsDb(hub)
        .prepare(
          `SELECT w.*, b.connection_id AS connection_id, b.id AS board_id, c.user_id AS user_id FROM provider_writes w
           JOIN boards b ON b.seq = w.board_seq JOIN connections c ON c.id = b.connection_id WHERE w.seq = ? AND c.user_id = ?`,
        )
        .get(seq, userId) as OwnedWrite | undefined)
    : undefined;
  if (!row) throw notFound("That change doesn't exist.");
  return row;
}

export function userWrites(hub: Hub, userId: number, state: string | null): (FailedWrite & { state: string; error: string | null })[] {
  const rows = boardsDb(hub)
    .prepare(
      `SELECT w.*, b.connection_id AS connection_id, b.id AS board_id FROM provider_writes w
       JOIN boards b ON b.seq = w.board_seq JOIN connections c ON c.id = b.connection_id
       WHERE c.user_id = ? AND (? IS NULL OR w.state = ?) AND w.state != 'dismissed' ORDER BY w.seq`,
    )
    .all(userId, state, state) as OwnedWrite[];
  return rows.map((w) => ({
    id: String(w.seq),
    connection_id: String(w.connection_id),
    board_id: w.board_id,
    task_id: w.task_id,
    state: w.state,
    error: w.error,
  }));
}

// ---- making boards in a service ------------------------------------------------------------------

/** How the page makes boards on a connection: on Vantle's own list directly, in a service's location, or not at all. */
export function boardCreationOf(provider: string): string {
  return provider === "native" ? "direct" : provider === "trello" ? "workspace" : provider === "clickup" ? "space" : "none";
}

/** Where a simulated account keeps its boards: Trello's workspaces, ClickUp's one Space with a folder. */
const locationCatalogue: Record<string, string[]> = {
  trello: ["Personal boards", "Studio"],
  clickup: ["Team Space", "Team Space › Clients"],
};

export function boardLocationsOf(provider: string, connectionId: number): { id: string; name: string }[] {
  return (locationCatalogue[provider] ?? []).map((name, i) => ({ id: `${provider}-${connectionId}-loc-${i + 1}`, name }));
}

export const locationTexts = {
  trello: "Choose a workspace.",
  clickup: "Choose a Space or folder.",
  other: "Choose where it goes.",
} as const;
