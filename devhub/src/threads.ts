// The e-mail conversation behind a card of a Missive board, as the simulated Missive account holds
// it: its messages (newest first), who a reply goes to, or why no reply can be sent. A reply is sent
// (it joins the messages as the team's own) or left as a draft in Missive.
import type { Thread, ThreadMessage } from "../../ui/frame/hub/records.ts";
import { parseJson, type Db } from "./db.ts";
import type { Hub } from "./hub.ts";
import { HttpError, invalid } from "./http.ts";
import { boardsDb, type BoardRow } from "./routes/boardsStore.ts";

const schema = `
CREATE TABLE IF NOT EXISTS task_threads (
  board_seq INTEGER NOT NULL REFERENCES boards(seq) ON DELETE CASCADE,
  task_id TEXT NOT NULL,
  thread TEXT NOT NULL,
  drafts TEXT NOT NULL DEFAULT '[]',
  PRIMARY KEY (board_seq, task_id)
);
`;
const ready = new WeakSet<Db>();
function threadsDb(hub: Hub): Db {
  const db = boardsDb(hub);
  if (!ready.has(db)) {
    db.exec(schema);
    ready.add(db);
  }
  return db;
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

/** Puts a conversation behind a card (the test-control seeding of the simulated account). */
export function seedThread(hub: Hub, board: BoardRow, taskId: string, thread: Thread): void {
  if (board.provider !== "missive") throw invalid({ board: "Only a Missive board's cards have conversations." });
  if (!Array.isArray(thread.messages)) throw invalid({ messages: "Give the messages as a list." });
  const clean: Thread = { messages: thread.messages, reply: thread.reply ?? null, reply_unavailable: thread.reply_unavailable ?? null };
  threadsDb(hub)
    .prepare("INSERT INTO task_threads (board_seq, task_id, thread) VALUES (?, ?, ?) ON CONFLICT (board_seq, task_id) DO UPDATE SET thread = excluded.thread")
    .run(board.seq, taskId, JSON.stringify(clean));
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
