// Editing a native board's statuses: drafts of its columns, the palette, inserting and reordering,
// copying from another board, where the cards of removed statuses go, and what blocks a save.
// Shared by the page and the stand-in hub.
import type { Column, ColumnKind } from "../../core/hub/records.ts";
import { workingColumns } from "../../core/model/boards/columns.ts";

export type DraftKind = Exclude<ColumnKind, "other">;

export interface StatusDraft {
  id: string | null;
  name: string;
  kind: DraftKind;
  color: string | null;
}

export const columnColors = ["#87909e", "#3b82f6", "#8b5cf6", "#ec4899", "#ef4444", "#f97316", "#eab308", "#22c55e", "#14b8a6", "#0ea5e9"] as const;

export const maxStatuses = 20;
export const maxStatusName = 40;

export const draftKinds: readonly { kind: DraftKind; label: string }[] = [
  { kind: "todo", label: "To do" },
  { kind: "doing", label: "Doing" },
  { kind: "done", label: "Done" },
];

const editKind = (kind: ColumnKind): DraftKind => (kind === "other" ? "doing" : kind);
const plainName = (name: string) => name.trim().toLowerCase();

export function columnDrafts(columns: readonly Column[]): StatusDraft[] {
  return columns.map((c) => ({ id: c.id, name: c.name, kind: editKind(c.kind), color: c.color ?? null }));
}

/** "New status", else "New status 2", "New status 3"…: the first name no status has. */
export function newStatusName(drafts: readonly Pick<StatusDraft, "name">[]): string {
  const taken = new Set(drafts.map((d) => plainName(d.name)));
  if (!taken.has("new status")) return "New status";
  for (let n = 2; ; n++) if (!taken.has(`new status ${n}`)) return `New status ${n}`;
}

/** A new draft at `index` ("left") or after it ("right"), of the given kind, else the kind at the index, else doing. */
export function insertColumn(drafts: readonly StatusDraft[], index: number, side: "left" | "right", kind?: DraftKind): StatusDraft[] {
  const at = Math.min(Math.max(0, side === "left" ? index : index + 1), drafts.length);
  const fresh: StatusDraft = { id: null, name: newStatusName(drafts), kind: kind ?? drafts[index]?.kind ?? "doing", color: null };
  return [...drafts.slice(0, at), fresh, ...drafts.slice(at)];
}

/** Where "Add a status" puts a doing status: right of the last doing one, else after the first status. */
export function addStatusIndex(drafts: readonly StatusDraft[]): number {
  for (let i = drafts.length - 1; i >= 0; i--) if (drafts[i]!.kind === "doing") return i;
  return 0;
}

/** The list with the items at `index` and `index + offset` swapped; unchanged when either is out of range. */
export function swapItems<T>(list: readonly T[], index: number, offset: number): T[] {
  const other = index + offset;
  if (index < 0 || other < 0 || index >= list.length || other >= list.length) return [...list];
  const out = [...list];
  [out[index], out[other]] = [out[other]!, out[index]!];
  return out;
}

/** Another board's statuses as drafts for this board: same-named statuses keep this board's ids (each once). */
export function matchStatuses(others: readonly (Omit<StatusDraft, "kind"> & { kind: ColumnKind })[], columns: readonly Column[]): StatusDraft[] {
  const used = new Set<string>();
  return others.map((d) => {
    const match = columns.find((c) => !used.has(c.id) && plainName(c.name) === plainName(d.name));
    if (match) used.add(match.id);
    return { id: match?.id ?? null, name: d.name, kind: editKind(d.kind), color: d.color ?? null };
  });
}

export interface RemovedStatus {
  id: string;
  name: string;
  cards: number;
  /** A kept status's id, else the kind of the new status its cards go to. */
  suggested: string;
}

/** The move value naming a draft: a kept status by its id, a new one by its kind. */
export function moveValueOf(draft: StatusDraft | undefined): string {
  return draft?.id ?? draft?.kind ?? "todo";
}

/**
 * Whether cards can be sent to this draft: a kept status always; a new one by its kind, so only as
 * the first of its kind, and not when a kept status has that kind word as its id (the hub reads a
 * move value as a kept id first).
 */
