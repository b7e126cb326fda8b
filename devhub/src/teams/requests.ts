// Task requests on the stand-in hub: one member asks another to pick up a task, or lines up a queue
// of them. Storage, rights and the life of a request (open → accepted or active → done; deferred,
// declined, withdrawn, expired). Accepting and moving on start the recipient's sessions for real.
import type { Session, TaskRequest } from "../../../ui/core/hub/records.ts";
import { canManageRequests } from "../../../ui/core/spaces/model.ts";
import { ownTimerInput } from "../../../ui/sessions/start/model/choice.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, HttpError, invalid, notFound } from "../core/http.ts";
import { taskChanged } from "../realtime/events.ts";
import { reachBoard, reachCard } from "../boards/reach.ts";
import { boardsDb, completeTask, recordOf, taskRow, type BoardRow } from "../boards/boardsStore.ts";
import { foldAt, runningSession, startSession, stopSession } from "../sessions/sessions.ts";
import { roleIn, settingsOf as spaceSettingsOf } from "../spaces/spaces.ts";

const schema = `
CREATE TABLE IF NOT EXISTS task_requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  workspace_id INTEGER NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  from_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  to_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  status TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  record TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS task_requests_by_pair ON task_requests (workspace_id, from_user_id, to_user_id, status);
`;

const tables = tablesOnFirstUse(schema);

function requestsDb(hub: Hub): Db {
  return tables(hub.db);
}

export const requestLimits = { items: 20, note: 280, answerNote: 280 } as const;
/** An open or deferred request nobody answered expires this long after it was made. */
export const requestExpiryMs = 7 * 24 * 60 * 60 * 1000;

export const requestTexts = {
  notFound: "That request doesn’t exist.",
  noRight: "You can’t ask teammates to pick up tasks in this space.",
  notYours: "Only the person asked can answer that request.",
  notSender: "Only whoever sent that request can change it.",
  who: "Choose a teammate in this space.",
  self: "A request is for a teammate. Pick someone else.",
  task: "Choose a task on a board shared with this space.",
  board: "That board isn’t shared with this space.",
  note: `Keep the note to ${requestLimits.note} characters.`,
  tooMany: `A queue holds up to ${requestLimits.items} tasks.`,
  tasks: "Add at least one task.",
  kind: "Pick when: next or now.",
  open: (name: string) => `You already have a request open with ${name}.`,
  moved: "That request has moved on.",
  order: "Send every waiting item once, in the new order.",
  removeLast: "A request needs at least one task. Withdraw it instead.",
  answer: "Answer accept, defer or decline.",
} as const;

type ItemStatus = "pending" | "current" | "done" | "skipped";

type StoredItem = {
  id: number;
  position: number;
  connection_id: string;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  status: ItemStatus;
  note: string | null;
};

type StoredRecord = {
  kind: "next" | "now";
  note: string | null;
  connection_id: string;
  board_id: string;
  board_name: string;
  task_id: string;
  task_title: string;
  items: StoredItem[];
  next_item_id: number;
  created_at: string;
  expected_at: string | null;
  answer_note: string | null;
};

type Row = {
  id: number;
  workspace_id: number;
  from_user_id: number;
  to_user_id: number;
  status: TaskRequest["status"];
  created_ms: number;
  record: string;
};

export type RequestJson = TaskRequest & { connection_id: string };

const userName = (hub: Hub, userId: number): string =>
  (hub.db.prepare("SELECT name FROM users WHERE id = ?").get(userId) as { name: string } | undefined)?.name ?? "";

function toJson(hub: Hub, row: Row): RequestJson {
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);
  return {
    id: row.id,
    workspace_id: row.workspace_id,
    status: row.status,
    kind: r.kind,
    note: r.note,
    from: { user_id: row.from_user_id, name: userName(hub, row.from_user_id) },
    to: { user_id: row.to_user_id, name: userName(hub, row.to_user_id) },
    connection_id: r.connection_id,
    board_id: r.board_id,
    board_name: r.board_name,
    task_id: r.task_id,
    task_title: r.task_title,
    items: r.items.map((item) => ({ ...item })),
    created_at: r.created_at,
    expected_at: r.expected_at,
    answer_note: r.answer_note,
  };
}

