// Shared queues of a team space on the stand-in hub: storage, who may do what (checked here; the
// page only hides controls), an atomic take, put-back first in line, holds, and the follows that
// feed a queue from the columns of the space's boards, read through a member's connection. What a
// member sees and takes of a queue follows their reach: the items and follows of a board kept to a
// team they are outside are not theirs to read, take, put back or remove.
import type { SharedQueue, SharedQueueFollow, SharedQueueItem } from "../../../ui/core/hub/records.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, HttpError, invalid, notFound } from "../core/http.ts";
import { boardTasks, boardsDb, columnsOf, ownBoard, recordOf, type BoardRow } from "../boards/boardsStore.ts";
import { connectionsDb } from "../integrations/connections.ts";
import { runningSession, startSession, stopSession } from "../sessions/sessions.ts";
import { members, roleIn, settingsOf as spaceSettingsOf, shareOf } from "../spaces/spaces.ts";
import { teamsOf } from "./teams.ts";
import { storedConversationMarks } from "../integrations/threads.ts";
import { reachBoard, reachesBoard, reachesCard } from "../boards/reach.ts";

const schema = `
CREATE TABLE IF NOT EXISTS shared_queues (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  open INTEGER NOT NULL,
  member_ids TEXT NOT NULL DEFAULT '[]',
  team_id INTEGER,
  created_by INTEGER NOT NULL,
  auto INTEGER NOT NULL DEFAULT 0,
  follows TEXT NOT NULL DEFAULT '[]',
  next_follow INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS shared_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  queue_id INTEGER NOT NULL REFERENCES shared_queues(id) ON DELETE CASCADE,
  position REAL NOT NULL,
  connection_id INTEGER NOT NULL,
  provider TEXT NOT NULL,
  board_id TEXT NOT NULL,
  board_name TEXT NOT NULL,
  task_id TEXT NOT NULL,
  task_title TEXT NOT NULL,
  taken_by INTEGER,
  held_for INTEGER,
  held_until TEXT,
  in_sprint INTEGER NOT NULL DEFAULT 0,
  added_at TEXT NOT NULL,
  unopened INTEGER,
  wrote_back_at TEXT,
  task_summary TEXT,
  task_at TEXT,
  UNIQUE (queue_id, connection_id, board_id, task_id)
);
CREATE INDEX IF NOT EXISTS shared_items_order ON shared_items (queue_id, position);
`;

const tables = tablesOnFirstUse(schema);
function queuesDb(hub: Hub): Db {
  return tables(boardsDb(hub));
}

export const sharedQueueLimits = { name: 120, items: 1000, addAtOnce: 200 } as const;
/** A following follow is checked again when a read finds it older than this. */
export const followCheckMs = 60_000;

export const sharedQueueTexts = {
  notFound: "That shared queue doesn’t exist.",
  itemGone: "That task isn’t in the queue any more.",
  name: "Give the queue a name.",
  nameLong: `Queue names are at most ${sharedQueueLimits.name} characters.`,
  people: "Choose at least one person it is for.",
  outsider: "Everyone a queue is for needs to be in this space.",
  team: "Choose the team it is for.",
  board: "That board isn’t shared with this space.",
  task: "That task isn’t on the board.",
  items: "Send the tasks as a list.",
  tooMany: `A shared queue holds at most ${sharedQueueLimits.items} tasks.`,
  column: "Choose a column of that board.",
  manage: "Only whoever may add boards to this space, or made the queue, can change it.",
  take: "This queue isn’t for you.",
  putBack: "Only whoever took it, or whoever manages the queue, can put it back.",
  remove: "Only whoever may take from this queue can take tasks off it.",
  followOwner: "Only whoever manages the queue, or reads that column, can switch it.",
  follow: "That follow isn’t on this queue.",
  taken: "That one is no longer waiting.",
  empty: "Nothing is waiting in this queue.",
  unread: (column: string, board: string) => `Nobody in the space can read ${column} on ${board} right now.`,
  patch: "Send one change: follow, following, unfollow or auto.",
} as const;

type QueueRow = {
  id: number;
  workspace_id: number;
  name: string;
  open: number;
  member_ids: string;
  team_id: number | null;
  created_by: number;
  auto: number;
  follows: string;
  next_follow: number;
};

