// Keeping a Reminders list and a board in step: both sides reduced to five comparable fields, the
// plan of one run made from the last synced copies, and the memory moved forward after each write.
// Pure: the zones are given, nothing here reads the clock. Nothing is ever planned for deletion.
import { readTime, zonedParts, zonedToIso } from "../../../core/cache/time.ts";
import type { Board, Task } from "../../../core/hub/records.ts";

export const SYNC_FIELDS = ["title", "notes", "due", "done", "urgent"] as const;
export type SyncField = (typeof SYNC_FIELDS)[number];
export type SyncFields = { title: string; notes: string; due: string | null; done: boolean; urgent: boolean };
export type SyncValue = SyncFields[SyncField];
export type SyncPatch = Partial<SyncFields>;
export type SyncPending = Partial<Record<SyncField, SyncValue[]>>;

export type SyncPair = { reminder_id: string; task_id: string; r: SyncFields; t: SyncFields; pending?: SyncPending };

/** A create that was sent but not yet answered; a lost answer must not turn into a second copy. */
export type UnconfirmedCreate = { kind: "create_task" | "create_reminder"; source_id: string; fields: SyncFields };

export type RemindersLink = {
  account: string;
  list_id: string;
  list_title: string;
  connection_id: string;
  board_id: string;
  on: boolean;
  pairs: SyncPair[];
  ignored_reminders: string[];
  ignored_tasks: string[];
  unconfirmed?: UnconfirmedCreate[];
  last_synced_at: number | null;
  last_error: string | null;
  last_log: string[];
};

export type SyncState = Pick<RemindersLink, "pairs" | "ignored_reminders" | "ignored_tasks"> & { unconfirmed: UnconfirmedCreate[] };

export type SyncAction =
  | { kind: "create_task"; reminder_id: string; fields: SyncFields }
  | { kind: "create_reminder"; task_id: string; fields: SyncFields }
  | { kind: "update_task"; reminder_id: string; task_id: string; patch: SyncPatch }
  | { kind: "update_reminder"; reminder_id: string; task_id: string; patch: SyncPatch; before: SyncPatch };

export type SyncItem = { id: string; fields: SyncFields };
export type SyncZones = { device: string; hub: string };

/** The reminder record as the helper answers it. */
export type AppleReminder = {
  id: string;
  list_id: string;
  title: string;
  notes: string | null;
  completed: boolean;
  completed_at: number | null;
  due_at: number | null;
  due_has_time: boolean;
  modified_at: number | null;
  urgent?: boolean;
};

export const TITLE_LIMIT = 255;
export const NOTES_LIMIT = 10_000;
export const PENDING_LIMIT = 3;
export const UNTITLED = "Untitled";