const openForPair = ["open", "deferred", "active"] as const;

function rowOf(hub: Hub, id: number): Row | undefined {
  return requestsDb(hub).prepare("SELECT * FROM task_requests WHERE id = ?").get(id) as Row | undefined;
}

function save(hub: Hub, row: Row, status: Row["status"], record: StoredRecord): Row {
  requestsDb(hub).prepare("UPDATE task_requests SET status = ?, record = ? WHERE id = ?").run(status, JSON.stringify(record), row.id);
  return { ...row, status, record: JSON.stringify(record) };
}

/**
 * Expires the open and deferred requests older than `requestExpiryMs` among these rows; answers
 * the rows as they now stand and the ones that changed.
 */
function expire(hub: Hub, rows: Row[]): { rows: Row[]; expired: Row[] } {
  const now = hub.clock.now();
  const expired: Row[] = [];
  const out = rows.map((row) => {
    if ((row.status === "open" || row.status === "deferred") && now - row.created_ms >= requestExpiryMs) {
      const next = save(hub, row, "expired", parseJson<StoredRecord>(row.record, {} as StoredRecord));
      expired.push(next);
      return next;
    }
    return row;
  });
  return { rows: out, expired };
}

/** A request the caller is party to (sender or recipient); anyone else is told it does not exist. */
function partyRow(hub: Hub, id: number, userId: number): { row: Row; expired: Row[] } {
  const found = Number.isSafeInteger(id) && id > 0 ? rowOf(hub, id) : undefined;
  if (!found || (found.from_user_id !== userId && found.to_user_id !== userId)) throw notFound(requestTexts.notFound);
  const { rows, expired } = expire(hub, [found]);
  return { row: rows[0], expired };
}

export type Change = { request: RequestJson; others: RequestJson[] };

const change = (hub: Hub, row: Row, expired: Row[] = []): Change => ({
  request: toJson(hub, row),
  others: expired.filter((e) => e.id !== row.id).map((e) => toJson(hub, e)),
});

// ---- reading ---------------------------------------------------------------------------------

export function listRequests(hub: Hub, workspaceId: number, userId: number, box: string): { list: RequestJson[]; expired: RequestJson[] } {
  roleIn(hub, workspaceId, userId);
  const column = box === "sent" ? "from_user_id" : "to_user_id";
  const rows = requestsDb(hub)
    .prepare(`SELECT * FROM task_requests WHERE workspace_id = ? AND ${column} = ? ORDER BY created_ms DESC, id DESC LIMIT 200`)
    .all(workspaceId, userId) as Row[];
  const { rows: now, expired } = expire(hub, rows);
  return { list: now.map((row) => toJson(hub, row)), expired: expired.map((row) => toJson(hub, row)) };
}

// ---- sending -----------------------------------------------------------------------------------

type TaskRef = { connection_id: string; board_id: string; board_name: string; task_id: string; task_title: string };

/**
 * The board shared into this space with this id, when the sender reaches it (a board the space keeps
 * to teams they are not in is a 404); null when the space holds no such board.
 */
function sharedBoard(hub: Hub, workspaceId: number, userId: number, boardId: string): BoardRow | null {
  const share = hub.db.prepare("SELECT connection_id FROM board_shares WHERE workspace_id = ? AND board_id = ?").get(workspaceId, boardId) as
    { connection_id: number } | undefined;
  if (!share) return null;
  return reachBoard(hub, userId, share.connection_id, boardId);
}

function taskRefOf(hub: Hub, workspaceId: number, userId: number, boardId: unknown, taskId: unknown): TaskRef {
  if (typeof boardId !== "string" || boardId === "") throw invalid({ board_id: requestTexts.task });
  const board = sharedBoard(hub, workspaceId, userId, boardId);
  if (!board) throw invalid({ board_id: requestTexts.board });
  if (typeof taskId !== "string" && typeof taskId !== "number") throw invalid({ task_id: requestTexts.task });
  let title: string;
  try {
    title = recordOf(taskRow(hub, board, String(taskId))).title;
  } catch {
    throw invalid({ task_id: requestTexts.task });
  }
  return { connection_id: String(board.connection_id), board_id: board.id, board_name: board.name, task_id: String(taskId), task_title: title };
}