type ItemRow = {
  id: number;
  queue_id: number;
  position: number;
  connection_id: number;
  provider: string;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  taken_by: number | null;
  held_for: number | null;
  held_until: string | null;
  in_sprint: number;
  added_at: string;
  unopened: number | null;
  wrote_back_at: string | null;
  task_summary: string | null;
  task_at: string | null;
};

/** A follow as kept: the reader's id only (names are read when answering). */
type StoredFollow = {
  id: number;
  by: number;
  connection_id: number;
  board_id: string;
  board_name: string;
  column_ids: string[];
  column_name: string;
  inbox: boolean;
  following: boolean;
  read_through: number | null;
  checked_at: string | null;
  error: string | null;
};

const userName = (hub: Hub, id: number | null): string =>
  id === null ? "" : ((hub.db.prepare("SELECT name FROM users WHERE id = ?").get(id) as { name: string } | undefined)?.name ?? "");
const person = (hub: Hub, id: number | null) => (id === null ? null : { id, name: userName(hub, id) });

function queueRow(hub: Hub, queueId: number): QueueRow {
  const row = queuesDb(hub).prepare("SELECT * FROM shared_queues WHERE id = ?").get(queueId) as QueueRow | undefined;
  if (!row) throw notFound(sharedQueueTexts.notFound);
  return row;
}

/** The queue, when the caller is in its space (else 404, as if it did not exist). */
function queueFor(hub: Hub, queueId: number, userId: number): QueueRow {
  const row = queueRow(hub, queueId);
  try {
    roleIn(hub, row.workspace_id, userId);
  } catch {
    throw notFound(sharedQueueTexts.notFound);
  }
  return row;
}

/** Whoever may add boards to the space manages its queues, as does each queue's creator. */
export function mayMakeBoards(hub: Hub, workspaceId: number, userId: number): boolean {
  const role = roleIn(hub, workspaceId, userId);
  return role !== "member" || (spaceSettingsOf(hub, workspaceId).board_makers ?? "members") === "members";
}
const manages = (hub: Hub, row: QueueRow, userId: number) => row.created_by === userId || mayMakeBoards(hub, row.workspace_id, userId);

/** The queue's audience: everyone in the space, a team's members as they are now, or the chosen people. */
export function canTake(hub: Hub, row: QueueRow, userId: number): boolean {
  if (row.open) return true;
  if (row.team_id !== null)
    return (
      teamsOf(hub, row.workspace_id)
        .find((t) => t.id === row.team_id)
        ?.member_ids.includes(userId) ?? false
    );
  return parseJson<number[]>(row.member_ids, []).includes(userId);
}

const items = (hub: Hub, queueId: number): ItemRow[] =>
  queuesDb(hub).prepare("SELECT * FROM shared_items WHERE queue_id = ? ORDER BY position, id").all(queueId) as ItemRow[];

/** The viewer's connection to an item's provider: a native board's own, else the viewer's for that provider. */
function viewerConnection(hub: Hub, item: Pick<ItemRow, "provider" | "connection_id">, viewerId: number, cache: Map<string, string | null>): string | null {
  if (item.provider === "native") return String(item.connection_id);
  if (!cache.has(item.provider)) {
    const own = hub.db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = ? ORDER BY id LIMIT 1").get(viewerId, item.provider) as
      { id: number } | undefined;
    cache.set(item.provider, own ? String(own.id) : null);
  }
  return cache.get(item.provider) ?? null;
}

/**
 * A Missive item's marks read from its conversation as it is now: whether nobody has opened it
 * since the customer last wrote, when the customer wrote back, and its latest activity. Other
 * items, and conversations not held, keep what was noted when they joined.
 */
function conversationOf(hub: Hub, row: ItemRow): Pick<ItemRow, "unopened" | "wrote_back_at" | "task_at"> {
  const kept = { unopened: row.unopened, wrote_back_at: row.wrote_back_at, task_at: row.task_at };
  if (row.provider !== "missive") return kept;
  const marks = storedConversationMarks(hub, row.connection_id, row.board_id, row.task_id);
  if (!marks) return kept;
  const later = row.task_at !== null && marks.last_at !== null && Date.parse(row.task_at) > Date.parse(marks.last_at) ? row.task_at : marks.last_at;
  return { unopened: marks.unopened ? 1 : 0, wrote_back_at: marks.wrote_back_at, task_at: later };
}

