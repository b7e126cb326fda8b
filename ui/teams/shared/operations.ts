// Shared queue operations: the hub writes with their cache upkeep, taking (with the put-back and
// retry rules), going back to an item still the user's, the queue being worked, dismissals,
// completion dropping a task from every queue, and the quick box's stretch.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { optimisticWrite } from "../../core/cache/optimisticWrite.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { HubError } from "../../core/hub/errors.ts";
import type { Board, SharedQueue, SharedQueueItem } from "../../core/hub/records.ts";
import { useUiStore, type SharedWork } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { askYesNo, ask, showToast } from "../../core/toast/store.ts";
import type { StartInput } from "../../sessions/index.ts";
import { putBackOf, sharedDeps, sharedMemory } from "./links.ts";
import {
  dropTargets,
  forgetGone,
  openSharedItems,
  preferredNext,
  sameSharedCard,
  stillMine,
  takeQuestion,
  waitingInUserOrder,
  type NewSharedItem,
  type RunningKind,
} from "./rules.ts";
import { providerName, q, sharedTexts as t } from "./texts.ts";

type QueueRef = Pick<SharedQueue, "id" | "workspace_id" | "name">;

const ui = () => useUiStore.getState();
const is409 = (error: unknown) => error instanceof HubError && error.status === 409;

// ---- the cache ----------------------------------------------------------------------------------

export const cachedSharedQueues = (workspaceId: number): SharedQueue[] =>
  sharedDeps().qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(workspaceId)) ?? [];

/** Every cached queue of every space. */
export function allCachedSharedQueues(): SharedQueue[] {
  return sharedDeps()
    .qc.getQueriesData<SharedQueue[]>({ queryKey: ["sharedQueues"] })
    .flatMap(([, data]) => (Array.isArray(data) ? data : []));
}

export const findCachedQueue = (queueId: number): SharedQueue | null => allCachedSharedQueues().find((x) => x.id === queueId) ?? null;

/** An answer that returns a queue replaces it in its space's cached list (appended when new). */
export function cacheSharedQueue(queue: SharedQueue): void {
  sharedDeps().qc.setQueryData<SharedQueue[]>(queryKeys.sharedQueues(queue.workspace_id), (list) => {
    const old = list ?? [];
    return old.some((x) => x.id === queue.id) ? old.map((x) => (x.id === queue.id ? queue : x)) : [...old, queue];
  });
}

export const refreshSharedQueues = (workspaceId: number) => void sharedDeps().qc.invalidateQueries({ queryKey: queryKeys.sharedQueues(workspaceId) });

/** One write: a failure toasts `errorText` (unless told otherwise) and re-reads the space's queues. */
async function write<T>(
  workspaceId: number,
  key: string,
  run: () => Promise<T>,
  options: { toast?: boolean; onSuccess?: (value: T) => void } = {},
): Promise<{ ok: true; value: T } | { ok: false; error: unknown }> {
  const result = await optimisticWrite<T>({
    key,
    qc: sharedDeps().qc,
    lock: false,
    run,
    invalidate: [],
    failure: options.toast === false ? false : (error) => errorText(error),
    retry: false,
    onSuccess: options.onSuccess,
  });
  if (result.status === "ok") return { ok: true, value: result.value };
  refreshSharedQueues(workspaceId);
  return { ok: false, error: result.status === "failed" ? result.error : new Error("skipped") };
}

const keepQueue = (queue: SharedQueue) => cacheSharedQueue(queue);

// ---- hub writes ---------------------------------------------------------------------------------

export type NewQueueBody = {
  name: string;
  open: boolean;
  member_ids?: number[];
  team_id?: number | null;
  items: NewSharedItem[];
  follow?: Record<string, unknown>;
};

/** Makes a queue; when the user can take from it and works no shared item, it becomes the queue being worked. */
export async function createSharedQueue(workspaceId: number, body: NewQueueBody, options: { toast?: boolean } = {}): Promise<SharedQueue | null> {
  const result = await write(workspaceId, `shared:new:${workspaceId}`, () => sharedDeps().hub().createSharedQueue(workspaceId, body), {
    ...options,
    onSuccess: keepQueue,
  });
  if (!result.ok) {
    if (options.toast === false) throw result.error;
    return null;
  }
  const queue = result.value;
  if (queue.can_take && !ui().sharedWork?.item) setSharedWorkQueue(queue);
  return queue;
}