const sameTask = (a: { board_id: string; task_id: string }, b: { board_id: string; task_id: string }) => a.board_id === b.board_id && a.task_id === b.task_id;

export type SendInput = Record<string, unknown>;

/**
 * Sends a request for one task ({board_id, task_id}) or a queue ({tasks: [{board_id, task_id}]}).
 * One open, deferred or active request per sender and recipient in a space: another answers 409
 * with that request, unless `append` adds the tasks to it (each once, 20 at most).
 */
export function sendRequest(hub: Hub, workspaceId: number, userId: number, f: SendInput): { change: Change; created: boolean } {
  const role = roleIn(hub, workspaceId, userId);
  const settings = spaceSettingsOf(hub, workspaceId);
  if (!canManageRequests({ role, member_requests: settings.member_requests ?? false })) throw forbidden(requestTexts.noRight);

  const to = Number(f.to_user_id);
  if (!Number.isSafeInteger(to)) throw invalid({ to_user_id: requestTexts.who });
  if (to === userId) throw invalid({ to_user_id: requestTexts.self });
  try {
    roleIn(hub, workspaceId, to);
  } catch {
    throw invalid({ to_user_id: requestTexts.who });
  }
  const kind = f.kind === undefined || f.kind === null ? "next" : f.kind;
  if (kind !== "next" && kind !== "now") throw invalid({ kind: requestTexts.kind });
  if (f.note !== undefined && f.note !== null && typeof f.note !== "string") throw invalid({ note: requestTexts.note });
  const note = typeof f.note === "string" && f.note.trim() !== "" ? f.note.trim() : null;
  if (note !== null && [...note].length > requestLimits.note) throw invalid({ note: requestTexts.note });

  let tasks: TaskRef[];
  if (f.tasks !== undefined) {
    if (!Array.isArray(f.tasks) || f.tasks.length === 0) throw invalid({ tasks: requestTexts.tasks });
    if (f.tasks.length > requestLimits.items) throw invalid({ tasks: requestTexts.tooMany });
    tasks = f.tasks.map((t) => {
      const o = (t && typeof t === "object" ? t : {}) as Record<string, unknown>;
      return taskRefOf(hub, workspaceId, userId, o.board_id, o.task_id);
    });
    tasks = tasks.filter((t, i) => tasks.findIndex((u) => sameTask(t, u)) === i);
  } else {
    tasks = [taskRefOf(hub, workspaceId, userId, f.board_id, f.task_id)];
  }
  const queue = f.tasks !== undefined;

  const db = requestsDb(hub);
  const existing = db
    .prepare(
      `SELECT * FROM task_requests WHERE workspace_id = ? AND from_user_id = ? AND to_user_id = ? AND status IN (${openForPair.map(() => "?").join(", ")})
       ORDER BY id DESC`,
    )
    .all(workspaceId, userId, to, ...openForPair) as Row[];
  const { rows: live, expired } = expire(hub, existing);
  const open = live.find((r) => (openForPair as readonly string[]).includes(r.status));
  if (open) {
    if (f.append !== true) {
      throw new HttpError(409, { message: requestTexts.open(userName(hub, to)), data: toJson(hub, open) });
    }
    return { change: change(hub, appendTasks(hub, open, tasks), expired), created: false };
  }

  const items: StoredItem[] = queue ? tasks.map((t, i) => ({ ...t, id: i + 1, position: i, status: "pending" as const, note: null })) : [];
  const record: StoredRecord = {
    kind,
    note,
    ...tasks[0],
    items,
    next_item_id: items.length + 1,
    created_at: hub.clock.iso(),
    expected_at: null,
    answer_note: null,
  };
  const made = db
    .prepare("INSERT INTO task_requests (workspace_id, from_user_id, to_user_id, status, created_ms, record) VALUES (?, ?, ?, 'open', ?, ?)")
    .run(workspaceId, userId, to, hub.clock.now(), JSON.stringify(record));
  return { change: change(hub, rowOf(hub, Number(made.lastInsertRowid))!, expired), created: true };
}