function itemJson(hub: Hub, stored: ItemRow, viewerId: number, cache: Map<string, string | null>): SharedQueueItem {
  const row = { ...stored, ...conversationOf(hub, stored) };
  return {
    id: row.id,
    connection_id: viewerConnection(hub, row, viewerId, cache),
    board_id: row.board_id,
    board_name: row.board_name,
    task_id: row.task_id,
    task_title: row.task_title,
    provider: row.provider,
    taken_by: person(hub, row.taken_by),
    held_for: person(hub, row.held_for),
    held_until: row.held_until,
    in_sprint: row.in_sprint === 1,
    added_at: row.added_at,
    ...(row.unopened === null ? {} : { unopened: row.unopened === 1 }),
    wrote_back_at: row.wrote_back_at,
    task_summary: row.task_summary,
    task_at: row.task_at,
  };
}

function followJson(hub: Hub, f: StoredFollow): SharedQueueFollow {
  return {
    id: f.id,
    by: { id: f.by, name: userName(hub, f.by) },
    board_id: f.board_id,
    board_name: f.board_name,
    column_name: f.column_name,
    inbox: f.inbox,
    following: f.following,
    ...(f.read_through !== null ? { read_through: { name: userName(hub, f.read_through) } } : {}),
    checked_at: f.checked_at,
    error: f.error,
  };
}

const followsOf = (row: QueueRow): StoredFollow[] => parseJson<StoredFollow[]>(row.follows, []);

/**
 * Whether a member reaches the board of an item or a follow now, each board asked once per answer.
 * Items and follows keep the board as it was shared into the space, whichever member's account reads it.
 */
function reachOf(hub: Hub, viewerId: number): (place: { connection_id: number; board_id: string }) => boolean {
  const known = new Map<string, boolean>();
  return (place) => {
    const key = `${place.connection_id}:${place.board_id}`;
    if (!known.has(key)) known.set(key, reachesBoard(hub, viewerId, place.connection_id, place.board_id));
    return known.get(key)!;
  };
}

export function queueJson(hub: Hub, row: QueueRow, viewerId: number): SharedQueue {
  const cache = new Map<string, string | null>();
  const reached = reachOf(hub, viewerId);
  const follows = followsOf(row)
    .filter(reached)
    .map((f) => followJson(hub, f));
  return {
    id: row.id,
    workspace_id: row.workspace_id,
    name: row.name,
    open: row.open === 1,
    member_ids: parseJson<number[]>(row.member_ids, []),
    team_id: row.team_id,
    created_by: row.created_by,
    can_take: canTake(hub, row, viewerId),
    auto: row.auto === 1,
    follow: follows[0] ?? null,
    follows,
    items: items(hub, row.id)
      .filter(reached)
      .map((item) => itemJson(hub, item, viewerId, cache)),
  };
}

/** The spaces with a shared queue that holds the task (told when its conversation changes). */
export function spacesHoldingTask(hub: Hub, connectionId: number, boardId: string, taskId: string): number[] {
  const rows = queuesDb(hub)
    .prepare(
      `SELECT DISTINCT q.workspace_id AS id FROM shared_items i JOIN shared_queues q ON q.id = i.queue_id
       WHERE i.connection_id = ? AND i.board_id = ? AND i.task_id = ?`,
    )
    .all(connectionId, boardId, taskId) as { id: number }[];
  return rows.map((r) => r.id);
}

// ---- reading -----------------------------------------------------------------------------------

/** The space's queues as the caller sees them; following follows older than a minute are checked first. */
export function listQueues(hub: Hub, workspaceId: number, userId: number): { queues: SharedQueue[]; changed: boolean } {
  roleIn(hub, workspaceId, userId);
  const rows = queuesDb(hub).prepare("SELECT * FROM shared_queues WHERE workspace_id = ? ORDER BY id").all(workspaceId) as QueueRow[];
  let changed = false;
  const now = hub.clock.now();
  for (const row of rows) {
    const due = followsOf(row).some((f) => f.following && (f.checked_at === null || now - Date.parse(f.checked_at) >= followCheckMs));
    if (due) changed = checkFollows(hub, row.id).changed || changed;
  }
  const fresh = queuesDb(hub).prepare("SELECT * FROM shared_queues WHERE workspace_id = ? ORDER BY id").all(workspaceId) as QueueRow[];
  return { queues: fresh.map((row) => queueJson(hub, row, userId)), changed };
}

// ---- making and changing ----------------------------------------------------------------------