export async function addToSharedQueue(queue: QueueRef, items: NewSharedItem[]): Promise<SharedQueue | null> {
  const result = await write(queue.workspace_id, `shared:${queue.id}:add`, () => sharedDeps().hub().addToSharedQueue(queue.id, items), {
    onSuccess: keepQueue,
  });
  return result.ok ? result.value : null;
}

export type QueuePatch = { follow: Record<string, unknown> } | { following: boolean; follow_id?: number } | { unfollow: number } | { auto: boolean };

export async function updateSharedQueue(queue: QueueRef, patch: QueuePatch): Promise<SharedQueue | null> {
  const result = await write(queue.workspace_id, `shared:${queue.id}:update`, () => sharedDeps().hub().updateSharedQueue(queue.id, patch), {
    onSuccess: keepQueue,
  });
  return result.ok ? result.value : null;
}

export async function checkSharedQueue(queue: QueueRef): Promise<SharedQueue | null> {
  const result = await write(queue.workspace_id, `shared:${queue.id}:check`, () => sharedDeps().hub().checkSharedQueue(queue.id), { onSuccess: keepQueue });
  return result.ok ? result.value : null;
}

/** Removes a queue: gone from the cache at once, put back with a toast when the hub refuses. */
export async function deleteSharedQueue(queue: QueueRef): Promise<boolean> {
  const key = queryKeys.sharedQueues(queue.workspace_id);
  const result = await optimisticWrite({
    key: `shared:${queue.id}:delete`,
    qc: sharedDeps().qc,
    patches: [{ queryKey: key, exact: true, update: (list: unknown) => (Array.isArray(list) ? list.filter((x: SharedQueue) => x.id !== queue.id) : list) }],
    run: () => sharedDeps().hub().deleteSharedQueue(queue.id),
    failure: (error) => errorText(error),
    retry: false,
  });
  if (result.status !== "ok") return false;
  if (ui().sharedWork?.queue_id === queue.id) ui().setSharedWork(null);
  return true;
}

const isWorkItem = (queue: QueueRef, item: Pick<SharedQueueItem, "id">) => {
  const work = ui().sharedWork;
  return !!work && work.queue_id === queue.id && work.item?.id === item.id;
};
const clearWorkItem = () => {
  const work = ui().sharedWork;
  if (work) ui().setSharedWork({ ...work, item: null, opened: false });
};

export async function removeSharedItem(queue: QueueRef, item: Pick<SharedQueueItem, "id">, options: { toast?: boolean } = {}): Promise<boolean> {
  const result = await write(queue.workspace_id, `shared:${queue.id}:remove:${item.id}`, () => sharedDeps().hub().removeSharedItem(queue.id, item.id), {
    ...options,
    onSuccess: keepQueue,
  });
  if (result.ok && isWorkItem(queue, item)) clearWorkItem();
  return result.ok;
}

/** Puts an item back, first in line (the work item is cleared first when it is that item). */
export async function putBackSharedItem(queue: QueueRef, item: Pick<SharedQueueItem, "id">, options: { toast?: boolean } = {}): Promise<boolean> {
  if (isWorkItem(queue, item)) clearWorkItem();
  const result = await write(queue.workspace_id, `shared:${queue.id}:putback:${item.id}`, () => sharedDeps().hub().putBackSharedItem(queue.id, item.id), {
    ...options,
    onSuccess: keepQueue,
  });
  return result.ok;
}

/** The hub's take; throws its failure (409 and all) to the caller. */
export function takeFromSharedQueue(queue: QueueRef, itemId: number | null, sprint = false): Promise<SharedQueueItem> {
  return sharedDeps()
    .hub()
    .takeFromSharedQueue(queue.id, itemId, sprint ? { sprint: true } : {});
}

// ---- taking -------------------------------------------------------------------------------------

const runningCard = () => {
  const s = sharedDeps().running();
  return s && s.task_id !== null && s.board_id !== null && s.connection_id !== null
    ? { connection_id: s.connection_id, board_id: s.board_id, task_id: s.task_id, title: s.task_title ?? "" }
    : null;
};
const runningKind = (): RunningKind => {
  const s = sharedDeps().running();
  if (!s) return null;
  return s.mode === "pomodoro" && s.rhythm ? "rhythm" : "other";
};

export type TakeOptions = { putBack?: boolean; stretch?: ((item: SharedQueueItem) => StartInput) | null; itemId?: number | null };

