// One sync run of one Reminders link: read both sides, plan, store the plan, then carry out the
// actions one by one, storing the link's memory after each success so a run cut short leaves pairs
// that match what was really written. Everything it reaches outside itself comes in the context.
import { boardStoresDate } from "../../boards/model/index.ts";
import { zonedParts, zonedToIso } from "../../core/cache/time.ts";
import type { Board, Task } from "../../core/hub/records.ts";
import { AppleError } from "../bridge.ts";
import {
  applySyncResult,
  completedSinceBound,
  forgetGoneReminder,
  markUnconfirmed,
  planRemindersSync,
  readLogLines,
  reminderPatchFromFields,
  reminderSyncFields,
  syncActionName,
  syncFailedLine,
  syncOkLine,
  taskPatchFromFields,
  taskSyncFields,
  type AppleReminder,
  type RemindersLink,
  type SyncAction,
  type SyncItem,
  type SyncState,
  type SyncWriteResult,
  type SyncZones,
} from "./model/sync.ts";

export type SyncHub = {
  tasks: (connectionId: string, boardId: string, options: { refresh?: boolean }) => Promise<Task[]>;
  createTask: (connectionId: string, boardId: string, body: Record<string, unknown>) => Promise<Task>;
  updateTask: (connectionId: string, boardId: string, taskId: string, patch: Record<string, unknown>) => Promise<Task>;
  completeTask: (connectionId: string, boardId: string, taskId: string) => Promise<Task>;
};

export type SyncContext = {
  hub: SyncHub;
  appleReminders: (listId: string, completedSince?: number | null) => Promise<unknown>;
  saveAppleReminder: (input: unknown) => Promise<unknown>;
  board: Board;
  zones: SyncZones;
  now: number;
  /** Stores the link's new memory at once. */
  store: (state: SyncState) => void;
  /** Whether the link is still on for the signed-in account. */
  alive: () => boolean;
  /** Tasks left out of the sync (cards made from calendar events). */
  leaveOut: (task: Task) => boolean;
};

export type SyncRunResult = {
  state: SyncState;
  errors: unknown[];
  /** A permission failure that ended the run. */
  permission: AppleError | null;
  written: string[];
  /** The board's synced tasks as they stand after the run. */
  tasks: Task[];
  log: string[];
};

/** An answer that is not what the other side promised fails the run before anything is stored. */
export class SyncShapeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "SyncShapeError";
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function asReminder(v: unknown): AppleReminder | null {
  if (!isObject(v) || typeof v.id !== "string" || v.id === "" || typeof v.list_id !== "string") return null;
  if (v.title !== undefined && v.title !== null && typeof v.title !== "string") return null;
  if (v.notes !== undefined && v.notes !== null && typeof v.notes !== "string") return null;
  if (v.due_at !== undefined && v.due_at !== null && typeof v.due_at !== "number") return null;
  return v as unknown as AppleReminder;
}

function asTask(v: unknown): Task | null {
  if (!isObject(v) || typeof v.id !== "string" || v.id === "" || typeof v.column_id !== "string") return null;
  if (v.title !== undefined && v.title !== null && typeof v.title !== "string") return null;
  if (v.labels !== undefined && v.labels !== null && !Array.isArray(v.labels)) return null;
  return v as unknown as Task;
}

function readReminders(answer: unknown): AppleReminder[] {
  if (!Array.isArray(answer)) throw new SyncShapeError("Reminders answered in a shape Vantle doesn’t know, so nothing was synced.");
  return answer.map((item) => {
    const reminder = asReminder(item);
    if (!reminder) throw new SyncShapeError("Reminders answered in a shape Vantle doesn’t know, so nothing was synced.");
    return reminder;
  });
}

function readTasks(answer: unknown): Task[] {
  const bad = () => new SyncShapeError("The hub answered the board’s tasks in a shape Vantle doesn’t know, so nothing was synced.");
  if (!Array.isArray(answer)) throw bad();
  return answer.map((item) => {
    const task = asTask(item);
    if (!task) throw bad();
    return task;
  });
}

/** The board's to-do column: the first of kind "todo", else the first that is not "done". */
export function todoColumn(board: Pick<Board, "columns">): string | null {
  return (board.columns.find((c) => c.kind === "todo") ?? board.columns.find((c) => c.kind !== "done"))?.id ?? null;
}

const codeOf = (failure: unknown): string | number | null => {
  if (!isObject(failure) && !(failure instanceof Error)) return null;
  const { code, status } = failure as { code?: unknown; status?: unknown };
  if (typeof code === "string" || typeof code === "number") return code;
  if (typeof status === "number") return status;
  return null;
};
const messageOf = (failure: unknown): string =>
  failure instanceof Error ? failure.message : isObject(failure) && typeof failure.message === "string" ? failure.message : String(failure);