function checkName(value: unknown): string {
  const name = typeof value === "string" ? value.trim() : "";
  if (name === "") throw invalid({ name: sharedQueueTexts.name });
  if ([...name].length > sharedQueueLimits.name) throw invalid({ name: sharedQueueTexts.nameLong });
  return name;
}

type Audience = { open: boolean; member_ids: number[]; team_id: number | null };

function checkAudience(hub: Hub, workspaceId: number, f: Record<string, unknown>): Audience {
  if (f.open === true) return { open: true, member_ids: [], team_id: null };
  if (f.team_id !== undefined && f.team_id !== null) {
    if (!teamsOf(hub, workspaceId).some((t) => t.id === f.team_id)) throw invalid({ team_id: sharedQueueTexts.team });
    return { open: false, member_ids: [], team_id: f.team_id as number };
  }
  const wanted = Array.isArray(f.member_ids) ? [...new Set(f.member_ids)] : [];
  if (wanted.length === 0) throw invalid({ member_ids: sharedQueueTexts.people });
  const inSpace = new Set(members(hub, workspaceId).map((m) => m.user_id));
  if (!wanted.every((id) => typeof id === "number" && inSpace.has(id))) throw invalid({ member_ids: sharedQueueTexts.outsider });
  return { open: false, member_ids: wanted as number[], team_id: null };
}

/** A board of this space the caller reaches; one out of their reach is a 404, another space's board a 422. */
function spaceBoard(hub: Hub, workspaceId: number, userId: number, connectionId: unknown, boardId: unknown): BoardRow {
  const row = reachBoard(hub, userId, connectionId, boardId);
  if (shareOf(hub, row.connection_id, row.id)?.workspace_id !== workspaceId) throw invalid({ board_id: sharedQueueTexts.board });
  return row;
}

type NewItem = Omit<ItemRow, "id" | "queue_id" | "position" | "taken_by" | "held_for" | "held_until" | "in_sprint">;

function taskItem(hub: Hub, board: BoardRow, taskId: string, now: string): NewItem | null {
  const task = boardsDb(hub).prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ? AND archived = 0").get(board.seq, taskId) as
    { record: string; id: string } | undefined;
  if (!task) return null;
  const record = recordOf(task as Parameters<typeof recordOf>[0]);
  return {
    connection_id: board.connection_id,
    provider: board.provider,
    board_id: board.id,
    board_name: board.name,
    task_id: task.id,
    task_title: record.title ?? "",
    added_at: now,
    unopened: board.provider === "missive" ? (record.unread === false ? 0 : 1) : null,
    wrote_back_at: null,
    task_summary: record.summary ?? null,
    task_at: record.updated_at ?? record.created_at ?? null,
  };
}

function checkItems(hub: Hub, workspaceId: number, userId: number, value: unknown): NewItem[] {
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw invalid({ items: sharedQueueTexts.items });
  if (value.length > sharedQueueLimits.addAtOnce) throw invalid({ items: sharedQueueTexts.tooMany });
  const now = hub.clock.iso();
  const boards = new Map<string, BoardRow>();
  return value.map((raw) => {
    const v = (raw ?? {}) as Record<string, unknown>;
    const key = `${String(v.connection_id)}:${String(v.board_id)}`;
    const board = boards.get(key) ?? spaceBoard(hub, workspaceId, userId, v.connection_id, v.board_id);
    boards.set(key, board);
    const item = typeof v.task_id === "string" || typeof v.task_id === "number" ? taskItem(hub, board, String(v.task_id), now) : null;
    if (!item) throw invalid({ items: sharedQueueTexts.task });
    return item;
  });
}

/** Appends (or, `front`, puts before the first) the items not already in the queue; answers how many went in. */
function insertItems(hub: Hub, queueId: number, list: NewItem[], front = false): number {
  const db = queuesDb(hub);
  const bounds = db.prepare("SELECT MIN(position) AS lo, MAX(position) AS hi, COUNT(*) AS n FROM shared_items WHERE queue_id = ?").get(queueId) as {
    lo: number | null;
    hi: number | null;
    n: number;
  };
  const fresh = list.filter(
    (item, i) =>
      list.findIndex((o) => o.connection_id === item.connection_id && o.board_id === item.board_id && o.task_id === item.task_id) === i &&
      !db
        .prepare("SELECT 1 FROM shared_items WHERE queue_id = ? AND connection_id = ? AND board_id = ? AND task_id = ?")
        .get(queueId, item.connection_id, item.board_id, item.task_id),
  );
  if (bounds.n + fresh.length > sharedQueueLimits.items) throw invalid({ items: sharedQueueTexts.tooMany });
  const insert = db.prepare(
    `INSERT INTO shared_items (queue_id, position, connection_id, provider, board_id, board_name, task_id, task_title, added_at, unopened, wrote_back_at, task_summary, task_at)
     VALUES (@queue_id, @position, @connection_id, @provider, @board_id, @board_name, @task_id, @task_title, @added_at, @unopened, @wrote_back_at, @task_summary, @task_at)`,
  );
  fresh.forEach((item, i) => {
    const position = front ? (bounds.lo ?? 0) - fresh.length + i : (bounds.hi ?? 0) + 1 + i;
    insert.run({ ...item, queue_id: queueId, position });
  });
  return fresh.length;
}

