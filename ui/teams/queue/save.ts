// The queue in the cache and on the hub: the query, the cached list, and `saveQueue`, the one way
// the queue is written. Saves run one at a time, each on the latest cached list.
import { hashKey, useQuery } from "@tanstack/react-query";
import { useCallback, useSyncExternalStore } from "react";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { QueueRun, Task } from "../../core/hub/records.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { showToast } from "../../core/toast/store.ts";
import { queueDeps } from "./links.ts";
import { isQueueItem, mergeQueue, queueItemOf, queueTooLong, sameQueueCard, type ParentOf, type QueueItem } from "./rules.ts";
import { useQueueRunStore } from "./store.ts";
import { queueTexts } from "./texts.ts";

export const myQueueKey = queryKeys.myQueue;
export const myQueueStaleMs = 60_000;

const cleanList = (list: unknown): QueueItem[] => (Array.isArray(list) ? list.filter(isQueueItem).map(queueItemOf) : []);

async function readQueue(): Promise<QueueItem[]> {
  const answer = await queueDeps().hub().queueWithRun();
  useQueueRunStore.getState().setRun(isRun(answer.run) ? answer.run : null);
  return cleanList(answer.queue);
}

function isRun(run: unknown): run is QueueRun {
  const r = run as QueueRun | null;
  return !!r && typeof r === "object" && Array.isArray(r.taken) && Array.isArray(r.skipped);
}

/** The user's queue (stale after 60 s); reading it also stores the run. */
export function useMyQueue() {
  const signedIn = useAuthStore((s) => s.token !== null);
  return useQuery({ queryKey: myQueueKey, queryFn: readQueue, enabled: signedIn, staleTime: myQueueStaleMs }, queueDeps().qc);
}

const myQueueHash = hashKey(myQueueKey);

/**
 * The cached queue, read the moment the cache changes rather than on the query's next notice (a
 * timer later): a list a save puts in the cache shows in the frame after the click. It fetches
 * nothing; `useMyQueue` keeps the list loaded.
 */
export function useCachedMyQueue(): QueueItem[] | undefined {
  const { qc } = queueDeps();
  const subscribe = useCallback(
    (changed: () => void) =>
      qc.getQueryCache().subscribe((event) => {
        if (event.query.queryHash === myQueueHash) changed();
      }),
    [qc],
  );
  return useSyncExternalStore(subscribe, () => qc.getQueryData<QueueItem[]>(myQueueKey));
}

/** Reads the queue and run from the hub into the cache (errors reach the caller). */
export async function fetchMyQueue(): Promise<QueueItem[]> {
  const list = await readQueue();
  queueDeps().qc.setQueryData(myQueueKey, list);
  return list;
}

export function cachedMyQueue(): QueueItem[] {
  return queueDeps().qc.getQueryData<QueueItem[]>(myQueueKey) ?? [];
}

/** A card's task in its board's cached list. */
export function cachedTask(card: { connection_id: string | number; board_id: string; task_id: string }): Task | null {
  const list = queueDeps().qc.getQueryData<Task[]>(queryKeys.tasks(card.connection_id, card.board_id));
  return list?.find((t) => String(t.id) === String(card.task_id)) ?? null;
}

/**
 * Parent headings for queue rows: a card's parent key and title, from its board's cached list
 * (looked up once per board, not once per card).
 */
export function cachedParentHeadings(): (item: QueueItem) => { key: string; title: string } | null {
  const { qc } = queueDeps();
  const byBoard = new Map<string, Map<string, Task> | null>();
  const tasksOf = (item: QueueItem) => {
    const board = `${item.connection_id}:${item.board_id}`;
    let table = byBoard.get(board);
    if (table === undefined) {
      const list = qc.getQueryData<Task[]>(queryKeys.tasks(item.connection_id, item.board_id));
      table = list ? new Map(list.map((t) => [String(t.id), t])) : null;
      byBoard.set(board, table);
    }
    return table;
  };
  return (item) => {
    const tasks = tasksOf(item);
    const parentId = tasks?.get(String(item.task_id))?.parent_id;
    if (!parentId) return null;
    return { key: `${item.connection_id}:${item.board_id}:${parentId}`, title: tasks?.get(String(parentId))?.title ?? "" };
  };
}

type ParentTable = Map<string, string | number>;

/**
 * Each board's parent table (a subtask's id and its parent's id), by the list it was made from and
 * by board. A list fetched again is a new list, most often with the same subtasks under the same
 * parents: the board's last table is checked against it (a lookup per subtask) and kept when it
 * still holds, rather than made again.
 */