/** Takes the asked or next item of a queue and starts it; true when it started. */
export async function takeSharedItem(queue: SharedQueue, options: TakeOptions = {}): Promise<boolean> {
  const deps = sharedDeps();
  const userId = deps.userId();
  const now = deps.now();
  const previous = ui().sharedWork;
  const before = runningCard();
  sharedMemory.putBack.set(queue.id, forgetGone(putBackOf(queue.id), queue));
  const asked = options.itemId ?? null;
  const preferred = asked === null ? preferredNext(queue, putBackOf(queue.id), userId, now) : null;
  sharedMemory.taking = true;
  try {
    let item: SharedQueueItem;
    try {
      try {
        item = await takeFromSharedQueue(queue, asked ?? preferred?.id ?? null);
      } catch (error) {
        if (!(is409(error) && asked === null && preferred)) throw error;
        item = await takeFromSharedQueue(queue, null);
      }
    } catch (error) {
      if (is409(error)) showToast("info", asked !== null ? t.noLongerWaiting : t.nothingLeft(queue.name));
      else showToast("error", errorText(error));
      return false;
    } finally {
      refreshSharedQueues(queue.workspace_id);
    }
    putBackOf(queue.id).delete(item.id);
    if (item.connection_id === null) {
      await deps
        .hub()
        .putBackSharedItem(queue.id, item.id)
        .catch(() => undefined);
      showToast("error", t.connectFirstBack(providerName(item.provider), item.task_title, queue.name));
      return false;
    }
    const card = {
      connection_id: item.connection_id,
      board_id: item.board_id,
      board_name: item.board_name,
      task_id: item.task_id,
      task_title: item.task_title,
    };
    let started = false;
    try {
      if (options.stretch) {
        const input = options.stretch(item);
        started = deps.running() ? await deps.stopAndStart(input) : await deps.startTimer(input);
      } else started = await deps.startCard(card);
    } catch {
      started = false;
    }
    if (!started) {
      await deps
        .hub()
        .putBackSharedItem(queue.id, item.id)
        .catch(() => undefined);
      return false;
    }
    const work: SharedWork = {
      workspace_id: queue.workspace_id,
      queue_id: queue.id,
      queue_name: queue.name,
      item: {
        id: item.id,
        connection_id: item.connection_id,
        board_id: item.board_id,
        board_name: item.board_name,
        task_id: item.task_id,
        task_title: item.task_title,
        provider: item.provider,
      },
      opened: false,
    };
    ui().setSharedWork(work);
    const open = ui().openTask;
    if (open && ((previous?.item && sameSharedCard(open, previous.item)) || (before && sameSharedCard(open, before)))) {
      ui().showTask({ connection_id: item.connection_id, board_id: item.board_id, task_id: item.task_id, title: item.task_title });
    }
    const old = previous?.item;
    if (options.putBack && old && previous && !(previous.queue_id === queue.id && old.id === item.id)) {
      const back = await putBackSharedItem({ id: previous.queue_id, workspace_id: previous.workspace_id, name: previous.queue_name }, old);
      if (back) {
        const set = putBackOf(previous.queue_id);
        set.add(old.id);
        sharedMemory.putBack.set(previous.queue_id, set);
      }
    }
    if (previous && previous.workspace_id !== queue.workspace_id) refreshSharedQueues(previous.workspace_id);
    return true;
  } finally {
    sharedMemory.taking = false;
  }
}

/** "Take next" and "Take this one": back to an item still the user's, else take (asking when something runs). */
export async function takeNextShared(queue: SharedQueue, given: SharedQueueItem | null = null): Promise<boolean> {
  const deps = sharedDeps();
  const userId = deps.userId();
  const now = deps.now();
  const running = runningCard();
  const work = ui().sharedWork;
  if (!given) {
    const mine = stillMine(queue, userId, work?.queue_id === queue.id ? (work.item?.id ?? null) : null, running);
    if (mine) return backToMine(queue, mine);
  }
  const waiting = waitingInUserOrder(queue, putBackOf(queue.id), userId, now);
  if (waiting.length === 0) {
    showToast("info", t.nothingLeft(queue.name));
    return false;
  }
  if (!running && !work?.item) return takeSharedItem(queue, { itemId: given?.id ?? null });
  const target = given ?? preferredNext(queue, putBackOf(queue.id), userId, now) ?? waiting[0] ?? null;
  const workItem = work?.item ?? null;
  const question = takeQuestion({
    queue: queue.name,
    given: given ? { title: given.task_title } : null,
    target: target ? { title: target.task_title } : null,
    running: runningKind(),
    current: running?.title ?? "",
    work:
      workItem && work
        ? { title: workItem.task_title ?? "", queue: work.queue_name, neverOpened: workItem.provider === "missive" && !work.opened && !work.back }
        : null,
  });
  return new Promise<boolean>((resolve) => {
    ask({
      title: question.title,
      body: question.body,
      confirmLabel: question.confirm,
      onConfirm: async () => resolve(await takeSharedItem(queue, { itemId: given?.id ?? null, putBack: question.confirmPutsBack })),
      onCancel: () => resolve(false),
      other: question.second
        ? {
            label: question.second,
            onPick: async () => resolve(await takeSharedItem(queue, { itemId: given?.id ?? null, putBack: !question.confirmPutsBack })),
          }
        : undefined,
    });
  });
}

