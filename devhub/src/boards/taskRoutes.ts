// Tasks: a board's list, one task, create, change (with its place among the cards), complete, and
// the reads across boards (doing, search, starting). Changes on a service's board are shown at once
// and written on to the service later (see writes.ts).
import type { Task } from "../../../ui/core/hub/records.ts";
import { boardStoresDate, capabilitiesOf } from "../../../ui/boards/model/capabilities.ts";
import { firstTodoColumn } from "../../../ui/core/model/boards/columns.ts";
import type { Hub } from "../core/hub.ts";
import { HttpError, invalid, json, type QueryValue } from "../core/http.ts";
import { taskChanged } from "../realtime/events.ts";
import type { Router } from "../core/router.ts";
import type { Viewer } from "./prices.ts";
import { userRow } from "../accounts/users.ts";
import {
  boardJson,
  boardsDb,
  boardTasks,
  columnsOf,
  completeTask,
  insertTask,
  ownBoard,
  placeTask,
  queueWrite,
  recordOf,
  runWrites,
  saveRecord,
  taskJson,
  taskRow,
  userBoards,
  type BoardRow,
  type TaskRecord,
  type TaskRow,
} from "./boardsStore.ts";
import { fields, type Fields } from "../core/input.ts";

const B = "/api/connections/:connection_id/boards/:board_id";
const modes = ["pomodoro", "open", "allotted"];

const refused = (message: string) => new HttpError(422, { message });

const one = (v: QueryValue | undefined): string | undefined => (typeof v === "string" ? v : undefined);
const limitOf = (v: QueryValue | undefined, fallback: number, max: number) => {
  const n = Number(one(v));
  return Number.isInteger(n) && n > 0 ? Math.min(n, max) : fallback;
};

function isoOrNull(f: Fields, key: string): string | null {
  const v = f[key];
  if (v === null) return null;
  if (typeof v !== "string" || Number.isNaN(Date.parse(v))) throw invalid({ [key]: "Give a date." });
  return new Date(Date.parse(v)).toISOString();
}

/**
 * The fields of a create or change, checked against what this board's provider lets a user edit.
 * Answers the new record and the change the service is to receive.
 */
