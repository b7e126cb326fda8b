// Unsaved field edits of the task tray, by card, and the question asked before moving on or
// completing a task that has some.
import type { Task } from "../../core/hub/records.ts";
import { ask } from "../../core/toast/store.ts";
import { queueKey, unsavedWhat } from "./rules.ts";
import { queueTexts } from "./texts.ts";

export type DraftField = { field: "title" | "description"; save: () => Promise<boolean> };

const drafts = new Map<string, Map<string, DraftField>>();

type TaskIds = Pick<Task, "connection_id" | "board_id" | "id">;
const keyOf = (task: TaskIds) => queueKey({ connection_id: task.connection_id, board_id: task.board_id, task_id: task.id });

/** Registers a field's unsaved change (null: saved, dropped or closed). */
export function setDraftField(task: TaskIds, field: DraftField["field"], entry: DraftField | null): void {
  const key = keyOf(task);
  const fields = drafts.get(key) ?? new Map<string, DraftField>();
  if (entry) fields.set(field, entry);
  else fields.delete(field);
  if (fields.size > 0) drafts.set(key, fields);
  else drafts.delete(key);
}

export function resetDrafts(): void {
  drafts.clear();
}

/**
 * Before moving on from or completing a task with unsaved edits: save them, leave them, or cancel.
 * Answers `then`'s result (else true) when the user goes on, false when they cancel or a save fails.
 */
export async function askToSaveChanges<T = boolean>(task: TaskIds & Pick<Task, "title">, verb: string, then?: () => Promise<T> | T): Promise<T | boolean> {
  const entries = [...(drafts.get(keyOf(task))?.values() ?? [])];
  const go = async () => (then ? await then() : true);
  if (entries.length === 0) return go();
  const answer = await new Promise<"save" | "skip" | "cancel">((resolve) => {
    // The answer comes on the next turn, once the dialog has closed.
    const later = (value: "save" | "skip" | "cancel") => () => void setTimeout(() => resolve(value), 0);
    ask({
      title: queueTexts.saveFirstTitle,
      body: queueTexts.saveFirstBody(task.title, unsavedWhat(entries.map((e) => e.field))),
      confirmLabel: queueTexts.saveAnd(verb),
      onConfirm: later("save"),
      onCancel: later("cancel"),
      other: { label: queueTexts.withoutSaving(verb), onPick: later("skip") },
    });
  });
  if (answer === "cancel") return false;
  if (answer === "save") {
    for (const entry of entries) {
      let ok: boolean;
      try {
        ok = await entry.save();
      } catch {
        ok = false;
      }
      if (!ok) return false;
    }
  }
  return go();
}
