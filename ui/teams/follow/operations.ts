// Working followed columns: following and stopping, out marks, lining up an inbox (reply checks six
// at a time, cancellable), and processing each fetched list of a followed board. Lists are processed
// one at a time, and a follow's record moves on only once the queue took what it brought.
import type { QueryClient } from "@tanstack/react-query";
import { notify } from "../../core/bridge/index.ts";
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { linkSet } from "../../core/links/index.ts";
import { getHub, type HubClient } from "../../core/hub/index.ts";
import type { Board, QueueItem, Session, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { showToast } from "../../core/toast/store.ts";
import { cardKey, sortTasks } from "../../boards/model/index.ts";
import { cachedActiveSession } from "../../sessions/index.ts";
import { cachedMyQueue, queueMemory, saveQueue } from "../queue/index.ts";
import { useSprintStore } from "../sprint/index.ts";
import {
  followBelongsTo,
  followColumns,
  followedColumnIds,
  followedTasks,
  followKey,
  inboxLook,
  makeFollow,
  openColumnsId,
  processInbox,
  processTaskBoard,
  reorderInbox,
  comesFirst,
  sameFollow,
  sortInboxByTime,
  withFollow,
  withOutMarks,
  type QueueFollow,
} from "./rules.ts";
import { followTexts as t } from "./texts.ts";

export interface FollowDeps {
  hub: () => Pick<HubClient, "latestIsOurs">;
  qc: QueryClient;
  now: () => number;
  running: () => Session | null;
  notify: (title: string, body: string) => Promise<void> | void;
  cachedQueue: () => QueueItem[];
  saveQueue: (next: readonly QueueItem[] | ((current: QueueItem[]) => readonly QueueItem[])) => Promise<boolean>;
}

export const followDeps = linkSet<FollowDeps>({
  hub: () => getHub(),
  qc: queryClient,
  now: () => Date.now(),
  running: () => cachedActiveSession(),
  notify,
  cachedQueue: cachedMyQueue,
  saveQueue,
});

const ui = () => useUiStore.getState();
const follows = (): QueueFollow[] => ui().queueFollows;
const runningKey = (): string | null => {
  const s = followDeps().running();
  return s && s.task_id != null && s.board_id != null && s.connection_id != null ? `${s.connection_id}:${s.board_id}:${s.task_id}` : null;
};
const boardKey = (b: Pick<Board, "connection_id" | "id">) => `${b.connection_id}:${b.id}`;
const listOf = (b: Pick<Board, "connection_id" | "id">) => followDeps().qc.getQueryData<Task[]>(queryKeys.tasks(b.connection_id, b.id));
const boardOf = (key: string) =>
  followDeps()
    .qc.getQueryData<Board[]>(queryKeys.boards)
    ?.find((b) => boardKey(b) === key) ?? null;
const columnName = (f: QueueFollow) => f.column_name ?? f.column_id;
const boardName = (f: QueueFollow) => f.board_name ?? "";
const isInbox = (b: Pick<Board, "creatable">) => b.creatable === false;

/** Replaces one follow by its newer record (nothing when it is no longer followed). */
function putFollow(old: QueueFollow, next: QueueFollow): void {
  const list = follows();
  if (!list.some((f) => sameFollow(f, old))) return;
  ui().setQueueFollows(list.map((f) => (sameFollow(f, old) ? next : f)));
}

// ---- following ---------------------------------------------------------------------------------

/** After queueing a column (or `*open`): follow it, leaving aside what the user did not queue. */
export function followAfterQueueing(board: Board, columnId: string | null, firstTaskId: string | null): QueueFollow | null {
  const sort = ui().boardSort[boardKey(board)] ?? null;
  const tasks = sortTasks(listOf(board) ?? [], sort);
  const follow = makeFollow(board, columnId, tasks, followDeps().cachedQueue(), runningKey(), firstTaskId);
  if (!follow) return null;
  ui().setQueueFollows(withFollow(follows(), follow, board));
  return follow;
}

/** Follows a column; with `alsoAdd`, what is there and not queued joins too (on an inbox, what waits on a reply). */
export async function followColumn(board: Board, columnId: string, alsoAdd: boolean): Promise<boolean> {
  const column = board.columns.find((c) => c.id === columnId);
  if (!column) return false;
  const follow = followAfterQueueing(board, columnId, null);
  if (!follow) return false;
  const queued = new Set(
    followDeps()
      .cachedQueue()
      .filter((c) => followBelongsTo(follow, { connection_id: c.connection_id, id: c.board_id }))
      .map((c) => String(c.task_id)),
  );
  const { candidates } = followedTasks(board, follow, sortTasks(listOf(board) ?? [], ui().boardSort[boardKey(board)] ?? null));
  let toAdd = candidates.filter((c) => !queued.has(String(c.id)));
  if (!alsoAdd || toAdd.length === 0) {
    showToast("info", t.following(column.name, board.name));
    return true;
  }
  if (isInbox(board)) {
    if (useTeamsStore.getState().liningUp) {
      showToast("info", t.alreadyLiningUp);
      return true;
    }
    const waiting = await checkReplies(board, toAdd as Task[], true);
    if (waiting === null) return true;
    toAdd = waiting;
  }
  const cards = toAdd.map((x) => ({
    connection_id: String(board.connection_id),
    board_id: board.id,
    board_name: board.name,
    task_id: String(x.id),
    task_title: x.title,
  }));
  markOut(cards, true);
  let added = 0;
  const saved =
    cards.length > 0 &&
    (await followDeps().saveQueue((current) => {
      const have = new Set(current.map(cardKey));
      const fresh = cards.filter((c) => !have.has(cardKey(c)));
      added = fresh.length;
      return [...current, ...fresh];
    }));
  if (saved && added > 0) showToast("success", t.followingAdded(column.name, added));
  else showToast("info", t.followingNothingElse(column.name, board.name));
  return true;
}

/** Follows a board's open columns: the first open column of an inbox, else every open column. */
export function followOpenColumns(board: Board): void {
  const first = board.columns.find((c) => c.kind !== "done");
  if (!first) return;
  if (isInbox(board)) {
    followAfterQueueing(board, first.id, null);
    showToast("info", t.following(first.name, board.name));
  } else {
    followAfterQueueing(board, openColumnsId, null);
    showToast("info", t.followingOpen(board.name));
  }
}

/** "Follow again": the follow as it was; its board's list is read again. */
export function refollowColumn(follow: QueueFollow): void {
  const board = boardOf(`${follow.connection_id}:${follow.board_id}`);
  ui().setQueueFollows(withFollow(follows(), follow, board ?? undefined));
  void followDeps().qc.invalidateQueries({ queryKey: queryKeys.tasks(follow.connection_id, follow.board_id) });
  showToast("info", t.followingAgain(columnName(follow), boardName(follow)));
}

/** "Stop following": the follow goes to the dropped ones; its held arrivals are forgotten. */
export function unfollowColumn(follow: QueueFollow): void {
  ui().setQueueFollows(follows().filter((f) => !sameFollow(f, follow)));
  useTeamsStore.getState().setMyQueueHeld(followKey(follow), []);
}

/** Marks cards out of the followed columns that have seen them (or, with undo, takes the marks off). */
export function markOut(cards: readonly { connection_id: string | number; board_id: string; task_id: string }[], undo = false): void {
  const next = withOutMarks(follows(), cards, undo);
  if (next) ui().setQueueFollows(next);
}

/** Stores the inbox order and applies it to every followed inbox's cards. */
export async function setInboxOrder(oldestFirst: boolean): Promise<boolean> {
  ui().setInboxOldestFirst(oldestFirst);
  const inboxes = follows().filter((f) => f.inbox);
  if (inboxes.length === 0) return true;
  return followDeps().saveQueue((current) => {
    let queue = current;
    for (const f of inboxes) {
      const list = followDeps().qc.getQueryData<Task[]>(queryKeys.tasks(f.connection_id, f.board_id)) ?? [];
      const byId = new Map(list.map((x) => [String(x.id), x] as const));
      const mine = (c: QueueItem) => followBelongsTo(f, { connection_id: c.connection_id, id: c.board_id });
      queue = sortInboxByTime(queue, mine, (c) => byId.get(String(c.task_id))?.updated_at, oldestFirst);
      queue = reorderInbox(queue, mine, (c) => comesFirst(byId.get(String(c.task_id)) ?? null, followDeps().now()), queueMemory.pinned);
    }
    return queue;
  });
}

// ---- lining up ---------------------------------------------------------------------------------

let liningRun = 0;

async function askOurs(
  board: Pick<Board, "connection_id" | "id">,
  ids: readonly string[],
  afterBatch?: (answers: boolean[]) => boolean,
): Promise<boolean[] | null> {
  const answers: boolean[] = [];
  for (let i = 0; i < ids.length; i += 6) {
    const batch = ids.slice(i, i + 6);
    const got = await Promise.all(
      batch.map((id) =>
        Promise.resolve()
          .then(() => followDeps().hub().latestIsOurs(String(board.connection_id), board.id, id))
          .then(
            (ours) => ours === true,
            () => false,
          ),
      ),
    );
    answers.push(...got);
    if (afterBatch && !afterBatch(answers)) return null;
  }
  return answers;
}

/** What a lining-up found: the conversations waiting on the user, and whether "Start when ready" was pressed. */
export type LinedUp = { waiting: Task[]; startWhenReady: boolean };

/** Asks which conversations wait on the user, six at a time, showing progress; null when cancelled or overtaken. */
export async function checkReplies(board: Pick<Board, "connection_id" | "id" | "name">, tasks: readonly Task[], adding: boolean): Promise<Task[] | null> {
  return (await lineUpReplies(board, tasks, adding))?.waiting ?? null;
}

/** `checkReplies`, also telling whether the user left the dialog to start the queue by itself once done. */
export async function lineUpReplies(board: Pick<Board, "connection_id" | "id" | "name">, tasks: readonly Task[], adding: boolean): Promise<LinedUp | null> {
  const run = ++liningRun;
  useTeamsStore.getState().setLiningUp({ board_name: board.name, total: tasks.length, checked: 0, waiting: 0, hidden: false, adding });
  const answers = await askOurs(
    board,
    tasks.map((x) => String(x.id)),
    (sofar) => {
      if (run !== liningRun) return false;
      const now = useTeamsStore.getState().liningUp;
      useTeamsStore.getState().setLiningUp({
        hidden: now?.hidden ?? false,
        board_name: board.name,
        total: tasks.length,
        checked: sofar.length,
        waiting: sofar.filter((x) => !x).length,
        adding,
      });
      return true;
    },
  );
  if (answers === null || run !== liningRun) return null;
  const startWhenReady = useTeamsStore.getState().liningUp?.hidden === true;
  useTeamsStore.getState().setLiningUp(null);
  return { waiting: tasks.filter((_, i) => !answers[i]), startWhenReady };
}

export function cancelLiningUp(): void {
  liningRun++;
  useTeamsStore.getState().setLiningUp(null);
}

export function hideLiningUp(): void {
  const now = useTeamsStore.getState().liningUp;
  if (!now) return;
  useTeamsStore.getState().setLiningUp({ ...now, hidden: true });
  showToast("info", t.startsByItself(now.board_name));
}

// ---- processing a fetched list -----------------------------------------------------------------

let chain: Promise<unknown> = Promise.resolve();

/** Processes a followed board's fetched list after the lists before it (one at a time, in order). */
export function processFollowedList(board: Board, fetched: readonly Task[]): Promise<void> {
  const turn = chain.then(() => processNow(board, fetched));
  chain = turn.catch((error) => console.error(error));
  return turn;
}

/** Waits for the lists queued so far (tests). */
export const followsSettled = () => chain;

async function processNow(board: Board, fetched: readonly Task[]): Promise<void> {
  for (const follow of follows().filter((f) => followBelongsTo(f, board))) {
    if (isInbox(board) || follow.inbox) await processInboxFollow(follow, board, fetched);
    else await processTaskFollow(follow, board, fetched);
  }
}

const sprintKeys = () => new Set(useSprintStore.getState().cards.map(cardKey));

async function processTaskFollow(follow: QueueFollow, board: Board, fetched: readonly Task[]): Promise<void> {
  const input = { follow, board, fetched, running: runningKey(), sprint: sprintKeys() };
  let outcome = processTaskBoard({ ...input, queue: followDeps().cachedQueue() });
  if (outcome.changed) {
    const saved = await followDeps().saveQueue((current) => {
      outcome = processTaskBoard({ ...input, queue: current });
      return outcome.queue;
    });
    // Nothing moves on unless the queue took it: the same arrivals come again on the next look.
    if (!saved) return;
    if (outcome.added.length > 0) ui().addMyQueueNew(outcome.added.map(cardKey));
  }
  putFollow(follow, outcome.follow);
  useTeamsStore.getState().setMyQueueHeld(followKey(follow), outcome.held.map(cardKey));
}

async function processInboxFollow(follow: QueueFollow, board: Board, fetched: readonly Task[]): Promise<void> {
  const look = inboxLook(follow, board, fetched, followDeps().cachedQueue(), runningKey());
  const answered = new Set<string>();
  if (look.toCheck.length > 0 || look.queuedGone) {
    const answers = (await askOurs(board, look.toCheck)) ?? [];
    look.toCheck.forEach((id, i) => answers[i] && answered.add(id));
  }
  const base = { follow, board, fetched, look, answered, oldestFirst: ui().inboxOldestFirst };
  let outcome = processInbox({ ...base, queue: followDeps().cachedQueue(), pinned: queueMemory.pinned, now: followDeps().now() });
  if (outcome.changed) {
    const saved = await followDeps().saveQueue((current) => {
      outcome = processInbox({ ...base, queue: current, pinned: queueMemory.pinned, now: followDeps().now() });
      return outcome.queue;
    });
    if (!saved) return;
    if (queueMemory.pinned !== null && (outcome.queue[0] ? cardKey(outcome.queue[0]) : null) !== queueMemory.pinned) queueMemory.pinned = null;
    if (outcome.added.length > 0) ui().addMyQueueNew(outcome.added.map(cardKey));
    announce(follow, outcome.announced);
  }
  putFollow(follow, outcome.follow);
  useTeamsStore.getState().setMyQueueHeld(followKey(follow), outcome.held.map(cardKey));
}

function announce(follow: QueueFollow, cards: readonly QueueItem[]): void {
  if (cards.length === 0) return;
  const column = columnName(follow);
  showToast("info", cards.length === 1 ? t.newFirstOne(column, cards[0].task_title) : t.newFirstMany(cards.length, column));
  if (followDeps().running()) return;
  void Promise.resolve(followDeps().notify(t.noticeTitle(column), cards.length === 1 ? t.noticeOne(cards[0].task_title) : t.noticeMany(cards.length))).catch(
    () => undefined,
  );
}

/**
 * Processes every followed board's list as it arrives in the cache as a new object (from the
 * follows' own polling or any screen's fetch). A follow whose board is unknown waits. Answers the stopper.
 */
export function watchFollowedLists(): () => void {
  const last = new Map<string, unknown>();
  return followDeps()
    .qc.getQueryCache()
    .subscribe((event) => {
      if (event.type !== "updated" || event.action.type !== "success") return;
      const key = event.query.queryKey;
      if (key[0] !== "tasks" || key.length !== 3 || key[1] === "doing") return;
      const list = event.query.state.data;
      if (!Array.isArray(list)) return;
      const keyText = `${key[1]}:${key[2]}`;
      if (last.get(keyText) === list) return;
      if (!follows().some((f) => `${f.connection_id}:${f.board_id}` === keyText)) return;
      const board = boardOf(keyText);
      if (!board) return;
      last.set(keyText, list);
      void processFollowedList(board, list as Task[]);
    });
}

/** Whether a column of a board is followed (directly or through `*open`). */
export function followOfColumn(board: Pick<Board, "connection_id" | "id" | "columns">, columnId: string): QueueFollow | null {
  return follows().find((f) => followBelongsTo(f, board) && followedColumnIds(board, f).includes(columnId)) ?? null;
}

export { followColumns };
