// What a caller reaches now: a board on one of their own connections or shared into a space they are
// in (for its teams, when the space keeps it to some), and the cards on such a board. Every write that
// names a connection, board or card asks here before it changes anything; what is out of reach is a
// 404 whether it exists or not, so an answer never tells "there is such a card" from "not yours".
import type { Hub } from "../core/hub.ts";
import { notFound } from "../core/http.ts";
import { boardsDb, ownBoard, taskRow, type BoardRow, type TaskRow } from "./boardsStore.ts";
import { boardsSharedWith, type ShareRow } from "../spaces/spaces.ts";
import { boardAudience } from "../realtime/events.ts";

export const reachTexts = {
  card: "That card doesn't exist.",
  board: "That board doesn't exist.",
} as const;

/** A card as a write names it: its connection, board and task ids, as the client sent them. */
export type CardNames = { connection_id?: unknown; board_id?: unknown; task_id?: unknown };

const idText = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : typeof v === "number" && Number.isFinite(v) ? String(v) : null);

/**
 * A service's board shared with the caller, named through the caller's own connection to that
 * service: teammates each reach a shared Trello or ClickUp board through their own account.
 */
function throughOwnAccount(hub: Hub, userId: number, connection: string, boardId: string): BoardRow | null {
  const own = hub.db.prepare("SELECT provider FROM connections WHERE id = ? AND user_id = ?").get(Number(connection), userId) as
    { provider: string } | undefined;
  if (!own || own.provider === "native") return null;
  const read = boardsDb(hub).prepare(
    "SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.connection_id = ? AND b.id = ? AND c.provider = ?",
  );
  for (const share of boardsSharedWith(hub, userId)) {
    if (share.board_id !== boardId) continue;
    const row = read.get(share.connection_id, boardId, own.provider) as BoardRow | undefined;
    if (row) return row;
  }
  return null;
}

/** The board, when the caller reaches it now; else 404. */
export function reachBoard(hub: Hub, userId: number, connectionId: unknown, boardId: unknown): BoardRow {
  const connection = idText(connectionId);
  const board = idText(boardId);
  if (connection === null || board === null) throw notFound(reachTexts.board);
  try {
    return ownBoard(hub, userId, connection, board);
  } catch {
    const shared = throughOwnAccount(hub, userId, connection, board);
    if (shared) return shared;
    throw notFound(reachTexts.board);
  }
}

/** The card and its board, when the caller reaches the board now and the card is on it; else 404. */
export function reachCard(hub: Hub, userId: number, card: CardNames): { board: BoardRow; task: TaskRow } {
  const taskId = idText(card.task_id);
  let board: BoardRow;
  try {
    board = reachBoard(hub, userId, card.connection_id, card.board_id);
  } catch {
    throw notFound(reachTexts.card);
  }
  if (taskId === null) throw notFound(reachTexts.card);
  try {
    return { board, task: taskRow(hub, board, taskId) };
  } catch {
    throw notFound(reachTexts.card);
  }
}

/** Whether the user reaches the board now. */
export function reachesBoard(hub: Hub, userId: number, connectionId: unknown, boardId: unknown): boolean {
  try {
    reachBoard(hub, userId, connectionId, boardId);
    return true;
  } catch {
    return false;
  }
}

/** Whether the caller reaches the card now. */
export function reachesCard(hub: Hub, userId: number, card: CardNames): boolean {
  try {
    reachCard(hub, userId, card);
    return true;
  } catch {
    return false;
  }
}

const named = (v: unknown) => v !== null && v !== undefined && v !== "";

/**
 * What a write names, checked: nothing named passes (a timer on no card); a board alone must be
 * reached; a task must be a card on a board reached. Answers the board and card found, else 404.
 */
export function reachNamed(hub: Hub, userId: number, names: CardNames): { board: BoardRow | null; task: TaskRow | null } {
  if (!named(names.connection_id) && !named(names.board_id) && !named(names.task_id)) return { board: null, task: null };
  if (named(names.task_id)) return reachCard(hub, userId, names);
  return { board: reachBoard(hub, userId, names.connection_id, names.board_id), task: null };
}

/**
 * Everyone who reaches the board now: the owner of its connection, and those of the space it is
 * shared into whom its teams let in. Time on the board counts only as theirs.
 */
export function boardPeople(hub: Hub, connectionId: number | string, boardId: string): number[] {
  return boardAudience(hub, connectionId, boardId).filter((userId) => reachesBoard(hub, userId, connectionId, boardId));
}

/**
 * The shares of the board a connection names: of that very board, or, for a service's board, of
 * the same board shared through another account of the service (teammates each name it through
 * their own connection).
 */
function sharesNamed(hub: Hub, connectionId: unknown, boardId: unknown): ShareRow[] {
  const connection = idText(connectionId);
  const board = idText(boardId);
  if (connection === null || board === null) return [];
  const provider = (hub.db.prepare("SELECT provider FROM connections WHERE id = ?").get(Number(connection)) as { provider: string } | undefined)?.provider;
  if (provider === undefined) return [];
  if (provider === "native") {
    return hub.db.prepare("SELECT * FROM board_shares WHERE connection_id = ? AND board_id = ?").all(Number(connection), board) as ShareRow[];
  }
  return hub.db
    .prepare("SELECT s.* FROM board_shares s JOIN connections c ON c.id = s.connection_id WHERE s.board_id = ? AND c.provider = ?")
    .all(board, provider) as ShareRow[];
}

/**
 * Whether a viewer may be shown which card someone works on, from the board that person's session
 * names: a board shared into a space shows it only to those who reach that board now (a board kept
 * to a team stays with the team); a person's own board, shared nowhere, shows it as it always has.
 */
export function seesCardsOf(hub: Hub, viewerId: number, connectionId: unknown, boardId: unknown): boolean {
  const shares = sharesNamed(hub, connectionId, boardId);
  if (shares.length === 0) return true;
  return reachesBoard(hub, viewerId, connectionId, boardId) || shares.some((s) => reachesBoard(hub, viewerId, s.connection_id, s.board_id));
}