function applyFields(
  hub: Hub,
  userId: number,
  board: BoardRow,
  record: TaskRecord,
  f: Fields,
  creating: boolean,
): { record: TaskRecord; change: Record<string, unknown> } {
  const b = boardJson(board);
  const can = capabilitiesOf(b);
  const columns = columnsOf(board);
  const next: TaskRecord = { ...record };
  const change: Record<string, unknown> = {};
  const set = <K extends keyof TaskRecord>(key: K, value: TaskRecord[K]) => {
    next[key] = value;
    change[key as string] = value;
  };

  if ("title" in f) {
    if (!creating && !can.editTitle) throw refused("Titles of this board are edited in its service.");
    const title = typeof f.title === "string" ? f.title.trim() : "";
    if (title === "" || title.length > 255) throw invalid({ title: "Give the task a title of at most 255 characters." });
    set("title", title);
  }
  if ("description" in f) {
    if (!can.description) throw refused("Descriptions of this board are edited in its service.");
    if (f.description !== null && typeof f.description !== "string") throw invalid({ description: "A description is text." });
    set("description", (f.description as string | null) ?? null);
  }
  if ("column_id" in f && f.column_id !== undefined) {
    if (!columns.some((c) => c.id === f.column_id)) throw invalid({ column_id: "That status isn't on this board." });
    set("column_id", f.column_id as string);
  }
  if ("parent_id" in f && f.parent_id !== undefined) {
    const parent = f.parent_id;
    if (parent !== null) {
      if (!b.subtasks) throw refused("This board takes no subtasks.");
      if (typeof parent !== "string") throw invalid({ parent_id: "Pick another task as the parent." });
      taskRow(hub, board, parent);
    }
    set("parent_id", (parent as string | null) ?? null);
  }
  if ("labels" in f && f.labels !== undefined) {
    const labels = f.labels;
    if (!Array.isArray(labels) || !labels.every((l) => typeof l === "string")) throw invalid({ labels: "Labels are a list of names." });
    const clean = [...new Set(labels.map((l) => l.trim()).filter((l) => l !== ""))];
    if (clean.length > 0 || !creating) {
      if (!can.labels) throw refused("Labels of this board are edited in its service.");
      if (clean.length > can.labels.max) throw invalid({ labels: `A task takes at most ${can.labels.max} labels.` });
      if (clean.some((l) => l.length > can.labels!.maxLength)) throw invalid({ labels: `A label has at most ${can.labels.maxLength} characters.` });
    }
    set("labels", clean);
  }
  if ("assignees" in f && f.assignees !== undefined) {
    if (!can.assignees) throw refused("Tasks of this board can't be given to people here.");
    if (!Array.isArray(f.assignees)) throw invalid({ assignees: "Assignees are a list of people." });
    const me = userRow(hub, userId);
    const people = (f.assignees as unknown[]).map((a) => {
      const id = typeof a === "object" && a !== null ? (a as { id?: unknown }).id : a;
      const name = typeof a === "object" && a !== null ? (a as { name?: unknown }).name : undefined;
      if (typeof id !== "string" && typeof id !== "number") throw invalid({ assignees: "Each person needs an id." });
      return { id, name: typeof name === "string" ? name : String(id) === String(me.id) ? me.name : String(id) };
    });
    set("assignees", people);
  }
  if ("priority" in f && f.priority !== undefined) {
    if (f.priority !== null && (typeof f.priority !== "number" || !Number.isFinite(f.priority))) throw invalid({ priority: "A priority is a number." });
    set("priority", f.priority as number | null);
  }
  for (const which of ["start", "due"] as const) {
    const at = `${which}_at` as const;
    const hasTime = `${which}_has_time` as const;
    if (at in f && f[at] !== undefined) {
      const value = isoOrNull(f, at);
      if (value !== null && !boardStoresDate(b, which, false)) throw refused(`This board keeps no ${which} date.`);
      set(at, value);
    }
    if (hasTime in f && f[hasTime] !== undefined) {
      const timed = f[hasTime] === true;
      if (timed && !boardStoresDate(b, which, true)) throw refused(`This board keeps no time of day on a ${which} date.`);
      set(hasTime, timed);
    }
  }
  if ("allotted_minutes" in f && f.allotted_minutes !== undefined) {
    if (!can.allottedTime) throw refused("This board keeps no allotted time.");
    const m = f.allotted_minutes;
    if (m !== null && (typeof m !== "number" || !Number.isInteger(m) || m < 1 || m > 1440)) throw invalid({ allotted_minutes: "Allot 1 to 1,440 minutes." });
    set("allotted_minutes", m as number | null);
  }
  if ("mode" in f && f.mode !== undefined) {
    if (!can.allottedTime) throw refused("This board keeps no timer of its own.");
    if (f.mode !== null && !modes.includes(f.mode as string)) throw invalid({ mode: "Pick pomodoro, open or allotted." });
    set("mode", f.mode as Task["mode"]);
  }
  if ("custom_fields" in f && f.custom_fields !== undefined) {
    const custom = f.custom_fields;
    if (typeof custom !== "object" || custom === null || Array.isArray(custom)) throw invalid({ custom_fields: "Send the fields by id." });
    const editable = [...(next.editable_fields ?? [])];
    const shown = { ...(next.fields ?? {}) };
    for (const [id, value] of Object.entries(custom)) {
      const at = editable.findIndex((e) => e.id === id);
      if (at < 0) throw invalid({ custom_fields: "That field can't be edited here." });
      const field = editable[at]!;
      if (field.type === "number" && value !== null && (typeof value !== "number" || !Number.isFinite(value)))
        throw invalid({ custom_fields: `${field.name} is a number.` });
      editable[at] = { ...field, value };
      shown[field.name] = value as string | number | boolean;
    }
    next.editable_fields = editable;
    next.fields = shown;
    change.custom_fields = custom;
  }
  next.updated_at = hub.clock.iso();
  return { record: next, change };
}