/** Adds tasks not yet in the request, up to 20 in all; a single-task request becomes a queue. */
function appendTasks(hub: Hub, row: Row, tasks: TaskRef[]): Row {
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);
  let items = r.items;
  let nextId = r.next_item_id ?? items.length + 1;
  if (items.length === 0) {
    const status: ItemStatus = row.status === "accepted" || row.status === "active" ? "current" : "pending";
    items = [
      {
        id: nextId++,
        position: 0,
        connection_id: r.connection_id,
        board_id: r.board_id,
        board_name: r.board_name,
        task_id: r.task_id,
        task_title: r.task_title,
        status,
        note: null,
      },
    ];
  }
  const fresh = tasks.filter((t) => !items.some((item) => sameTask(item, t)));
  if (fresh.length === 0) return row;
  if (items.length + fresh.length > requestLimits.items) throw invalid({ tasks: requestTexts.tooMany });
  const last = items.reduce((max, item) => Math.max(max, item.position), -1);
  const added = fresh.map((t, i) => ({ ...t, id: nextId++, position: last + 1 + i, status: "pending" as const, note: null }));
  return save(hub, row, row.status, { ...r, items: [...items, ...added], next_item_id: nextId });
}

// ---- the sender's changes ----------------------------------------------------------------------

export function editRequest(hub: Hub, id: number, userId: number, f: Record<string, unknown>): Change {
  const { row, expired } = partyRow(hub, id, userId);
  if (row.from_user_id !== userId) throw forbidden(requestTexts.notSender);
  if (!(openForPair as readonly string[]).includes(row.status)) throw new HttpError(409, { message: requestTexts.moved, data: toJson(hub, row) });
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);
  const pending = r.items.filter((item) => item.status === "pending").sort((a, b) => a.position - b.position);
  let items = r.items;
  if (f.order !== undefined) {
    const order = f.order;
    const ids = pending.map((item) => item.id);
    const valid =
      Array.isArray(order) &&
      order.length === ids.length &&
      order.every((x) => typeof x === "number" && ids.includes(x)) &&
      new Set(order).size === order.length;
    if (!valid) throw invalid({ order: requestTexts.order });
    // The waiting items take the waiting places in the new order; the others keep theirs.
    const places = pending.map((item) => item.position);
    items = items.map((item) => {
      const at = (order as number[]).indexOf(item.id);
      return at < 0 ? item : { ...item, position: places[at] };
    });
  } else if (f.remove !== undefined) {
    const remove = f.remove;
    if (!Array.isArray(remove) || !remove.every((x) => typeof x === "number" && pending.some((p) => p.id === x))) {
      throw invalid({ remove: requestTexts.order });
    }
    items = items.filter((item) => !remove.includes(item.id));
    if (items.length === 0) throw invalid({ remove: requestTexts.removeLast });
  } else {
    throw invalid({ order: requestTexts.order });
  }
  items = [...items].sort((a, b) => a.position - b.position);
  const first = items[0];
  const next = save(hub, row, row.status, {
    ...r,
    items,
    ...(first
      ? { connection_id: first.connection_id, board_id: first.board_id, board_name: first.board_name, task_id: first.task_id, task_title: first.task_title }
      : {}),
  });
  return change(hub, next, expired);
}

export function withdrawRequest(hub: Hub, id: number, userId: number): Change {
  const { row, expired } = partyRow(hub, id, userId);
  if (row.from_user_id !== userId) throw forbidden(requestTexts.notSender);
  if (!(openForPair as readonly string[]).includes(row.status)) throw new HttpError(409, { message: requestTexts.moved, data: toJson(hub, row) });
  return change(hub, save(hub, row, "withdrawn", parseJson<StoredRecord>(row.record, {} as StoredRecord)), expired);
}

// ---- the recipient's answers -------------------------------------------------------------------

function recipientRow(hub: Hub, id: number, userId: number): { row: Row; expired: Row[] } {
  const found = partyRow(hub, id, userId);
  if (found.row.to_user_id !== userId) throw forbidden(requestTexts.notYours);
  return found;
}