/** The first `limit` UTF-16 units of a text, never splitting a surrogate pair. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const code = text.charCodeAt(limit - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? limit - 1 : limit);
}

export const cutTitle = (title: string): string => cutText(title.trim(), TITLE_LIMIT) || UNTITLED;
export const cutNotes = (notes: string): string => cutText(notes, NOTES_LIMIT);

const floorToMinuteIso = (ms: number) => new Date(Math.floor(ms / 60_000) * 60_000).toISOString();
const isDateOnly = (due: string) => due.length === 10;

export function reminderSyncFields(reminder: AppleReminder, zones: SyncZones): SyncFields {
  let due: string | null = null;
  if (typeof reminder.due_at === "number" && Number.isFinite(reminder.due_at)) {
    due = reminder.due_has_time ? floorToMinuteIso(reminder.due_at) : (zonedParts(reminder.due_at, zones.device)?.date ?? null);
  }
  return {
    title: reminder.title ?? "",
    notes: reminder.notes ?? "",
    due,
    done: reminder.completed === true,
    urgent: reminder.urgent === true,
  };
}

const isUrgentLabel = (label: string) => label.trim().toLowerCase() === "urgent";

export function taskSyncFields(task: Task, board: Pick<Board, "columns">, zones: SyncZones): SyncFields {
  let due: string | null = null;
  if (task.due_at) {
    if (task.due_has_time) {
      const ms = readTime(task.due_at);
      due = ms === null ? null : floorToMinuteIso(ms);
    } else {
      due = isDateOnly(task.due_at) ? task.due_at : (zonedParts(task.due_at, zones.hub)?.date ?? null);
    }
  }
  return {
    title: task.title ?? "",
    notes: task.description ?? "",
    due,
    done: board.columns.find((c) => c.id === task.column_id)?.kind === "done",
    urgent: (task.labels ?? []).some(isUrgentLabel),
  };
}

function normaliseText(value: string | null | undefined): string {
  const text = value ?? "";
  // Most texts have no CR and no blanks at line ends: trimming them is enough.
  if (!/\r|\s\n/.test(text)) return text.trim();
  return text
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .map((line) => line.replace(/\s+$/u, ""))
    .join("\n")
    .trim();
}

export function sameSyncValue(field: SyncField, a: SyncValue | null | undefined, b: SyncValue | null | undefined): boolean {
  if (field === "title" || field === "notes") return a === b || normaliseText(a as string | null) === normaliseText(b as string | null);
  if (field === "urgent") return (a ?? false) === (b ?? false);
  return (a ?? null) === (b ?? null);
}

/** In step, counting a value the task side could only store shortened as the same. */
export function equivalentSyncValue(field: SyncField, reminderValue: SyncValue | null | undefined, taskValue: SyncValue | null | undefined): boolean {
  if (sameSyncValue(field, reminderValue, taskValue)) return true;
  if (field === "notes") return sameSyncValue(field, cutNotes((reminderValue as string | null) ?? ""), taskValue);
  if (field === "title") return sameSyncValue(field, cutTitle((reminderValue as string | null) ?? ""), taskValue);
  return false;
}

const allEquivalent = (r: SyncFields, t: SyncFields) => SYNC_FIELDS.every((f) => equivalentSyncValue(f, r[f], t[f]));
const baseline = (fields: SyncFields, field: SyncField): SyncValue => (field === "urgent" ? (fields.urgent ?? false) : fields[field]);

export type SyncPlan = SyncState & { actions: SyncAction[] };

/**
 * Whether a field's old value coming back can be told for a stale read. A two-valued field cannot:
 * completing a reminder again after the sync reopened it (or flagging it again) is the user's own
 * change, and reading it as an echo would undo it on every run.
 */
const echoes = (field: SyncField) => field !== "done" && field !== "urgent";