const tableOfList = new WeakMap<readonly Task[], ParentTable>();
const tableOfBoard = new Map<string, ParentTable>();

function parentTable(board: string, list: readonly Task[]): ParentTable {
  let table = tableOfList.get(list);
  if (table) return table;
  const last = tableOfBoard.get(board);
  table = last && holdsFor(last, list) ? last : madeFrom(list);
  tableOfList.set(list, table);
  tableOfBoard.set(board, table);
  return table;
}

const idText = (id: string | number) => (typeof id === "string" ? id : String(id));

function madeFrom(list: readonly Task[]): ParentTable {
  const table: ParentTable = new Map();
  for (let i = 0; i < list.length; i++) {
    const { id, parent_id: parent } = list[i];
    if (parent) table.set(idText(id), parent);
  }
  return table;
}

/**
 * Whether a table lists exactly the list's subtasks, each under the same parent: every subtask is
 * in it under its parent, and it holds no more than those.
 */
function holdsFor(table: ParentTable, list: readonly Task[]): boolean {
  let subtasks = 0;
  for (let i = 0; i < list.length; i++) {
    const { id, parent_id: parent } = list[i];
    if (!parent) continue;
    subtasks++;
    if (table.get(idText(id)) !== parent) return false;
  }
  return subtasks === table.size;
}

/** Parents read from the cached task lists, one lookup table per board. */
export function cachedParents(lists: (connectionId: string, boardId: string) => readonly Task[] | undefined): ParentOf {
  // By connection, then board: a card's board is found without joining its ids into a new text.
  const byConnection = new Map<string, Map<string, ParentTable | null>>();
  return (item) => {
    let boards = byConnection.get(item.connection_id);
    if (!boards) {
      boards = new Map();
      byConnection.set(item.connection_id, boards);
    }
    let table = boards.get(item.board_id);
    if (table === undefined) {
      const list = lists(item.connection_id, item.board_id);
      table = list ? parentTable(`${item.connection_id}:${item.board_id}`, list) : null;
      boards.set(item.board_id, table);
    }
    const parent = table?.get(item.task_id);
    return parent === undefined ? null : `${item.connection_id}:${item.board_id}:${parent}`;
  };
}

/** The queue task, while its session runs. */
export function queueTaskRunning(): boolean {
  const task = useUiStore.getState().queueTask;
  const running = queueDeps().running();
  return !!task && !!running && running.task_id !== null && sameQueueCard(task, running as unknown as QueueItem);
}

/** Sets the run at once and sends it; a failed send is ignored. */
export function writeRun(run: QueueRun | null): void {
  useQueueRunStore.getState().setRun(run);
  void queueDeps()
    .hub()
    .setQueueRun(run)
    .catch(() => undefined);
}

let chain: Promise<unknown> = Promise.resolve();

/**
 * Writes the queue: a list, or a change applied to the latest cached list when its turn comes.
 * True when the hub took it; false when it was refused as too long or the write failed.
 */
export function saveQueue(next: readonly QueueItem[] | ((current: QueueItem[]) => readonly QueueItem[])): Promise<boolean> {
  const result = chain.then(() => saveNow(next));
  chain = result.catch(() => undefined);
  return result;
}

async function saveNow(next: readonly QueueItem[] | ((current: QueueItem[]) => readonly QueueItem[])): Promise<boolean> {
  const { qc, hub } = queueDeps();
  const old = cachedMyQueue();
  const wanted = cleanList(typeof next === "function" ? next(old) : next);
  const lists = (c: string, b: string) => qc.getQueryData<Task[]>(queryKeys.tasks(c, b));
  const merged = mergeQueue(old, wanted, cachedParents(lists));
  if (queueTooLong(old.length, merged.length)) {
    showToast("info", queueTexts.full, { label: queueTexts.openQueue, run: () => useUiStore.getState().setQueueWindow("mine") });
    return false;
  }
  await qc.cancelQueries({ queryKey: myQueueKey });
  const put = qc.setQueryData(myQueueKey, merged);
  try {
    const answer = await hub().setQueue(merged);
    const saved = Array.isArray(answer) ? cleanList(answer) : merged;
    qc.setQueryData(myQueueKey, saved);
    const run = useQueueRunStore.getState().run;
    if (saved.length === 0 && run && run.skipped.length === 0 && !queueTaskRunning()) writeRun(null);
    return true;
  } catch (error) {
    // Put back what this save replaced, unless something newer has taken its place since.
    if (qc.getQueryData(myQueueKey) === put) qc.setQueryData(myQueueKey, old);
    showToast("error", errorText(error));
    return false;
  }
}
