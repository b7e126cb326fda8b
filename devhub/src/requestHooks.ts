// What happens around a request once its route has answered: API tokens' reach is checked before it,
// and after it a board token's new card is marked as the token's, and a card completed or time logged
// on a board fires that board's webhooks. Webhooks go out after the answer, never holding it up.
import { fireWebhooks, tokenAllows, tokensDb } from "./integrations/apiTokens.ts";
import { parseJson } from "./core/db.ts";
import type { Hub } from "./core/hub.ts";
import { forbidden, type Reply } from "./core/http.ts";
import type { ApiScope, Caller } from "./core/router.ts";
import { boardTasks, boardsDb, columnsOf, recordOf, saveRecord, taskJson, type BoardRow } from "./boards/boardsStore.ts";
import { sessionChanged, teamChanged } from "./realtime/events.ts";
import { sessionTables } from "./sessions/sessions.ts";
import { autoMoveOn } from "./teams/sharedQueues.ts";

const boardSelect = "SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id WHERE b.connection_id = ? AND b.id = ?";
const taskPath = /^\/api\/connections\/([^/]+)\/boards\/([^/]+)\/tasks(?:\/([^/]+)(?:\/(complete))?)?$/;

function boardRow(hub: Hub, connectionId: number, boardId: string): BoardRow | undefined {
  return boardsDb(hub).prepare(boardSelect).get(connectionId, boardId) as BoardRow | undefined;
}

/** Each card's column on a board, archived ones as "archived". */
function cardColumns(hub: Hub, board: BoardRow): Map<string, string> {
  return new Map(boardTasks(hub, board, true).map((t) => [t.id, t.archived === 1 ? "archived" : recordOf(t).column_id]));
}

/** The ids of cards in a done column (or archived) on a board. */
function doneCards(hub: Hub, board: BoardRow): Set<string> {
  const done = new Set(
    columnsOf(board)
      .filter((c) => c.kind === "done")
      .map((c) => c.id),
  );
  return new Set(
    boardTasks(hub, board, true)
      .filter((t) => t.archived === 1 || done.has(recordOf(t).column_id))
      .map((t) => t.id),
  );
}

type SessionRow = { id: number; record: string };

/** Refuses an API token's request outside its reach; answers what to do once the route has answered. */
export function aroundRequest(hub: Hub, method: string, rawPath: string, caller: (Caller & { api?: ApiScope }) | null): (reply: Reply) => void {
  if (caller?.api && !tokenAllows(caller.api, method, rawPath)) throw forbidden("This token can’t do that.");
  const after: Array<(reply: Reply) => void> = [];
  const ok = (reply: Reply) => reply.status >= 200 && reply.status < 300;

  const task = method !== "GET" ? taskPath.exec(rawPath) : null;
  if (task) {
    const connectionId = Number(decodeURIComponent(task[1]!));
    const boardId = decodeURIComponent(task[2]!);
    const board = boardRow(hub, connectionId, boardId);
    if (board) {
      const before = doneCards(hub, board);
      const columnsBefore = cardColumns(hub, board);
      after.push((reply) => {
        if (!ok(reply)) return;
        const now = boardRow(hub, connectionId, boardId);
        if (!now) return;
        // A card that left its column or was closed moves the clock on in an auto shared queue.
        const columnsNow = cardColumns(hub, now);
        const moved = [...columnsBefore].filter(([id, column]) => columnsNow.has(id) && columnsNow.get(id) !== column).map(([id]) => id);
        const told = autoMoveOn(hub, connectionId, boardId, moved);
        for (const space of told.spaces) teamChanged(hub, space);
        for (const user of told.users) sessionChanged(hub, user, { list: true });
        // A card made through a board token is marked as coming from it.
        if (caller?.api?.kind === "board" && method === "POST" && task[3] === undefined) {
          const made = (reply.body as { data?: { id?: string } } | undefined)?.data?.id;
          const row = made ? boardTasks(hub, now, true).find((t) => t.id === made) : undefined;
          if (row) saveRecord(hub, row, { ...recordOf(row), source: caller.api.name });
        }
        for (const row of boardTasks(hub, now, true)) {
          if (before.has(row.id) || !doneCards(hub, now).has(row.id)) continue;
          fireWebhooks(hub, connectionId, boardId, "task.completed", { task: taskJson(hub, now, row) });
        }
      });
    }
  }

  if (caller && method !== "GET" && (rawPath === "/api/sessions" || rawPath.startsWith("/api/sessions/") || rawPath === "/api/break")) {
    const db = sessionTables(hub.db);
    const open = db.prepare("SELECT id FROM sessions WHERE user_id = ? AND status IN ('running', 'parked')").all(caller.userId) as { id: number }[];
    after.push(() => {
      for (const { id } of open) {
        const row = db.prepare("SELECT id, record FROM sessions WHERE id = ?").get(id) as SessionRow | undefined;
        if (!row) continue;
        const session = parseJson<Record<string, unknown>>(row.record, {});
        if (session.status === "running" || session.status === "parked") continue;
        const connectionId = Number(session.connection_id);
        if (!Number.isInteger(connectionId) || typeof session.board_id !== "string") continue;
        fireWebhooks(hub, connectionId, session.board_id, "time.logged", {
          session: {
            id: row.id,
            task_id: session.task_id ?? null,
            task_title: session.task_title ?? null,
            started_at: session.started_at,
            ended_at: session.ended_at ?? null,
            worked_seconds: session.worked_seconds ?? null,
          },
        });
      }
    });
  }

  return (reply) => {
    for (const run of after) run(reply);
  };
}

export { tokensDb };
