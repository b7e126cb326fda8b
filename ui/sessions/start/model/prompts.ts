// Start prompts: which tasks have come due to start, in what order, and what their notices say.
import { pad2, zoneClock } from "../../../core/model/dates.ts";
import { startTexts as T } from "../texts.ts";

export const PROMPTS_KEY = "vantle.startPrompts";
export const PROMPT_LIST_CAP = 300;
export const SNOOZE_MS = 600_000;
export const PROMPT_CHECK_MS = 60_000;

export interface PromptStore {
  enabled: boolean;
  answered: string[];
  notified: string[];
  /** key → until, ms */
  snoozed: Record<string, number>;
}

export interface PromptTask {
  id: string;
  connection_id: string | number;
  board_id: string;
  title: string;
  start_at: string | null;
  board_name?: string | null;
}

export interface DueEntry<T extends PromptTask = PromptTask> {
  key: string;
  task: T;
  /** The start time, ms. */
  at: number;
  /** When it came: the later of its start and the end of its snooze. */
  came: number;
}

export const emptyPromptStore = (): PromptStore => ({ enabled: false, answered: [], notified: [], snoozed: {} });

const keys = (v: unknown): string[] => (Array.isArray(v) ? v.filter((k): k is string => typeof k === "string").slice(-PROMPT_LIST_CAP) : []);

/** The stored record; anything unreadable counts as the defaults. */
export function readPromptStore(raw: string | null | undefined): PromptStore {
  if (typeof raw !== "string") return emptyPromptStore();
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return emptyPromptStore();
  }
  const record = parsed && typeof parsed === "object" && "state" in parsed ? (parsed as { state: unknown }).state : parsed;
  if (!record || typeof record !== "object" || Array.isArray(record)) return emptyPromptStore();
  const r = record as Record<string, unknown>;
  const snoozed: Record<string, number> = {};
  if (r.snoozed && typeof r.snoozed === "object" && !Array.isArray(r.snoozed)) {
    const entries = Object.entries(r.snoozed as Record<string, unknown>).filter(([, v]) => typeof v === "number" && Number.isFinite(v));
    for (const [k, v] of entries.slice(-PROMPT_LIST_CAP)) snoozed[k] = v as number;
  }
  return { enabled: r.enabled === true, answered: keys(r.answered), notified: keys(r.notified), snoozed };
}

export function writePromptStore(store: PromptStore): string {
  return JSON.stringify({ state: store, version: 1 });
}

/** Adds keys to a list, keeping its last 300. */
export function withKeys(list: readonly string[], add: readonly string[]): string[] {
  const next = list.filter((k) => !add.includes(k));
  next.push(...add);
  return next.slice(-PROMPT_LIST_CAP);
}

export function promptKey(task: PromptTask): string {
  return `${task.connection_id}:${task.board_id}:${task.id}:${task.start_at}`;
}

/** The tasks due to start now, the latest to come first. A start time that does not parse is never due. */
export function dueList<T extends PromptTask>(tasks: readonly T[], store: PromptStore, now: number): DueEntry<T>[] {
  const out: DueEntry<T>[] = [];
  for (const task of tasks) {
    if (!task || typeof task.start_at !== "string") continue;
    const at = Date.parse(task.start_at);
    if (!Number.isFinite(at) || at > now) continue;
    const key = promptKey(task);
    if (store.answered.includes(key)) continue;
    const until = store.snoozed[key];
    if (until !== undefined && until > now) continue;
    out.push({ key, task, at, came: Math.max(at, until ?? at) });
  }
  return out.sort((a, b) => b.came - a.came || b.at - a.at);
}

export function clockAt(at: number, zone: string): string {
  const { clock } = zoneClock(at, zone);
  return `${pad2(clock.h)}:${pad2(clock.mi)}`;
}

/** The notice of a due task: late when it started over 5 minutes ago and was never snoozed. */
export function promptNotice(entry: DueEntry, store: PromptStore, now: number, zone: string): { title: string; body: string } {
  const late = now - entry.at > 5 * 60_000 && store.snoozed[entry.key] === undefined;
  return {
    title: late ? T.wasDue(clockAt(entry.at, zone)) : T.dueNow,
    body: T.promptBody(entry.task.title, entry.task.board_name ?? ""),
  };
}

/** Snoozes a prompt for 10 minutes: it notifies again when it comes back. */
export function snoozePrompt(store: PromptStore, key: string, now: number): PromptStore {
  const snoozed = { ...store.snoozed };
  delete snoozed[key];
  snoozed[key] = now + SNOOZE_MS;
  const entries = Object.entries(snoozed).slice(-PROMPT_LIST_CAP);
  return { ...store, snoozed: Object.fromEntries(entries), notified: store.notified.filter((k) => k !== key) };
}

export function answerPrompt(store: PromptStore, key: string): PromptStore {
  const snoozed = { ...store.snoozed };
  delete snoozed[key];
  return { ...store, answered: withKeys(store.answered, [key]), snoozed };
}