function movable(drafts: readonly StatusDraft[]): StatusDraft[] {
  const kept = new Set(drafts.map((d) => d.id).filter((id): id is string => id !== null));
  const seenKinds = new Set<DraftKind>();
  return drafts.filter((d) => {
    const first = !seenKinds.has(d.kind);
    seenKinds.add(d.kind);
    return d.id !== null || (first && !kept.has(d.kind));
  });
}

/** Current columns left out of the drafts that still hold cards, with where their cards should go. */
export function removedStatusesWithCards(columns: readonly Column[], drafts: readonly StatusDraft[], cards: ReadonlyMap<string, number>): RemovedStatus[] {
  const kept = new Set(drafts.map((d) => d.id).filter((id): id is string => id !== null));
  const targets = movable(drafts);
  return columns
    .filter((c) => !kept.has(c.id) && (cards.get(c.id) ?? 0) > 0)
    .map((c) => {
      const sameKind = targets.find((d) => d.kind === editKind(c.kind)) ?? targets[0];
      return { id: c.id, name: c.name, cards: cards.get(c.id) ?? 0, suggested: moveValueOf(sameKind) };
    });
}

/** The drafts a removed status's cards may go to, each named by its trimmed name. */
export function moveChoices(drafts: readonly StatusDraft[]): { value: string; label: string }[] {
  return movable(drafts).map((d) => ({ value: moveValueOf(d), label: d.name.trim() || "New status" }));
}

/** What blocks a save, in the order shown. */
export function statusProblems(drafts: readonly Pick<StatusDraft, "name" | "kind">[]): string[] {
  const problems: string[] = [];
  if (drafts.some((d) => d.name.trim() === "")) problems.push("Every status needs a name.");
  const seen = new Set<string>();
  for (const d of drafts) {
    const key = plainName(d.name);
    if (key === "") continue;
    if (seen.has(key)) {
      const first = drafts.find((x) => plainName(x.name) === key)!;
      problems.push(`Two statuses are called “${first.name.trim()}”.`);
      break;
    }
    seen.add(key);
  }
  const words: Record<DraftKind, string> = { todo: "to do", doing: "doing", done: "done" };
  for (const { kind } of draftKinds) {
    if (!drafts.some((d) => editKind(d.kind) === kind)) problems.push(`A board needs at least one ${words[kind]} status.`);
  }
  if (drafts.length > maxStatuses) problems.push(`A board can have up to ${maxStatuses} statuses.`);
  return problems;
}

/** Whether this draft is the board's only status of its kind (its kind is fixed and it cannot go). */
export function onlyOfKind(drafts: readonly Pick<StatusDraft, "kind">[], index: number): boolean {
  const kind = drafts[index]?.kind;
  return kind !== undefined && drafts.filter((d) => d.kind === kind).length === 1;
}

/** Whether the drafts say something other than the board's columns. */
export function draftsDiffer(columns: readonly Column[], drafts: readonly StatusDraft[]): boolean {
  if (columns.length !== drafts.length) return true;
  return columns.some((c, i) => {
    const d = drafts[i]!;
    return c.id !== d.id || c.name !== d.name.trim() || c.kind !== d.kind || (c.color ?? null) !== (d.color ?? null);
  });
}

/** The statuses as sent: ids when known, names trimmed. */
export function statusesToSend(drafts: readonly StatusDraft[]): { id?: string; name: string; kind: DraftKind; color: string | null }[] {
  return drafts.map((d) => ({ ...(d.id !== null ? { id: d.id } : {}), name: d.name.trim(), kind: d.kind, color: d.color }));
}

/** The choices of where a timer start moves a to-do card, and the current one ("" for no setting). */
export function startColumnChoices(columns: readonly Column[], current: string | null): { choices: { value: string; label: string }[]; value: string } {
  const firstDoing = columns.find((c) => c.kind === "doing") ?? null;
  const choices = [{ value: "", label: firstDoing ? `${firstDoing.name} (the first doing status)` : "The first doing status" }];
  for (const c of workingColumns({ columns })) if (c !== firstDoing) choices.push({ value: c.id, label: c.name });
  choices.push({ value: "none", label: "Leave it where it is" });
  const value = current !== null && choices.some((c) => c.value === current) ? current : "";
  return { choices, value };
}