function checkFollowInput(hub: Hub, workspaceId: number, userId: number, value: unknown): Omit<StoredFollow, "id"> {
  const v = (value ?? {}) as Record<string, unknown>;
  const board = spaceBoard(hub, workspaceId, userId, v.connection_id, v.board_id);
  const columns = columnsOf(board);
  const ids = Array.isArray(v.column_ids) ? v.column_ids.map(String) : [];
  if (ids.length === 0 || !ids.every((id) => columns.some((c) => c.id === id))) throw invalid({ column_ids: sharedQueueTexts.column });
  const named = typeof v.column_name === "string" && v.column_name.trim() !== "" ? v.column_name.trim() : columns.find((c) => c.id === ids[0])!.name;
  if ([...named].length > sharedQueueLimits.name) throw invalid({ column_name: sharedQueueTexts.nameLong });
  const settings = parseJson<{ creatable?: boolean }>(board.settings, {});
  return {
    by: userId,
    connection_id: board.connection_id,
    board_id: board.id,
    board_name: board.name,
    column_ids: ids,
    column_name: named,
    inbox: v.inbox === true || settings.creatable === false,
    following: true,
    read_through: null,
    checked_at: null,
    error: null,
  };
}

function saveFollows(hub: Hub, row: QueueRow, follows: StoredFollow[], nextFollow = row.next_follow): void {
  queuesDb(hub).prepare("UPDATE shared_queues SET follows = ?, next_follow = ? WHERE id = ?").run(JSON.stringify(follows), nextFollow, row.id);
}

export function createQueue(hub: Hub, workspaceId: number, userId: number, f: Record<string, unknown>): SharedQueue {
  if (!mayMakeBoards(hub, workspaceId, userId)) throw forbidden(sharedQueueTexts.manage);
  const name = checkName(f.name);
  const audience = checkAudience(hub, workspaceId, f);
  const list = checkItems(hub, workspaceId, userId, f.items);
  const follow = f.follow !== undefined && f.follow !== null ? checkFollowInput(hub, workspaceId, userId, f.follow) : null;
  const db = queuesDb(hub);
  const id = db.transaction(() => {
    const made = db
      .prepare("INSERT INTO shared_queues (workspace_id, name, open, member_ids, team_id, created_by) VALUES (?, ?, ?, ?, ?, ?)")
      .run(workspaceId, name, audience.open ? 1 : 0, JSON.stringify(audience.member_ids), audience.team_id, userId);
    const queueId = Number(made.lastInsertRowid);
    insertItems(hub, queueId, list);
    if (follow) saveFollows(hub, queueRow(hub, queueId), [{ ...follow, id: 1, checked_at: hub.clock.iso() }], 2);
    return queueId;
  })();
  return queueJson(hub, queueRow(hub, id), userId);
}

export function addItems(hub: Hub, queueId: number, userId: number, value: unknown): { queue: SharedQueue; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  if (!manages(hub, row, userId) && !canTake(hub, row, userId)) throw forbidden(sharedQueueTexts.take);
  const list = checkItems(hub, row.workspace_id, userId, value);
  queuesDb(hub).transaction(() => insertItems(hub, queueId, list))();
  return { queue: queueJson(hub, queueRow(hub, queueId), userId), workspaceId: row.workspace_id };
}