/** "Back to yours" / "Start on it again": starts an item the user still has. */
export async function backToMine(queue: SharedQueue, item: SharedQueueItem): Promise<boolean> {
  const deps = sharedDeps();
  const work = ui().sharedWork;
  const boards = deps.qc.getQueryData<Board[]>(queryKeys.boards) ?? [];
  const connection =
    work?.item?.id === item.id && work.queue_id === queue.id
      ? work.item.connection_id
      : (boards.find((b) => b.provider === item.provider && b.id === item.board_id)?.connection_id ?? item.connection_id);
  if (connection === null || connection === undefined) {
    showToast("error", t.connectFirst(providerName(item.provider), item.task_title));
    return false;
  }
  const running = runningCard();
  if (running && sameSharedCard(running, item)) return true;
  if (running) {
    const rhythm = runningKind() === "rhythm" && !ui().startMode;
    const yes = await askYesNo({
      title: t.backTitle(item.task_title),
      body: rhythm ? t.backCarriesOn(running.title, item.task_title, queue.name) : t.backStopped(running.title, item.task_title, queue.name),
      confirmLabel: t.backToIt,
    });
    if (!yes) return false;
  }
  const card = { connection_id: connection, board_id: item.board_id, board_name: item.board_name, task_id: item.task_id, task_title: item.task_title };
  let started: boolean;
  try {
    started = await deps.startCard(card);
  } catch {
    started = false;
  }
  if (!started) return false;
  ui().setSharedWork({
    workspace_id: queue.workspace_id,
    queue_id: queue.id,
    queue_name: queue.name,
    item: {
      id: item.id,
      connection_id: connection,
      board_id: item.board_id,
      board_name: item.board_name,
      task_id: item.task_id,
      task_title: item.task_title,
      provider: item.provider,
    },
    opened: false,
    back: true,
  });
  return true;
}

// ---- the queue being worked ---------------------------------------------------------------------

/** The work queue when its item is the running task, else null. */
export function activeSharedQueue(): { id: number; workspace_id: number; name: string } | null {
  const work = ui().sharedWork;
  const running = runningCard();
  if (!work?.item || !running || !sameSharedCard(work.item, running)) return null;
  return { id: work.queue_id, workspace_id: work.workspace_id, name: work.queue_name };
}

/** The queue to show and work: its waiting items count again from now on. */
export function setSharedWorkQueue(queue: QueueRef): void {
  sharedMemory.dismissed.delete(queue.id);
  ui().setSharedWork({ workspace_id: queue.workspace_id, queue_id: queue.id, queue_name: queue.name, item: null, opened: false });
}

/** "Stop showing <queue>": remembers how many waited and clears the work queue. */
export function dismissSharedQueue(queue: SharedQueue): void {
  sharedMemory.dismissed.set(queue.id, openSharedItems(queue, sharedDeps().userId(), sharedDeps().now()).length);
  ui().setSharedWork(null);
}

/** Not chosen again by itself until more wait than at its dismissal. */
export function isDismissed(queue: SharedQueue, userId: number | null, now: number): boolean {
  const at = sharedMemory.dismissed.get(queue.id);
  return at !== undefined && openSharedItems(queue, userId, now).length <= at;
}

/** The default queue of a space: the first the user can take from (waiting ones first), not dismissed. */
export function defaultSharedQueue(queues: readonly SharedQueue[], userId: number | null, now: number): SharedQueue | null {
  const takeable = queues.filter((x) => x.can_take && !isDismissed(x, userId, now));
  return takeable.find((x) => openSharedItems(x, userId, now).length > 0) ?? takeable[0] ?? null;
}