function newRecord(hub: Hub, columnId: string): TaskRecord {
  const now = hub.clock.iso();
  return {
    column_id: columnId,
    parent_id: null,
    title: "",
    description: null,
    url: null,
    labels: [],
    assignees: [],
    priority: null,
    start_at: null,
    due_at: null,
    start_has_time: false,
    due_has_time: false,
    allotted_minutes: null,
    mode: null,
    fields: {},
    editable_fields: [],
    created_at: now,
    updated_at: now,
  };
}

function listOf(hub: Hub, board: BoardRow, viewer: Viewer, column?: string, q?: string): Task[] {
  const needle = q?.trim().toLowerCase();
  return boardTasks(hub, board)
    .map((row) => taskJson(hub, board, row, viewer))
    .filter((t) => (column ? t.column_id === column : true) && (needle ? t.title.toLowerCase().includes(needle) : true));
}

/** Every task of the caller's visible boards, with its board. */
function allTasks(hub: Hub, userId: number): { board: BoardRow; task: Task }[] {
  return userBoards(hub, userId, false).flatMap((board) => boardTasks(hub, board).map((row) => ({ board, task: taskJson(hub, board, row) })));
}

export function taskRoutes(router: Router): void {
  router.get("/api/tasks/doing", ({ hub, caller, query }) => {
    const limit = limitOf(query.limit, 20, 200);
    const doing = allTasks(hub, caller.userId).filter(({ board, task }) => columnsOf(board).some((c) => c.id === task.column_id && c.kind === "doing"));
    return json({ data: doing.slice(0, limit).map(({ board, task }) => ({ ...task, board_name: board.name })) });
  });

  router.get("/api/tasks/search", ({ hub, caller, query }) => {
    const q = (one(query.q) ?? "").trim().toLowerCase();
    const limit = limitOf(query.limit, 8, 50);
    const all = allTasks(hub, caller.userId);
    // Nothing typed: the tasks touched most recently that are not done yet.
    const hits =
      q === ""
        ? all
            .filter(({ board, task }) => !columnsOf(board).some((c) => c.id === task.column_id && c.kind === "done"))
            .sort((a, b) => (b.task.updated_at ?? "").localeCompare(a.task.updated_at ?? ""))
        : all.filter(({ task }) => task.title.toLowerCase().includes(q));
    return json({
      data: hits.slice(0, limit).map(({ board, task }) => ({
        connection_id: task.connection_id,
        board_id: task.board_id,
        board_name: board.name,
        provider: board.provider,
        id: task.id,
        title: task.title,
        column_id: task.column_id,
        allotted_minutes: task.allotted_minutes ?? null,
        mode: task.mode ?? null,
      })),
    });
  });

  // Tasks whose start falls in the span, done cards left out; `boards` names every board read (as
  // "connection:board") and `complete` says whether the limit left none of their starting tasks out.
  router.get("/api/tasks/starting", ({ hub, caller, query }) => {
    const from = Date.parse(one(query.from) ?? "");
    const to = Date.parse(one(query.to) ?? "");
    if (Number.isNaN(from) || Number.isNaN(to)) throw invalid({ from: "Give the start and end of the span." });
    const anyTime = one(query.any_time) === "1";
    const limit = limitOf(query.limit, 25, 500);
    const boards = userBoards(hub, caller.userId, false);
    const starting = boards
      .flatMap((board) => {
        const done = new Set(
          columnsOf(board)
            .filter((c) => c.kind === "done")
            .map((c) => c.id),
        );
        return boardTasks(hub, board)
          .map((row) => ({ board, task: taskJson(hub, board, row) }))
          .filter(({ task }) => !done.has(task.column_id));
      })
      .filter(({ task }) => {
        const at = task.start_at ? Date.parse(task.start_at) : NaN;
        return !Number.isNaN(at) && at >= from && at < to && (anyTime || task.start_has_time === true);
      })
      .sort((a, b) => Date.parse(a.task.start_at!) - Date.parse(b.task.start_at!));
    return json({
      data: starting.slice(0, limit).map(({ board, task }) => ({ ...task, board_name: board.name })),
      boards: boards.map((b) => `${b.connection_id}:${b.id}`),
      complete: starting.length <= limit,
    });
  });

  router.get(`${B}/tasks`, ({ hub, caller, params, query }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    const data = listOf(hub, board, caller, one(query.column), one(query.q));
    // The service is written after each read: a change shows "pending" until the next one.
    runWrites(hub, board);
    return json({ data });
  });

  router.get(`${B}/tasks/:task_id`, ({ hub, caller, params }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    return json({ data: taskJson(hub, board, taskRow(hub, board, params.task_id), caller) });
  });

  router.post(`${B}/tasks`, ({ hub, caller, params, body }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    if (!boardJson(board).creatable) throw refused("Tasks can't be made on this board.");
    const f = fields(body);
    if (!("title" in f)) throw invalid({ title: "Give the task a title of at most 255 characters." });
    const column = typeof f.column_id === "string" ? f.column_id : firstTodoColumn({ columns: columnsOf(board) });
    const { record, change } = applyFields(hub, caller.userId, board, newRecord(hub, column), { ...f, column_id: column }, true);
    const row = insertTask(
      hub,
      board,
      board.provider === "native" ? null : `${board.provider}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 6)}`,
      record,
      !record.parent_id,
    );
    if (board.provider === "native") saveRecord(hub, row, { ...record, public_id: `V-${row.id}` });
    queueWrite(hub, board, row.id, { ...change, created: true });
    taskChanged(hub, board.connection_id, board.id, row.id);
    const saved = taskRow(hub, board, row.id);
    return json({ data: taskJson(hub, board, saved, caller) }, 201);
  });

  router.patch(`${B}/tasks/:task_id`, ({ hub, caller, params, body }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    const row = taskRow(hub, board, params.task_id);
    const f = fields(body);
    if (typeof f.parent_id === "string") {
      // A task can't end up under itself, however far up.
      const rows = new Map(boardTasks(hub, board).map((t) => [t.id, recordOf(t).parent_id ?? null]));
      for (let up: string | null = f.parent_id, steps = 0; up !== null && steps <= rows.size; up = rows.get(up) ?? null, steps++) {
        if (up === row.id) throw invalid({ parent_id: "Pick another task as the parent." });
      }
    }
    // The place is checked before anything is kept: a refused change leaves the task as it was.
    if ("after_task_id" in f) {
      const after = f.after_task_id;
      const onBoard = typeof after === "string" && boardTasks(hub, board).some((t) => t.id === after);
      if (after !== null && (!onBoard || after === row.id)) throw invalid({ after_task_id: "Pick another card of this board to go after." });
    }
    const { record, change } = applyFields(hub, caller.userId, board, recordOf(row), f, false);
    let saved: TaskRow = saveRecord(hub, row, record);
    if ("after_task_id" in f) {
      const after = f.after_task_id;
      placeTask(hub, board, saved, record.column_id, after as string | null);
      change.after_task_id = after;
      saved = taskRow(hub, board, row.id);
    }
    if (Object.keys(change).length > 0) queueWrite(hub, board, row.id, change);
    taskChanged(hub, board.connection_id, board.id, row.id);
    return json({ data: taskJson(hub, board, saved, caller) });
  });

  router.post(`${B}/tasks/:task_id/complete`, ({ hub, caller, params }) => {
    const board = ownBoard(hub, caller.userId, params.connection_id, params.board_id);
    const row = taskRow(hub, board, params.task_id);
    completeTask(hub, board, row);
    taskChanged(hub, board.connection_id, board.id, row.id);
    const after = boardsDb(hub).prepare("SELECT * FROM tasks WHERE seq = ?").get(row.seq) as TaskRow;
    return json({ data: taskJson(hub, board, after, caller) });
  });
}