export function updateQueue(hub: Hub, queueId: number, userId: number, f: Record<string, unknown>): { queue: SharedQueue; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  const follows = followsOf(row);
  if (f.follow !== undefined) {
    if (!manages(hub, row, userId)) throw forbidden(sharedQueueTexts.manage);
    const follow = checkFollowInput(hub, row.workspace_id, userId, f.follow);
    const same = follows.find((o) => o.board_id === follow.board_id && o.connection_id === follow.connection_id && o.column_name === follow.column_name);
    if (same) Object.assign(same, { column_ids: follow.column_ids, following: true, inbox: follow.inbox });
    else follows.push({ ...follow, id: row.next_follow, checked_at: hub.clock.iso() });
    saveFollows(hub, row, follows, same ? row.next_follow : row.next_follow + 1);
  } else if (typeof f.following === "boolean") {
    const target = f.follow_id === undefined ? follows[0] : follows.find((o) => o.id === f.follow_id);
    if (!target) throw invalid({ follow_id: sharedQueueTexts.follow });
    if (!manages(hub, row, userId) && target.by !== userId) throw forbidden(sharedQueueTexts.followOwner);
    target.following = f.following;
    saveFollows(hub, row, follows);
  } else if (f.unfollow !== undefined) {
    if (!manages(hub, row, userId)) throw forbidden(sharedQueueTexts.manage);
    if (!follows.some((o) => o.id === f.unfollow)) throw invalid({ unfollow: sharedQueueTexts.follow });
    saveFollows(
      hub,
      row,
      follows.filter((o) => o.id !== f.unfollow),
    );
  } else if (typeof f.auto === "boolean") {
    if (!manages(hub, row, userId)) throw forbidden(sharedQueueTexts.manage);
    queuesDb(hub)
      .prepare("UPDATE shared_queues SET auto = ? WHERE id = ?")
      .run(f.auto ? 1 : 0, queueId);
  } else if (f.name !== undefined) {
    if (!manages(hub, row, userId)) throw forbidden(sharedQueueTexts.manage);
    queuesDb(hub).prepare("UPDATE shared_queues SET name = ? WHERE id = ?").run(checkName(f.name), queueId);
  } else {
    throw invalid({ follow: sharedQueueTexts.patch });
  }
  return { queue: queueJson(hub, queueRow(hub, queueId), userId), workspaceId: row.workspace_id };
}

export function deleteQueue(hub: Hub, queueId: number, userId: number): number {
  const row = queueFor(hub, queueId, userId);
  if (!manages(hub, row, userId)) throw forbidden(sharedQueueTexts.manage);
  queuesDb(hub).prepare("DELETE FROM shared_queues WHERE id = ?").run(queueId);
  return row.workspace_id;
}

// ---- taking and giving back --------------------------------------------------------------------

const conflict = (message: string) => new HttpError(409, { message });

const heldForOther = (item: ItemRow, userId: number, now: number) =>
  item.held_for !== null && item.held_for !== userId && item.held_until !== null && Date.parse(item.held_until) > now;

/** Waiting items in queue order: not taken and not held for somebody else. */
const waiting = (list: ItemRow[], userId: number, now: number) => list.filter((i) => i.taken_by === null && !heldForOther(i, userId, now));

/**
 * Takes the asked item, or the first waiting one: in one transaction, and only while it is still
 * untaken, so of two takers of the same item one wins and the other hears 409.
 */
export function takeItem(hub: Hub, queueId: number, userId: number, f: Record<string, unknown>): { item: SharedQueueItem; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  if (!canTake(hub, row, userId)) throw forbidden(sharedQueueTexts.take);
  const asked = f.item_id === undefined || f.item_id === null ? null : Number(f.item_id);
  const sprint = f.sprint === true;
  const db = queuesDb(hub);
  const reached = reachOf(hub, userId);
  const taken = db.transaction(() => {
    const now = hub.clock.now();
    const all = items(hub, queueId);
    // An item the taker does not reach is not there for them: asked for, it is gone; next, it is passed over.
    if (asked !== null && all.some((i) => i.id === asked && !reached(i))) throw notFound(sharedQueueTexts.itemGone);
    const open = waiting(all, userId, now).filter(reached);
    const pick = asked === null ? open[0] : open.find((i) => i.id === asked);
    if (!pick) throw conflict(asked === null ? sharedQueueTexts.empty : sharedQueueTexts.taken);
    const done = db
      .prepare("UPDATE shared_items SET taken_by = ?, in_sprint = ?, held_for = NULL, held_until = NULL WHERE id = ? AND taken_by IS NULL")
      .run(userId, sprint ? 1 : 0, pick.id);
    if (done.changes !== 1) throw conflict(sharedQueueTexts.taken);
    return db.prepare("SELECT * FROM shared_items WHERE id = ?").get(pick.id) as ItemRow;
  })();
  return { item: itemJson(hub, taken, userId, new Map()), workspaceId: row.workspace_id };
}