export function planRemindersSync(
  reminders: SyncItem[],
  tasks: SyncItem[],
  link: Pick<RemindersLink, "pairs" | "ignored_reminders" | "ignored_tasks" | "unconfirmed">,
): SyncPlan {
  const reminderById = new Map(reminders.map((r) => [r.id, r]));
  const taskById = new Map(tasks.map((t) => [t.id, t]));
  const ignoredReminders = new Set(link.ignored_reminders);
  const ignoredTasks = new Set(link.ignored_tasks.filter((id) => taskById.has(id)));
  const pairs: SyncPair[] = [];
  const pairedReminders = new Set<string>();
  const pairedTasks = new Set<string>();
  const actions: SyncAction[] = [];

  for (const pair of link.pairs) {
    const task = taskById.get(pair.task_id);
    if (!task) {
      ignoredReminders.add(pair.reminder_id);
      continue;
    }
    let reminder = reminderById.get(pair.reminder_id);
    if (!reminder) {
      // A reminder completed long ago falls out of the read; it is not gone, only unseen.
      if (pair.r.done) reminder = { id: pair.reminder_id, fields: pair.r };
      else if (task.fields.done) {
        pairs.push(pair);
        pairedReminders.add(pair.reminder_id);
        pairedTasks.add(pair.task_id);
        continue;
      } else {
        ignoredTasks.add(pair.task_id);
        continue;
      }
    }
    const next: SyncPair = { reminder_id: pair.reminder_id, task_id: pair.task_id, r: { ...reminder.fields }, t: { ...task.fields } };
    const taskPatch: SyncPatch = {};
    const reminderPatch: SyncPatch = {};
    const before: SyncPatch = {};
    const pending: SyncPending = {};
    for (const field of SYNC_FIELDS) {
      const b = reminder.fields[field];
      const n = task.fields[field];
      const rb = baseline(pair.r, field);
      const tb = baseline(pair.t, field);
      const p = pair.pending?.[field] ?? [];
      const keepBaselines = () => {
        (next.r as Record<SyncField, SyncValue>)[field] = rb;
        (next.t as Record<SyncField, SyncValue>)[field] = tb;
      };
      if (echoes(field) && p.length > 0 && !sameSyncValue(field, b, rb) && p.some((v) => sameSyncValue(field, v, b)) && !equivalentSyncValue(field, b, n)) {
        (reminderPatch as Record<SyncField, SyncValue>)[field] = n;
        (before as Record<SyncField, SyncValue>)[field] = b;
        keepBaselines();
        pending[field] = p;
        continue;
      }
      const reminderChanged = !sameSyncValue(field, b, rb);
      const taskChanged = !sameSyncValue(field, n, tb);
      if ((!reminderChanged && !taskChanged) || equivalentSyncValue(field, b, n)) continue;
      if (taskChanged) {
        (reminderPatch as Record<SyncField, SyncValue>)[field] = n;
        (before as Record<SyncField, SyncValue>)[field] = b;
      } else {
        (taskPatch as Record<SyncField, SyncValue>)[field] = b;
      }
      keepBaselines();
    }
    if (Object.keys(pending).length > 0) next.pending = pending;
    if (Object.keys(taskPatch).length > 0) actions.push({ kind: "update_task", reminder_id: pair.reminder_id, task_id: pair.task_id, patch: taskPatch });
    if (Object.keys(reminderPatch).length > 0) {
      actions.push({ kind: "update_reminder", reminder_id: pair.reminder_id, task_id: pair.task_id, patch: reminderPatch, before });
    }
    pairs.push(next);
    pairedReminders.add(pair.reminder_id);
    pairedTasks.add(pair.task_id);
  }

  // A create whose answer was lost: adopt the partner it most likely made before planning it again.
  for (const entry of link.unconfirmed ?? []) {
    const [sources, partners, pairedSource, pairedPartner, ignoredSource, ignoredPartner] =
      entry.kind === "create_task"
        ? [reminderById, tasks, pairedReminders, pairedTasks, ignoredReminders, ignoredTasks]
        : [taskById, reminders, pairedTasks, pairedReminders, ignoredTasks, ignoredReminders];
    const source = sources.get(entry.source_id);
    if (!source || pairedSource.has(source.id) || ignoredSource.has(source.id)) continue;
    const partner = partners.find((item) => {
      if (pairedPartner.has(item.id) || ignoredPartner.has(item.id)) return false;
      return entry.kind === "create_task" ? allEquivalent(source.fields, item.fields) : allEquivalent(item.fields, source.fields);
    });
    if (!partner) continue;
    const [reminder, task] = entry.kind === "create_task" ? [source, partner] : [partner, source];
    pairs.push({ reminder_id: reminder.id, task_id: task.id, r: { ...reminder.fields }, t: { ...task.fields } });
    pairedReminders.add(reminder.id);
    pairedTasks.add(task.id);
  }

  for (const reminder of reminders) {
    if (pairedReminders.has(reminder.id) || ignoredReminders.has(reminder.id) || reminder.fields.done) continue;
    actions.push({ kind: "create_task", reminder_id: reminder.id, fields: reminder.fields });
  }
  for (const task of tasks) {
    if (pairedTasks.has(task.id) || ignoredTasks.has(task.id) || task.fields.done) continue;
    actions.push({ kind: "create_reminder", task_id: task.id, fields: task.fields });
  }
  return { actions, pairs, ignored_reminders: [...ignoredReminders], ignored_tasks: [...ignoredTasks], unconfirmed: [] };
}