// ---- completion ---------------------------------------------------------------------------------

/**
 * A task was completed: its sprint card is done; the work item, when it is that task, is cleared and
 * taken off its queue; other items of the task taken by the user, or untaken where the user can
 * take, leave every cached queue. Answers whether it was the work item.
 */
export async function dropFromSharedQueues(
  task: { board_id: string; task_id: string; connection_id?: string | number },
  provider: string | null = null,
): Promise<boolean> {
  const deps = sharedDeps();
  try {
    await deps.markSprintCardDone({ ...task, connection_id: task.connection_id ?? "" });
  } catch {
    // the sprint's own failure does not keep the task in the queues
  }
  const work = ui().sharedWork;
  const wasWork = !!work?.item && sameSharedCard(work.item, task) && (!provider || !work.item.provider || work.item.provider === provider);
  const removals: Promise<boolean>[] = [];
  if (wasWork && work?.item) {
    const queue = { id: work.queue_id, workspace_id: work.workspace_id, name: work.queue_name };
    const item = work.item;
    clearWorkItem();
    removals.push(removeSharedItem(queue, item, { toast: false }));
  }
  for (const { queue, item } of dropTargets(allCachedSharedQueues(), task, provider, deps.userId(), wasWork ? (work?.item?.id ?? null) : null)) {
    removals.push(removeSharedItem(queue, item, { toast: false }));
  }
  await Promise.all(removals);
  return wasWork;
}

// ---- following a column from the panel ---------------------------------------------------------

/** The queue follows a column; with `alsoAdd`, the column's tasks not in it join the end. */
export async function followForSharedQueue(
  queue: SharedQueue,
  board: Board,
  column: { id: string; name: string },
  alsoAdd: readonly NewSharedItem[] | null,
): Promise<boolean> {
  const inbox = !board.creatable;
  const followed = await updateSharedQueue(queue, {
    follow: { connection_id: board.connection_id, board_id: board.id, board_name: board.name, column_ids: [column.id], column_name: column.name, inbox },
  });
  if (!followed) return false;
  const current = new Set(followed.items.filter((i) => i.board_id === board.id).map((i) => i.task_id));
  let adding = (alsoAdd ?? []).filter((i) => !current.has(i.task_id));
  if (adding.length === 0) {
    showToast("info", t.followsColumn(queue.name, column.name, board.name));
    return true;
  }
  if (inbox) {
    // Only the conversations waiting on a reply are worth adding: ask each whose turn it is.
    if (useTeamsStore.getState().liningUp) {
      showToast("info", t.alreadyLiningUp);
      return true;
    }
    const waiting = await sharedDeps().checkReplies(
      board,
      adding.map((i) => i.task_id),
    );
    if (waiting === null) return true;
    const keep = new Set(waiting);
    adding = adding.filter((i) => keep.has(i.task_id));
    if (adding.length === 0) {
      showToast("info", t.followsNothingElse(queue.name, column.name));
      return true;
    }
  }
  const added = await addToSharedQueue(followed, adding);
  if (added) showToast("success", t.followsAdded(queue.name, column.name, adding.length));
  return true;
}

// ---- the quick box's stretch --------------------------------------------------------------------

/** "Work through <queue> for <m> min": a block of m minutes on the next item, asking first when something runs. */
export async function workSharedQueueFor(queue: SharedQueue, minutes: number, input: (item: SharedQueueItem) => StartInput): Promise<boolean> {
  const deps = sharedDeps();
  const userId = deps.userId();
  const waiting = waitingInUserOrder(queue, putBackOf(queue.id), userId, deps.now());
  if (waiting.length === 0) {
    showToast("info", t.nothingLeft(queue.name));
    return false;
  }
  const running = runningCard();
  if (!running) return takeSharedItem(queue, { stretch: input });
  const work = ui().sharedWork?.item;
  const target = q(waiting[0]!.task_title);
  const yes = await askYesNo({
    title: t.workForTitle(queue.name, minutes),
    body: t.workForBody(running.title, minutes, target) + (work ? t.staysYours(work.task_title ?? "") : ""),
    confirmLabel: t.stopAndStart,
  });
  return yes ? takeSharedItem(queue, { stretch: input }) : false;
}