/** An item of the queue as a member may act on it: one on a board they do not reach is gone for them, unless they hold it. */
function itemOf(hub: Hub, queueId: number, itemId: number, userId: number): ItemRow {
  const item = queuesDb(hub).prepare("SELECT * FROM shared_items WHERE id = ? AND queue_id = ?").get(itemId, queueId) as ItemRow | undefined;
  if (!item || (item.taken_by !== userId && !reachesBoard(hub, userId, item.connection_id, item.board_id))) throw notFound(sharedQueueTexts.itemGone);
  return item;
}

/** A taken item waits again, first in line. */
export function putBack(hub: Hub, queueId: number, itemId: number, userId: number): { queue: SharedQueue; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  const item = itemOf(hub, queueId, itemId, userId);
  if (item.taken_by !== userId && !manages(hub, row, userId)) throw forbidden(sharedQueueTexts.putBack);
  const db = queuesDb(hub);
  db.transaction(() => {
    const { lo } = db.prepare("SELECT MIN(position) AS lo FROM shared_items WHERE queue_id = ?").get(queueId) as { lo: number | null };
    db.prepare("UPDATE shared_items SET taken_by = NULL, in_sprint = 0, position = ? WHERE id = ?").run((lo ?? 0) - 1, itemId);
  })();
  return { queue: queueJson(hub, queueRow(hub, queueId), userId), workspaceId: row.workspace_id };
}

/** Takes an item off the queue: one's own taken item, an untaken one by those who may take, any by managers. */
export function removeItem(hub: Hub, queueId: number, itemId: number, userId: number): { queue: SharedQueue; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  const item = itemOf(hub, queueId, itemId, userId);
  const allowed = manages(hub, row, userId) || item.taken_by === userId || (item.taken_by === null && canTake(hub, row, userId));
  if (!allowed) throw forbidden(sharedQueueTexts.remove);
  queuesDb(hub).prepare("DELETE FROM shared_items WHERE id = ?").run(itemId);
  return { queue: queueJson(hub, queueRow(hub, queueId), userId), workspaceId: row.workspace_id };
}

/** Test control: keep an item for a member until a time (an ISO text; null lets it go). */
export function holdItem(hub: Hub, itemId: number, userId: number | null, until: string | null): void {
  const done = queuesDb(hub).prepare("UPDATE shared_items SET held_for = ?, held_until = ? WHERE id = ?").run(userId, until, itemId);
  if (done.changes !== 1) throw notFound(sharedQueueTexts.itemGone);
}

// ---- following columns --------------------------------------------------------------------------

/** Whether a member can read the board now: they reach it, and (on a service) their link to it works. */
function canRead(hub: Hub, userId: number, f: StoredFollow): boolean {
  let board: BoardRow;
  try {
    board = ownBoard(hub, userId, String(f.connection_id), f.board_id);
  } catch {
    return false;
  }
  if (board.provider === "native") return true;
  const links = hub.db.prepare("SELECT id, status FROM connections WHERE user_id = ? AND provider = ?").all(userId, board.provider) as {
    id: number;
    status: string;
  }[];
  const down = connectionsDb(hub).prepare("SELECT down FROM connection_service WHERE connection_id = ?");
  return links.some((l) => l.status === "ok" && !(down.get(l.id) as { down: string | null } | undefined)?.down);
}

/**
 * Checks each following follow: new open tasks of its columns join (the end, or the front for an
 * inbox), untaken items whose tasks left the columns leave. Read through the follow's owner, else
 * through another member of the space who can, else the check fails with its error.
 */