/** The state to store just before a create runs, so a lost answer is recognised next time. */
export function markUnconfirmed(state: SyncState, action: SyncAction): SyncState {
  if (action.kind !== "create_task" && action.kind !== "create_reminder") return state;
  const source_id = action.kind === "create_task" ? action.reminder_id : action.task_id;
  const rest = state.unconfirmed.filter((u) => !(u.kind === action.kind && u.source_id === source_id));
  return { ...state, unconfirmed: [...rest, { kind: action.kind, source_id, fields: action.fields }] };
}

export type SyncWriteResult = { id: string; fields: SyncFields };

export function applySyncResult(state: SyncState, action: SyncAction, result: SyncWriteResult): SyncState {
  if (action.kind === "create_task" || action.kind === "create_reminder") {
    const source_id = action.kind === "create_task" ? action.reminder_id : action.task_id;
    const pair: SyncPair =
      action.kind === "create_task"
        ? { reminder_id: action.reminder_id, task_id: result.id, r: { ...action.fields }, t: { ...result.fields } }
        : { reminder_id: result.id, task_id: action.task_id, r: { ...result.fields }, t: { ...action.fields } };
    return {
      ...state,
      pairs: [...state.pairs, pair],
      unconfirmed: state.unconfirmed.filter((u) => !(u.kind === action.kind && u.source_id === source_id)),
    };
  }
  const pairs = state.pairs.map((pair) => {
    if (pair.reminder_id !== action.reminder_id || pair.task_id !== action.task_id) return pair;
    const r = { ...pair.r } as Record<SyncField, SyncValue>;
    const t = { ...pair.t } as Record<SyncField, SyncValue>;
    const pending: SyncPending = { ...pair.pending };
    for (const field of SYNC_FIELDS) {
      if (!(field in action.patch)) continue;
      const patched = action.patch[field] as SyncValue;
      const readBack = result.fields[field];
      if (action.kind === "update_task") {
        t[field] = readBack;
        r[field] = patched;
      } else {
        r[field] = readBack;
        t[field] = patched;
        if (field in action.before && echoes(field)) {
          const old = action.before[field] as SyncValue;
          if (!sameSyncValue(field, old, readBack)) {
            const list = (pending[field] ?? []).filter((v) => !sameSyncValue(field, v, old));
            pending[field] = [...list, old].slice(-PENDING_LIMIT);
          }
        }
      }
    }
    const next: SyncPair = { reminder_id: pair.reminder_id, task_id: pair.task_id, r: r as SyncFields, t: t as SyncFields };
    const kept = Object.fromEntries(Object.entries(pending).filter(([, list]) => list && list.length > 0)) as SyncPending;
    if (Object.keys(kept).length > 0) next.pending = kept;
    return next;
  });
  return { ...state, pairs };
}

/** A paired reminder the helper says no longer exists: the pair ends as when it vanished from a read. */
export function forgetGoneReminder(state: SyncState, reminderId: string, taskDone: boolean): SyncState {
  const pair = state.pairs.find((p) => p.reminder_id === reminderId);
  if (!pair || taskDone) return state;
  return {
    ...state,
    pairs: state.pairs.filter((p) => p !== pair),
    ignored_tasks: state.ignored_tasks.includes(pair.task_id) ? state.ignored_tasks : [...state.ignored_tasks, pair.task_id],
  };
}

export type TaskSyncPatch = {
  title?: string;
  description?: string;
  due_at?: string | null;
  due_has_time?: boolean;
  start_at?: string | null;
  start_has_time?: boolean;
  labels?: string[];
};

