// Writes to a service's board: the hub shows a change at once and writes it on after the board is
// next read. A write can fail (the test-control API tells the stand-in service to refuse), and a
// failed write is retried or dismissed. Also the test-control routes that set up service boards.
import type { Column } from "../../../ui/core/hub/records.ts";
import { parseJson } from "../core/db.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, invalid, json, noContent, notFound, type QueryValue } from "../core/http.ts";
import { taskChanged } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import {
  addWriteFault,
  boardJson,
  boardsDb,
  createBoardRow,
  defaultColumns,
  insertTask,
  ownBoard,
  ownWrite,
  recordOf,
  runWrites,
  saveRecord,
  userWrites,
  type BoardRow,
  type BoardSettings,
  type TaskRecord,
  type TaskRow,
} from "./boardsStore.ts";
import { fields } from "../core/input.ts";

const one = (v: QueryValue | undefined): string | null => (typeof v === "string" && v !== "" ? v : null);

function boardOfWrite(hub: Hub, userId: number, write: { connection_id: number; board_id: string }): BoardRow {
  return ownBoard(hub, userId, String(write.connection_id), write.board_id);
}

/** The task goes back to what its service holds for the fields the dismissed change touched. */
function revertToService(hub: Hub, board: BoardRow, taskId: string, change: Record<string, unknown>): void {
  const row = boardsDb(hub).prepare("SELECT * FROM tasks WHERE board_seq = ? AND id = ?").get(board.seq, taskId) as TaskRow | undefined;
  if (!row) return;
  if (row.service === null) {
    // The service never got the task: it is gone.
    boardsDb(hub).prepare("DELETE FROM tasks WHERE seq = ?").run(row.seq);
    return;
  }
  const service = parseJson<Record<string, unknown>>(row.service, {});
  const record = recordOf(row) as unknown as Record<string, unknown>;
  for (const key of Object.keys(change)) {
    if (key === "after_task_id" || key === "custom_fields" || key === "created") continue;
    if (key === "archived") {
      boardsDb(hub)
        .prepare("UPDATE tasks SET archived = ? WHERE seq = ?")
        .run(service.archived === true ? 1 : 0, row.seq);
      continue;
    }
    if (key in service) record[key] = service[key];
  }
  if (change.custom_fields && Array.isArray(service.editable_fields)) {
    record.editable_fields = service.editable_fields;
    record.fields = service.fields ?? record.fields;
  }
  saveRecord(hub, row, record as unknown as TaskRecord);
}

export function writeRoutes(router: Router): void {
  router.get("/api/writes", ({ hub, caller, query }) => json({ data: userWrites(hub, caller.userId, one(query.state)) }));

  router.post("/api/writes/:write_id/retry", ({ hub, caller, params }) => {
    const write = ownWrite(hub, caller.userId, params.write_id);
    if (write.state !== "failed") throw new HttpError(409, { message: "That change isn't waiting for a retry." });
    boardsDb(hub).prepare("UPDATE provider_writes SET state = 'pending', error = NULL WHERE seq = ?").run(write.seq);
    taskChanged(hub, write.connection_id, write.board_id, write.task_id);
    return json({ data: { id: String(write.seq), state: "pending" } });
  });

  router.delete("/api/writes/:write_id", ({ hub, caller, params }) => {
    const write = ownWrite(hub, caller.userId, params.write_id);
    if (write.state === "done" || write.state === "dismissed") return noContent();
    const board = boardOfWrite(hub, caller.userId, write);
    boardsDb(hub).transaction(() => {
      boardsDb(hub).prepare("UPDATE provider_writes SET state = 'dismissed' WHERE seq = ?").run(write.seq);
      revertToService(hub, board, write.task_id, parseJson<Record<string, unknown>>(write.change, {}));
    })();
    taskChanged(hub, write.connection_id, write.board_id, write.task_id);
    return noContent();
  });
}

type SeedTask = Partial<TaskRecord> & { id: string; title: string };
type SeedBoard = { id: string; name: string; columns?: Column[]; settings?: BoardSettings; tasks?: SeedTask[] };

/**
 * Test control: a service connection with boards and tasks for a user, refusals of the service's
 * next writes, and writing the pending changes without a read.
 */
export function boardTestRoutes(router: Router): void {
  const testOnly = (hub: Hub) => {
    if (!hub.settings.testControl) throw notFound();
  };

  router.post(
    "/__test/boards",
    ({ hub, body }) => {
      testOnly(hub);
      const f = fields(body);
      const userId = Number(f.user_id);
      const provider = typeof f.provider === "string" ? f.provider : "";
      if (!Number.isInteger(userId) || provider === "") throw invalid({ provider: "Give the user and the provider." });
      let connectionId: number;
      if (provider === "native") {
        const row = hub.db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = 'native'").get(userId) as { id: number } | undefined;
        if (!row) throw notFound("That user has no own connection.");
        connectionId = row.id;
      } else {
        const made = hub.db
          .prepare("INSERT INTO connections (user_id, provider, name, kinds, status) VALUES (?, ?, ?, ?, 'ok')")
          .run(userId, provider, typeof f.name === "string" ? f.name : provider, JSON.stringify(["tasks"]));
        connectionId = Number(made.lastInsertRowid);
      }
      const boards = (Array.isArray(f.boards) ? f.boards : []) as SeedBoard[];
      const made = boards.map((seed) => {
        const board = createBoardRow(hub, connectionId, seed.id, seed.name, seed.columns ?? defaultColumns, seed.settings ?? {});
        for (const t of seed.tasks ?? []) {
          const { id, ...rest } = t;
          const now = hub.clock.iso();
          const record = {
            column_id: (seed.columns ?? defaultColumns)[0]!.id,
            parent_id: null,
            description: null,
            labels: [],
            assignees: [],
            start_at: null,
            due_at: null,
            allotted_minutes: null,
            created_at: now,
            updated_at: now,
            ...rest,
          } as TaskRecord;
          insertTask(hub, board, id, record, false, true);
        }
        return boardJson(board);
      });
      return json({ data: { connection_id: String(connectionId), boards: made } });
    },
    "public",
  );

  router.post(
    "/__test/write-faults",
    ({ hub, body }) => {
      testOnly(hub);
      const f = fields(body);
      const connectionId = Number(f.connection_id);
      if (!Number.isInteger(connectionId) || typeof f.message !== "string") throw invalid({ message: "Give the connection and the service's message." });
      addWriteFault(hub, connectionId, {
        board_id: typeof f.board_id === "string" ? f.board_id : null,
        task_id: typeof f.task_id === "string" ? f.task_id : null,
        message: f.message,
        times: typeof f.times === "number" ? f.times : null,
      });
      return noContent();
    },
    "public",
  );

  router.post(
    "/__test/writes/run",
    ({ hub }) => {
      testOnly(hub);
      const boards = boardsDb(hub).prepare("SELECT b.*, c.provider AS provider FROM boards b JOIN connections c ON c.id = b.connection_id").all() as BoardRow[];
      for (const board of boards) runWrites(hub, board);
      return noContent();
    },
    "public",
  );
}