export function checkFollows(hub: Hub, queueId: number): { changed: boolean } {
  const db = queuesDb(hub);
  return db.transaction(() => {
    const row = queueRow(hub, queueId);
    const follows = followsOf(row);
    let changed = false;
    const nowIso = hub.clock.iso();
    for (const f of follows) {
      if (!f.following) continue;
      const others = members(hub, row.workspace_id)
        .map((m) => m.user_id)
        .filter((id) => id !== f.by);
      const reader = canRead(hub, f.by, f) ? f.by : (others.find((id) => canRead(hub, id, f)) ?? null);
      f.checked_at = nowIso;
      if (reader === null) {
        f.error = sharedQueueTexts.unread(f.column_name, f.board_name);
        f.read_through = null;
        continue;
      }
      f.error = null;
      f.read_through = reader === f.by ? null : reader;
      const board = ownBoard(hub, reader, String(f.connection_id), f.board_id);
      const inColumns = boardTasks(hub, board).filter((t) => {
        const record = recordOf(t);
        return f.column_ids.includes(record.column_id) && !t.id.startsWith("tmp-");
      });
      const present = new Set(inColumns.map((t) => t.id));
      const list = items(hub, queueId).filter((i) => i.connection_id === f.connection_id && i.board_id === f.board_id);
      const known = new Set(list.map((i) => i.task_id));
      const arrivals = inColumns.filter((t) => !known.has(t.id)).map((t) => taskItem(hub, board, t.id, nowIso)!);
      if (arrivals.length > 0) {
        const room = sharedQueueLimits.items - (db.prepare("SELECT COUNT(*) AS n FROM shared_items WHERE queue_id = ?").get(queueId) as { n: number }).n;
        insertItems(hub, queueId, f.inbox ? arrivals.slice(0, room).reverse() : arrivals.slice(0, room), f.inbox);
        changed = changed || room > 0;
      }
      for (const gone of list.filter((i) => i.taken_by === null && !present.has(i.task_id))) {
        db.prepare("DELETE FROM shared_items WHERE id = ?").run(gone.id);
        changed = true;
      }
    }
    saveFollows(hub, row, follows);
    return { changed };
  })();
}

/** "Check now": only while a follow is on, by those who may take from the queue. */
export function checkQueue(hub: Hub, queueId: number, userId: number): { queue: SharedQueue; workspaceId: number } {
  const row = queueFor(hub, queueId, userId);
  if (!canTake(hub, row, userId) && !manages(hub, row, userId)) throw forbidden(sharedQueueTexts.take);
  checkFollows(hub, queueId);
  return { queue: queueJson(hub, queueRow(hub, queueId), userId), workspaceId: row.workspace_id };
}

// ---- auto: the clock moves on by itself ---------------------------------------------------------

/**
 * Cards of a board left their column (done or elsewhere) or were closed: in every `auto` queue, a
 * taker whose running timer is on such a card has the item taken off and the timer moved on to the
 * queue's next waiting item, which becomes theirs. Answers the spaces and users to tell.
 */
export function autoMoveOn(hub: Hub, connectionId: number, boardId: string, taskIds: readonly string[]): { spaces: Set<number>; users: Set<number> } {
  const told = { spaces: new Set<number>(), users: new Set<number>() };
  if (taskIds.length === 0) return told;
  const db = queuesDb(hub);
  const rows = db
    .prepare(
      `SELECT i.*, q.workspace_id AS workspace_id FROM shared_items i JOIN shared_queues q ON q.id = i.queue_id
       WHERE q.auto = 1 AND i.connection_id = ? AND i.board_id = ? AND i.taken_by IS NOT NULL`,
    )
    .all(connectionId, boardId) as (ItemRow & { workspace_id: number })[];
  const at = hub.clock.now();
  for (const item of rows.filter((r) => taskIds.includes(r.task_id))) {
    const userId = item.taken_by!;
    const running = runningSession(hub, userId);
    db.prepare("DELETE FROM shared_items WHERE id = ?").run(item.id);
    told.spaces.add(item.workspace_id);
    if (!running || running.board_id !== item.board_id || String(running.task_id) !== item.task_id) continue;
    const next = db.transaction(() => {
      const open = waiting(items(hub, item.queue_id), userId, at);
      for (const candidate of open) {
        const connection = viewerConnection(hub, candidate, userId, new Map());
        if (connection === null) continue;
        if (!reachesCard(hub, userId, { connection_id: connection, board_id: candidate.board_id, task_id: candidate.task_id })) continue;
        const done = db.prepare("UPDATE shared_items SET taken_by = ? WHERE id = ? AND taken_by IS NULL").run(userId, candidate.id);
        if (done.changes === 1) return { candidate, connection };
      }
      return null;
    })();
    if (!next) continue;
    stopSession(hub, userId, running, at);
    startSession(
      hub,
      userId,
      {
        connection_id: next.connection,
        board_id: next.candidate.board_id,
        board_name: next.candidate.board_name,
        task_id: next.candidate.task_id,
        task_title: next.candidate.task_title,
        mode: running.mode,
      },
      at,
    );
    told.users.add(userId);
  }
  return told;
}