export function taskPatchFromFields(patch: SyncPatch, currentLabels: string[], hubZone: string): TaskSyncPatch {
  const out: TaskSyncPatch = {};
  if (patch.title !== undefined) out.title = cutTitle(patch.title);
  if (patch.notes !== undefined) out.description = cutNotes(patch.notes);
  if (patch.due !== undefined) {
    const due = patch.due;
    const timed = due !== null && !isDateOnly(due);
    out.due_at = due === null ? null : timed ? due : zonedToIso(due, "00:00", hubZone);
    out.due_has_time = timed;
    out.start_at = timed ? due : null;
    out.start_has_time = timed;
  }
  if (patch.urgent !== undefined) {
    out.labels = [...currentLabels.filter((l) => !isUrgentLabel(l)), ...(patch.urgent ? ["urgent"] : [])];
  }
  return out;
}

export type ReminderSyncPatch = {
  title?: string;
  notes?: string | null;
  due_at?: number | null;
  due_has_time?: boolean;
  completed?: boolean;
  urgent?: boolean;
};

export function reminderPatchFromFields(patch: SyncPatch, deviceZone: string): ReminderSyncPatch {
  const out: ReminderSyncPatch = {};
  if (patch.title !== undefined) out.title = patch.title;
  if (patch.notes !== undefined) out.notes = patch.notes === "" ? null : patch.notes;
  if (patch.due !== undefined) {
    const due = patch.due;
    if (due === null) out.due_at = null;
    else {
      const iso = isDateOnly(due) ? zonedToIso(due, "00:00", deviceZone) : due;
      out.due_at = readTime(iso);
    }
    out.due_has_time = due !== null && !isDateOnly(due);
  }
  if (patch.done !== undefined) out.completed = patch.done;
  if (patch.urgent !== undefined) out.urgent = patch.urgent;
  return out;
}

/**
 * A short text that changes when any synced field of a board's tasks changes: the cache watch
 * compares it on every list fetch to tell a change worth a sync from a refetch of the same list.
 */
export function tasksFingerprint(tasks: readonly Task[]): string {
  let hash = 0x811c9dc5;
  const mix = (text: string) => {
    for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
    hash = Math.imul(hash ^ 0x1f, 0x01000193);
  };
  // In id order, so the hub's list order and the order a run leaves its tasks in agree.
  const sorted = [...tasks].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  for (const task of sorted) {
    mix(task.id);
    mix(task.title ?? "");
    mix(task.description ?? "");
    mix(task.column_id);
    mix(task.due_at ?? "");
    mix(task.due_has_time ? "1" : "0");
    mix((task.labels ?? []).join("\u0000"));
  }
  return `${tasks.length}:${(hash >>> 0).toString(16)}`;
}

/** The two lines a run starts its log with, after both reads. */
export function readLogLines(reminders: readonly SyncItem[], tasks: readonly SyncItem[], pairCount: number, columns: Board["columns"]): string[] {
  const completed = reminders.filter((r) => r.fields.done).length;
  const done = tasks.filter((t) => t.fields.done).length;
  const kinds = columns.map((c) => `${c.id}=${c.kind}`).join(", ");
  return [
    `read ${reminders.length} reminders (${completed} completed) and ${tasks.length} tasks (${done} done); ${pairCount} pairs`,
    `board columns: ${kinds || "none"}`,
  ];
}

/** An action as the log names it: its kind, the title in curly quotes and, for updates, the patch. */
export function syncActionName(action: SyncAction, taskTitle: string | null | undefined): string {
  if (action.kind === "create_task" || action.kind === "create_reminder") return `${action.kind} “${action.fields.title}”`;
  return `${action.kind} “${taskTitle ?? "?"}” ${JSON.stringify(action.patch)}`;
}

export const syncOkLine = (name: string, written: SyncFields) => `${name} → ok, now ${JSON.stringify(written)}`;
export const syncFailedLine = (name: string, code: string | number | null | undefined, message: string) => `${name} → failed (${code ?? "error"}): ${message}`;

const DAY = 86_400_000;

/** The completion time from which a run reads completed reminders: two weeks back, earlier after a long gap. */
export const completedSinceBound = (now: number, lastSyncedAt: number | null): number => Math.min(now - 14 * DAY, (lastSyncedAt ?? now) - 60 * 60_000);
