// The e-mail conversation behind a card of a Missive board, as the simulated Missive account holds
// it: its messages (newest first), who a reply goes to, or why no reply can be sent. A reply is sent
// (it joins the messages as the team's own) or left as a draft in Missive.
import type { Thread, ThreadMessage } from "../../../ui/core/hub/records.ts";
import { parseJson, tablesOnFirstUse, type Db } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, invalid } from "../core/http.ts";
import { boardsDb, type BoardRow } from "../boards/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS task_threads (
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  thread TEXT NOT NULL,
  drafts TEXT NOT NULL DEFAULT '[]',
  PRIMARY KEY (board_seq, task_id)
);
`;
const tables = tablesOnFirstUse((db) => {
  db.exec(schema);
  // When somebody on the team last opened the conversation in Missive (older stores lack it).
  const have = new Set((db.prepare("PRAGMA table_info(task_threads)").all() as { name: string }[]).map((c) => c.name));
  if (!have.has("opened_at")) db.exec("ALTER TABLE task_threads ADD COLUMN opened_at TEXT");
});
function threadsDb(hub: Hub): Db {
  return tables(boardsDb(hub));
}

export const maxReplyLength = 20_000;

type Stored = { thread: string; drafts: string };

function stored(hub: Hub, board: BoardRow, taskId: string): Stored | undefined {
  return threadsDb(hub).prepare("SELECT thread, drafts FROM task_threads WHERE board_seq = ? AND task_id = ?").get(board.seq, taskId) as Stored | undefined;
}

/** The conversation of a card, or null when the card has none (every card off a Missive board). */
export function threadOf(hub: Hub, board: BoardRow, taskId: string): Thread | null {
  if (board.provider !== "missive") return null;
  const row = stored(hub, board, taskId);
  if (!row) return null;
  const thread = parseJson<Thread>(row.thread, { messages: [], reply: null, reply_unavailable: null });
  return { ...thread, messages: [...thread.messages].sort((a, b) => Number(new Date(b.at)) - Number(new Date(a.at))) };
}

/**
 * Puts a conversation behind a card (the test-control seeding of the simulated account), with when
 * somebody on the team last opened it in Missive (`opened_at`, an ISO time; absent or null: never).
 */
export function seedThread(hub: Hub, board: BoardRow, taskId: string, thread: Thread & { opened_at?: unknown }): void {
  if (board.provider !== "missive") throw invalid({ board: "Only a Missive board's cards have conversations." });
  if (!Array.isArray(thread.messages)) throw invalid({ messages: "Give the messages as a list." });
  const openedAt = thread.opened_at ?? null;
  if (openedAt !== null && (typeof openedAt !== "string" || Number.isNaN(Date.parse(openedAt))))
    throw invalid({ opened_at: "Give when it was opened as an ISO time, or null." });
  const clean: Thread = { messages: thread.messages, reply: thread.reply ?? null, reply_unavailable: thread.reply_unavailable ?? null };
  threadsDb(hub)
    .prepare(
      `INSERT INTO task_threads (board_seq, task_id, thread, opened_at) VALUES (?, ?, ?, ?)
       ON CONFLICT (board_seq, task_id) DO UPDATE SET thread = excluded.thread, opened_at = excluded.opened_at`,
    )
    .run(board.seq, taskId, JSON.stringify(clean), openedAt === null ? null : new Date(openedAt).toISOString());
}

/** What a shared queue tells of a conversation, worked out from its messages and its last opening. */
export type ConversationMarks = {
  /** Nobody on the team has opened it, or written in it, since the customer last wrote. */
  unopened: boolean;
  /** The customer's latest message, when it came after a message of ours. */
  wrote_back_at: string | null;
  /** The time of its newest message. */
  last_at: string | null;
};

const timeOf = (at: string | number): number => {
  const ms = typeof at === "number" ? at : Date.parse(at);
  return Number.isFinite(ms) ? ms : Number.NaN;
};

/** The marks of a stored conversation; null when the card has none, or it holds no readable message. */
export function conversationMarks(thread: Pick<Thread, "messages">, openedAt: string | null): ConversationMarks | null {
  let lastIn = Number.NEGATIVE_INFINITY;
  let lastOurs = Number.NEGATIVE_INFINITY;
  for (const m of Array.isArray(thread.messages) ? thread.messages : []) {
    const at = timeOf(m?.at);
    if (Number.isNaN(at)) continue;
    if (m.ours === true) lastOurs = Math.max(lastOurs, at);
    else lastIn = Math.max(lastIn, at);
  }
  const last = Math.max(lastIn, lastOurs);
  if (last === Number.NEGATIVE_INFINITY) return null;
  const opened = openedAt === null ? Number.NEGATIVE_INFINITY : timeOf(openedAt);
  const touched = Math.max(lastOurs, Number.isNaN(opened) ? Number.NEGATIVE_INFINITY : opened);
  return {
    unopened: lastIn > Number.NEGATIVE_INFINITY && touched < lastIn,
    wrote_back_at: lastOurs > Number.NEGATIVE_INFINITY && lastIn > lastOurs ? new Date(lastIn).toISOString() : null,
    last_at: new Date(last).toISOString(),
  };
}

/** The marks of the conversation behind a card of a Missive board, looked up by the board's ids. */
export function storedConversationMarks(hub: Hub, connectionId: number, boardId: string, taskId: string): ConversationMarks | null {
  const row = threadsDb(hub)
    .prepare(
      `SELECT t.thread, t.opened_at FROM task_threads t JOIN boards b ON b.seq = t.board_seq
       WHERE b.connection_id = ? AND b.id = ? AND t.task_id = ?`,
    )
    .get(connectionId, boardId, taskId) as { thread: string; opened_at: string | null } | undefined;
  if (!row) return null;
  return conversationMarks(parseJson<Thread>(row.thread, { messages: [], reply: null }), row.opened_at);
}

/** Sends a reply, or leaves it as a draft; answers whether it was sent. */
export function replyTo(hub: Hub, board: BoardRow, taskId: string, author: { name: string }, f: Record<string, unknown>): { sent: boolean } {
  const thread = threadOf(hub, board, taskId);
  if (!thread) throw new HttpError(404, { message: "This card has no conversation." });
  if (!thread.reply) throw new HttpError(422, { message: thread.reply_unavailable ?? "A reply can't be sent from here." });
  const text = typeof f.text === "string" ? f.text : "";
  if (text.trim() === "") throw invalid({ text: "Write a reply first." });
  if (text.length > maxReplyLength) throw invalid({ text: `A reply holds at most ${maxReplyLength.toLocaleString("en-US")} characters.` });
  const send = f.send === true;
  const row = stored(hub, board, taskId)!;
  // Writing in it, sent or left as a draft, means somebody on the team has it open.
  threadsDb(hub).prepare("UPDATE task_threads SET opened_at = ? WHERE board_seq = ? AND task_id = ?").run(hub.clock.iso(), board.seq, taskId);
  if (send) {
    const message: ThreadMessage = {
      id: `m-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`,
      at: hub.clock.iso(),
      ours: true,
      author: author.name,
      from: { name: author.name, address: thread.reply.from?.address ?? null },
      text,
      attachments: 0,
    };
    const saved = parseJson<Thread>(row.thread, thread);
    saved.messages = [message, ...saved.messages];
    threadsDb(hub).prepare("UPDATE task_threads SET thread = ? WHERE board_seq = ? AND task_id = ?").run(JSON.stringify(saved), board.seq, taskId);
  } else {
    const drafts = parseJson<{ text: string; at: string; by: string }[]>(row.drafts, []);
    drafts.push({ text, at: hub.clock.iso(), by: author.name });
    threadsDb(hub).prepare("UPDATE task_threads SET drafts = ? WHERE board_seq = ? AND task_id = ?").run(JSON.stringify(drafts), board.seq, taskId);
  }
  return { sent: send };
}

/** The drafts left on a card's conversation (for tests of the simulated account). */
export function draftsOf(hub: Hub, board: BoardRow, taskId: string): { text: string; by: string }[] {
  const row = stored(hub, board, taskId);
  return row ? parseJson(row.drafts, []) : [];
}