/** The start input of a task on its board: the task's own mode and allotment when it has them. */
function startInputOf(hub: Hub, ref: TaskRef): Record<string, unknown> {
  const input: Record<string, unknown> = { ...ref };
  const board = boardRow(hub, ref);
  if (!board) return input;
  try {
    Object.assign(input, ownTimerInput(recordOf(taskRow(hub, board, ref.task_id))));
  } catch {
    // The task went away: the session still starts on what the request names.
  }
  return input;
}

function boardRow(hub: Hub, ref: { connection_id: string; board_id: string }): BoardRow | null {
  const row = boardsDb(hub)
    .prepare("SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.connection_id = ? AND b.id = ?")
    .get(Number(ref.connection_id), ref.board_id) as BoardRow | undefined;
  return row ?? null;
}

/** Stops whatever runs for the user (filed) and starts the task; a card they no longer reach changes nothing (404). */
function startFor(hub: Hub, userId: number, ref: TaskRef, at: number): { session: Session; stopped: Session | null } {
  reachCard(hub, userId, ref);
  const running = runningSession(hub, userId);
  const stopped = running ? stopSession(hub, userId, running, at) : null;
  return { session: startSession(hub, userId, startInputOf(hub, ref), at), stopped };
}

/** When the recipient's current block, allotment or timer is expected to end, as ISO text. */
function expectedEnd(hub: Hub, userId: number, at: number): string | null {
  const running = runningSession(hub, userId);
  if (!running) return null;
  const state = foldAt(running, at);
  if (running.mode === "open" && !running.rhythm) return null;
  if (state.phase === "focus" || state.phase === "paused") return new Date(at + Math.max(0, state.remainingMs)).toISOString();
  if (state.breakEndsAt !== null) return new Date(state.breakEndsAt).toISOString();
  return null;
}

export type AnswerResult = { change: Change; session: Session | null; stopped: Session | null };

export function answerRequest(hub: Hub, id: number, userId: number, f: Record<string, unknown>, at: number): AnswerResult {
  const { row, expired } = recipientRow(hub, id, userId);
  const answer = f.answer;
  if (answer !== "accept" && answer !== "defer" && answer !== "decline") throw invalid({ answer: requestTexts.answer });
  const allowed = answer === "defer" ? row.status === "open" : row.status === "open" || row.status === "deferred";
  if (!allowed) throw new HttpError(409, { message: requestTexts.moved, data: toJson(hub, row) });
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);

  if (answer === "decline") {
    if (f.note !== undefined && f.note !== null && typeof f.note !== "string") throw invalid({ note: requestTexts.note });
    const note = typeof f.note === "string" && f.note.trim() !== "" ? f.note.trim() : null;
    if (note !== null && [...note].length > requestLimits.answerNote) throw invalid({ note: requestTexts.note });
    return { change: change(hub, save(hub, row, "declined", { ...r, answer_note: note }), expired), session: null, stopped: null };
  }
  if (answer === "defer") {
    return {
      change: change(hub, save(hub, row, "deferred", { ...r, expected_at: expectedEnd(hub, userId, at) }), expired),
      session: null,
      stopped: null,
    };
  }

  // Accept: a single task is accepted; a queue turns active with its first waiting item current.
  const items = [...r.items].sort((a, b) => a.position - b.position);
  const first = items.find((item) => item.status === "pending");
  const ref: TaskRef = first ?? r;
  const started = startFor(hub, userId, ref, at);
  const nextItems = items.map((item) => (first && item.id === first.id ? { ...item, status: "current" as const } : item));
  const next = save(hub, row, r.items.length > 0 ? "active" : "accepted", { ...r, items: nextItems, expected_at: null });
  return { change: change(hub, next, expired), session: started.session, stopped: started.stopped };
}