export async function syncReminderLink(
  link: Pick<RemindersLink, "list_id" | "pairs" | "ignored_reminders" | "ignored_tasks" | "unconfirmed" | "last_synced_at">,
  ctx: SyncContext,
): Promise<SyncRunResult> {
  const { board, zones, hub } = ctx;
  const connectionId = String(board.connection_id);
  const since = completedSinceBound(ctx.now, link.last_synced_at);
  const [reminderAnswer, taskAnswer] = await Promise.all([ctx.appleReminders(link.list_id, since), hub.tasks(connectionId, board.id, { refresh: true })]);
  const reminders = readReminders(reminderAnswer).filter((r) => r.list_id === link.list_id);
  const taskMap = new Map<string, Task>();
  for (const task of readTasks(taskAnswer)) {
    if (task.id.startsWith("tmp-") || ctx.leaveOut(task)) continue;
    taskMap.set(task.id, task);
  }
  const reminderItems: SyncItem[] = reminders.map((r) => ({ id: r.id, fields: reminderSyncFields(r, zones) }));
  const taskItems: SyncItem[] = [...taskMap.values()].map((t) => ({ id: t.id, fields: taskSyncFields(t, board, zones) }));

  const log = readLogLines(reminderItems, taskItems, link.pairs.length, board.columns);
  const plan = planRemindersSync(reminderItems, taskItems, link);
  if (plan.actions.length === 0) log.push("nothing to do");

  let state: SyncState = { pairs: plan.pairs, ignored_reminders: plan.ignored_reminders, ignored_tasks: plan.ignored_tasks, unconfirmed: plan.unconfirmed };
  ctx.store(state);

  const errors: unknown[] = [];
  const written: string[] = [];
  let permission: AppleError | null = null;
  const todo = todoColumn(board);

  // A board refuses a start or due date (or its time of day) that it does not keep: such fields are
  // left out, and the next plan sees the task without them as written.
  const keepable = (body: Record<string, unknown>) => {
    for (const which of ["start", "due"] as const) {
      const at = `${which}_at`;
      const timed = `${which}_has_time`;
      if (body[at] === undefined || body[at] === null) continue;
      if (!boardStoresDate(board, which, false)) {
        delete body[at];
        delete body[timed];
      } else if (body[timed] === true && !boardStoresDate(board, which, true)) {
        // It keeps the day but no time of day: the day in the user's zone.
        const day = zonedParts(String(body[at]), zones.hub)?.date;
        body[at] = day ? zonedToIso(day, "00:00", zones.hub) : null;
        body[timed] = false;
      }
    }
    return body;
  };

  const writeTask = async (action: SyncAction): Promise<SyncWriteResult> => {
    let answered: Task;
    if (action.kind === "create_task") {
      const patch = taskPatchFromFields(action.fields, [], zones.hub);
      const body: Record<string, unknown> = { ...patch };
      if (!body.description) delete body.description;
      if (body.due_at === null) {
        delete body.due_at;
        delete body.due_has_time;
        delete body.start_at;
        delete body.start_has_time;
      }
      if (Array.isArray(body.labels) && body.labels.length === 0) delete body.labels;
      if (todo) body.column_id = todo;
      answered = await hub.createTask(connectionId, board.id, keepable(body));
    } else if (action.kind === "update_task") {
      const current = taskMap.get(action.task_id);
      const body = keepable({ ...taskPatchFromFields(action.patch, current?.labels ?? [], zones.hub) });
      if (action.patch.done === false && todo) body.column_id = todo;
      answered = current as Task;
      if (Object.keys(body).length > 0) answered = await hub.updateTask(connectionId, board.id, action.task_id, body);
      if (action.patch.done === true) answered = await hub.completeTask(connectionId, board.id, action.task_id);
    } else {
      throw new Error("not a task action");
    }
    const task = asTask(answered);
    if (!task) throw new SyncShapeError("The hub answered the task in a shape Vantle doesn’t know.");
    taskMap.set(task.id, task);
    written.push(task.id);
    return { id: task.id, fields: taskSyncFields(task, board, zones) };
  };

  const writeReminder = async (action: SyncAction): Promise<SyncWriteResult> => {
    let input: Record<string, unknown>;
    if (action.kind === "create_reminder") {
      const { title, notes, due, urgent } = action.fields;
      input = { list_id: link.list_id, ...reminderPatchFromFields({ title, notes, due }, zones.device), ...(urgent ? { urgent: true } : {}) };
    } else if (action.kind === "update_reminder") {
      input = { id: action.reminder_id, list_id: link.list_id, ...reminderPatchFromFields(action.patch, zones.device) };
    } else {
      throw new Error("not a reminder action");
    }
    const reminder = asReminder(await ctx.saveAppleReminder(input));
    if (!reminder) throw new SyncShapeError("Reminders answered the save in a shape Vantle doesn’t know.");
    return { id: reminder.id, fields: reminderSyncFields(reminder, zones) };
  };

  for (const action of plan.actions) {
    if (!ctx.alive()) break;
    const taskId = action.kind === "create_task" ? null : action.task_id;
    const name = syncActionName(action, taskId ? taskMap.get(taskId)?.title : null);
    if (action.kind === "create_task" || action.kind === "create_reminder") {
      state = markUnconfirmed(state, action);
      ctx.store(state);
    }
    try {
      const result = action.kind === "create_task" || action.kind === "update_task" ? await writeTask(action) : await writeReminder(action);
      state = applySyncResult(state, action, result);
      ctx.store(state);
      log.push(syncOkLine(name, result.fields));
    } catch (failure) {
      const code = codeOf(failure);
      log.push(syncFailedLine(name, code, messageOf(failure)));
      if (code === "permission") {
        permission = failure instanceof AppleError ? failure : new AppleError("permission", messageOf(failure));
        break;
      }
      if (code === "not_found" || code === 404) {
        // The written side is gone. A reminder the helper cannot find ends its pair now; a task
        // that is gone leaves the next read to tell.
        if (action.kind === "update_reminder") {
          const task = taskMap.get(action.task_id);
          state = forgetGoneReminder(state, action.reminder_id, task ? taskSyncFields(task, board, zones).done : false);
          ctx.store(state);
        }
        continue;
      }
      errors.push(failure);
    }
  }

  return { state, errors, permission, written: [...new Set(written)], tasks: [...taskMap.values()], log };
}
