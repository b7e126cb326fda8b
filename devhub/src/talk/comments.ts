// Comments on tasks: a mention is written "<@" + a user's id + ">", and a comment names the people
// it mentions. Each reader has a mark of the last comment they read, so a task tells each of them
// whether something new is waiting. Mentioned people get a "mention" notice; others who take part
// in the task (earlier commenters and its assigned users) get a "comment" notice.
import type { Comment, Person } from "../../../ui/core/hub/records.ts";
import { statement, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { forbidden, invalid, notFound } from "../core/http.ts";
import { boardAudience } from "../realtime/events.ts";
import { notifyUser } from "../accounts/notifications.ts";
import { boardJson, boardsDb, recordOf, registerTaskDecorator, type BoardRow, type TaskRow } from "../boards/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS task_comments (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  author_id INTEGER,
  author_name TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  edited_at TEXT
);
CREATE INDEX IF NOT EXISTS task_comments_task ON task_comments (board_seq, task_id);
CREATE TABLE IF NOT EXISTS task_comment_reads (
  user_id INTEGER NOT NULL,
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  read_seq INTEGER NOT NULL,
  PRIMARY KEY (user_id, board_seq, task_id)
);
`;
const tables = tablesOnFirstUse(schema);
function commentsDb(hub: Hub): Db {
  return tables(boardsDb(hub));
}

type CommentRow = {
  seq: number;
  board_seq: number;
  task_id: string;
  author_id: number | null;
  author_name: string;
  body: string;
  created_at: string;
  edited_at: string | null;
};

export const maxCommentLength = 10_000;
const mentionPattern = /<@(\d+)>/g;

const userName = (hub: Hub, id: number): string | null =>
  (hub.db.prepare("SELECT name FROM users WHERE id = ?").get(id) as { name: string } | undefined)?.name ?? null;

/** Who can be mentioned on a board: the people who see it (its owner, the members of its space) and its assigned users. */
export function mentionable(hub: Hub, board: BoardRow, viewerId: number): Person[] {
  const ids = new Set<number>(boardAudience(hub, board.connection_id, board.id));
  for (const row of boardsDb(hub).prepare("SELECT record FROM tasks WHERE board_seq = ? AND archived = 0").all(board.seq) as TaskRow[]) {
    for (const a of recordOf(row).assignees ?? []) {
      const n = Number(a.id);
      if (Number.isSafeInteger(n) && n > 0 && String(n) === String(a.id) && userName(hub, n) !== null) ids.add(n);
    }
  }
  ids.add(viewerId);
  return [...ids]
    .map((id) => ({ id, name: userName(hub, id) ?? "", me: id === viewerId }))
    .filter((p) => p.name !== "")
    .sort((a, b) => Number(b.me) - Number(a.me) || a.name.localeCompare(b.name));
}

/** The ids written as mentions in a body, in order, each once. */
export function mentionedIds(body: string): number[] {
  const out: number[] = [];
  for (const m of body.matchAll(mentionPattern)) {
    const id = Number(m[1]);
    if (Number.isSafeInteger(id) && !out.includes(id)) out.push(id);
  }
  return out;
}

function commentOf(hub: Hub, board: BoardRow, row: CommentRow, viewerId: number, people: Map<number, string>): Comment {
  const mine = row.author_id === viewerId;
  const author = row.author_id !== null ? userName(hub, row.author_id) : null;
  return {
    id: String(row.seq),
    body: row.body,
    mentions: mentionedIds(row.body)
      .filter((id) => people.has(id))
      .map((id) => ({ id, name: people.get(id)! })),
    author_name: author ?? row.author_name,
    author: author !== null ? { id: row.author_id, name: author } : null,
    mine,
    created_at: row.created_at,
    edited_at: row.edited_at,
    can_edit: mine,
    can_delete: mine,
  };
}

const peopleOf = (hub: Hub, board: BoardRow, viewerId: number) => new Map(mentionable(hub, board, viewerId).map((p) => [p.id as number, p.name]));

function rows(hub: Hub, board: BoardRow, taskId: string): CommentRow[] {
  return commentsDb(hub).prepare("SELECT * FROM task_comments WHERE board_seq = ? AND task_id = ? ORDER BY seq").all(board.seq, taskId) as CommentRow[];
}

/** The task's comments, oldest first; reading them marks them read for the reader. */
export function readComments(hub: Hub, board: BoardRow, taskId: string, viewerId: number): Comment[] {
  const list = rows(hub, board, taskId);
  const last = list.at(-1)?.seq ?? 0;
  commentsDb(hub)
    .prepare(
      "INSERT INTO task_comment_reads (user_id, board_seq, task_id, read_seq) VALUES (?, ?, ?, ?) ON CONFLICT (user_id, board_seq, task_id) DO UPDATE SET read_seq = MAX(read_seq, excluded.read_seq)",
    )
    .run(viewerId, board.seq, taskId, last);
  const people = peopleOf(hub, board, viewerId);
  return list.map((r) => commentOf(hub, board, r, viewerId, people));
}

registerTaskDecorator((hub, board, row, viewerId) => {
  if (!boardJson(board).comments) return {};
  const db = commentsDb(hub);
  const count = (statement(db, "SELECT COUNT(*) AS n FROM task_comments WHERE board_seq = ? AND task_id = ?").get(board.seq, row.id) as { n: number }).n;
  if (viewerId === null) return { comment_count: count };
  const read =
    (
      statement(db, "SELECT read_seq FROM task_comment_reads WHERE user_id = ? AND board_seq = ? AND task_id = ?").get(viewerId, board.seq, row.id) as
        { read_seq: number } | undefined
    )?.read_seq ?? 0;
  const unread = !!statement(
    db,
    "SELECT 1 FROM task_comments WHERE board_seq = ? AND task_id = ? AND seq > ? AND (author_id IS NULL OR author_id <> ?) LIMIT 1",
  ).get(board.seq, row.id, read, viewerId);
  return { comment_count: count, comments_unread: unread };
});

function checkedBody(value: unknown): string {
  const body = typeof value === "string" ? value : "";
  if (body.trim() === "") throw invalid({ body: "Write something first." });
  if (body.length > maxCommentLength) throw invalid({ body: `A comment holds at most ${maxCommentLength.toLocaleString("en-US")} characters.` });
  return body;
}

const enc = encodeURIComponent;
/** The page's address of a task: board and task ids percent-encoded, so ids holding "/" come back whole. */
export const taskNoticePath = (board: BoardRow, taskId: string) => `/task/${board.connection_id}/${enc(board.id)}/${enc(taskId)}`;

export function addComment(hub: Hub, board: BoardRow, task: TaskRow, author: { id: number; name: string }, value: unknown): Comment {
  if (!boardJson(board).comments) throw invalid({ body: "This board takes no comments." });
  const body = checkedBody(value);
  const db = commentsDb(hub);
  const earlier = rows(hub, board, task.id);
  const at = hub.clock.iso();
  const seq = Number(
    db
      .prepare("INSERT INTO task_comments (board_seq, task_id, author_id, author_name, body, created_at) VALUES (?, ?, ?, ?, ?, ?)")
      .run(board.seq, task.id, author.id, author.name, body, at).lastInsertRowid,
  );
  db.prepare(
    "INSERT INTO task_comment_reads (user_id, board_seq, task_id, read_seq) VALUES (?, ?, ?, ?) ON CONFLICT (user_id, board_seq, task_id) DO UPDATE SET read_seq = MAX(read_seq, excluded.read_seq)",
  ).run(author.id, board.seq, task.id, seq);

  const people = peopleOf(hub, board, author.id);
  const title = recordOf(task).title;
  const path = taskNoticePath(board, task.id);
  const told = new Set<number>([author.id]);
  for (const id of mentionedIds(body)) {
    if (told.has(id) || !people.has(id)) continue;
    told.add(id);
    notifyUser(hub, id, { kind: "mention", title: `${author.name} mentioned you`, body: title, path });
  }
  const taking = [...earlier.map((c) => c.author_id), ...(recordOf(task).assignees ?? []).map((a) => Number(a.id))];
  for (const id of taking) {
    if (id === null || !Number.isSafeInteger(id) || told.has(id) || !people.has(id)) continue;
    told.add(id);
    notifyUser(hub, id, { kind: "comment", title: `${author.name} commented`, body: title, path });
  }
  const row = db.prepare("SELECT * FROM task_comments WHERE seq = ?").get(seq) as CommentRow;
  return commentOf(hub, board, row, author.id, people);
}

function ownComment(hub: Hub, board: BoardRow, taskId: string, commentId: string, userId: number): CommentRow {
  const row = /^\d+$/.test(commentId)
    ? (commentsDb(hub).prepare("SELECT * FROM task_comments WHERE board_seq = ? AND task_id = ? AND seq = ?").get(board.seq, taskId, Number(commentId)) as
        CommentRow | undefined)
    : undefined;
  if (!row) throw notFound("That comment doesn't exist.");
  if (row.author_id !== userId) throw forbidden("Only its author can change or delete a comment.");
  return row;
}

export function editComment(hub: Hub, board: BoardRow, taskId: string, commentId: string, userId: number, value: unknown): Comment {
  const row = ownComment(hub, board, taskId, commentId, userId);
  const body = checkedBody(value);
  commentsDb(hub).prepare("UPDATE task_comments SET body = ?, edited_at = ? WHERE seq = ?").run(body, hub.clock.iso(), row.seq);
  const saved = commentsDb(hub).prepare("SELECT * FROM task_comments WHERE seq = ?").get(row.seq) as CommentRow;
  return commentOf(hub, board, saved, userId, peopleOf(hub, board, userId));
}

export function deleteComment(hub: Hub, board: BoardRow, taskId: string, commentId: string, userId: number): void {
  const row = ownComment(hub, board, taskId, commentId, userId);
  commentsDb(hub).prepare("DELETE FROM task_comments WHERE seq = ?").run(row.seq);
}