export function skipItem(hub: Hub, id: number, itemId: number, userId: number, f: Record<string, unknown>): Change {
  const { row, expired } = recipientRow(hub, id, userId);
  if (!["open", "deferred", "active"].includes(row.status)) throw new HttpError(409, { message: requestTexts.moved, data: toJson(hub, row) });
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);
  const item = r.items.find((i) => i.id === itemId);
  if (!item || item.status !== "pending") throw notFound("That item isn’t waiting in this request.");
  if (f.note !== undefined && f.note !== null && typeof f.note !== "string") throw invalid({ note: requestTexts.note });
  const note = typeof f.note === "string" && f.note.trim() !== "" ? f.note.trim() : null;
  if (note !== null && [...note].length > requestLimits.answerNote) throw invalid({ note: requestTexts.note });
  const items = r.items.map((i) => (i.id === itemId ? { ...i, status: "skipped" as const, note } : i));
  const left = items.some((i) => i.status === "pending" || i.status === "current");
  // A request with nothing left to work is over: done when something was done, else declined.
  const status = left ? row.status : items.some((i) => i.status === "done") ? "done" : "declined";
  return change(hub, save(hub, row, status, { ...r, items }), expired);
}

/** Marks the request's task done on its board, when the board and the card are still there. */
function completeRequestedTask(hub: Hub, ref: TaskRef): void {
  const board = boardRow(hub, ref);
  if (!board) return;
  let row;
  try {
    row = taskRow(hub, board, ref.task_id);
  } catch {
    return;
  }
  completeTask(hub, board, row);
  taskChanged(hub, board.connection_id, board.id, row.id);
}

export type NextResult = { change: Change; session: Session | null; finished: Session[] };

/**
 * "Done, start next" (complete) or "Skip this one" (skip): the current item is done or skipped, its
 * session stopped and filed, and the next waiting item's session starts; after the last the
 * request is done. A single accepted task is done by it too.
 */
export function nextInRequest(hub: Hub, id: number, userId: number, f: Record<string, unknown>, at: number): NextResult {
  const { row, expired } = recipientRow(hub, id, userId);
  if (row.status !== "active" && row.status !== "accepted") throw new HttpError(409, { message: requestTexts.moved, data: toJson(hub, row) });
  const skip = f.skip === true;
  const complete = !skip && f.complete !== false;
  const r = parseJson<StoredRecord>(row.record, {} as StoredRecord);
  const items = [...r.items].sort((a, b) => a.position - b.position);
  const current = items.find((item) => item.status === "current");
  const running = runningSession(hub, userId);
  const finished: Session[] = [];
  const leaving: TaskRef | null = current ?? (r.items.length === 0 ? r : null);
  // Every card this step writes to or starts on is checked before anything changes.
  const starting = items.find((item) => item.status === "pending");
  if (leaving && complete) reachCard(hub, userId, leaving);
  if (starting && (current || !skip)) reachCard(hub, userId, starting);

  if (leaving) {
    if (running && running.board_id === leaving.board_id && running.task_id === leaving.task_id) {
      finished.push(stopSession(hub, userId, running, at));
    }
    if (complete) completeRequestedTask(hub, leaving);
  }
  const afterCurrent = items.map((item) => (current && item.id === current.id ? { ...item, status: (skip ? "skipped" : "done") as ItemStatus } : item));
  const upcoming = afterCurrent.find((item) => item.status === "pending");
  // With no current item, skipping leaves out the next waiting one instead of starting it.
  if (!current && skip && upcoming) {
    const left = afterCurrent.map((item) => (item.id === upcoming.id ? { ...item, status: "skipped" as const } : item));
    const more = left.some((item) => item.status === "pending");
    const next = save(hub, row, more ? row.status : "done", { ...r, items: left });
    return { change: change(hub, next, expired), session: null, finished };
  }
  if (!upcoming) {
    return { change: change(hub, save(hub, row, "done", { ...r, items: afterCurrent }), expired), session: null, finished };
  }
  const stillRunning = runningSession(hub, userId);
  if (stillRunning) finished.push(stopSession(hub, userId, stillRunning, at));
  const session = startSession(hub, userId, startInputOf(hub, upcoming), at);
  const withCurrent = afterCurrent.map((item) => (item.id === upcoming.id ? { ...item, status: "current" as const } : item));
  return { change: change(hub, save(hub, row, "active", { ...r, items: withCurrent }), expired), session, finished };
}
