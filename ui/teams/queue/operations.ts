// Working the queue: taking its first card, moving on, the timer's switch and stop hooks, the run's
// skips and puts-back, adding and removing by hand, whole columns, and the quick box's commands.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board, Session, Task } from "../../core/hub/records.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { useTeamsStore } from "../store.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { applyParentHeadings, isDoneColumn, isHeadingParent, isTempTask, sortTasks } from "../../boards/model/index.ts";
import { useBoardsStore } from "../../boards/index.ts";
import type { StartInput } from "../../sessions/index.ts";
import { ownTimerInput } from "../../sessions/start/model/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { breakPolicy } from "../upnext/rules.ts";
import { askToSaveChanges } from "./drafts.ts";
import { queueDeps, queueLinks, queueMemory } from "./links.ts";
import { comesFirst, compareTimes } from "../follow/rules.ts";
import { queueItemOf, queueKey, runWithSkipped, runWithTaken, sameQueueCard, type QueueCommandId, type QueueItem } from "./rules.ts";
import { cachedMyQueue, cachedTask, fetchMyQueue, saveQueue, writeRun } from "./save.ts";
import { useQueueRunStore } from "./store.ts";
import { queueTexts } from "./texts.ts";

type CardIds = { connection_id: string | number; board_id: string; task_id: string };

const ui = () => useUiStore.getState();
const nowIso = () => new Date(queueDeps().now()).toISOString();
const same = (a: CardIds | null | undefined, b: CardIds | null | undefined) => !!a && !!b && sameQueueCard(a, b);
const without = (list: readonly QueueItem[], ...cards: (CardIds | null)[]) => {
  const gone = new Set(cards.filter((c): c is CardIds => !!c).map(queueKey));
  return gone.size === 0 ? [...list] : list.filter((c) => !gone.has(queueKey(c)));
};

/** The card of a session's task, or null for a session without one. */
export function cardOfSession(session: Session | null): QueueItem | null {
  if (!session || session.task_id === null || session.board_id === null || session.connection_id === null) return null;
  return queueItemOf({
    connection_id: session.connection_id,
    board_id: session.board_id,
    board_name: session.board_name,
    task_id: session.task_id,
    task_title: session.task_title,
  });
}

const finishedCard = (): CardIds | null => useBoardsStore.getState().finished;
const sharedItem = (): CardIds | null => {
  const item = ui().sharedWork?.item;
  return item ? { connection_id: item.connection_id, board_id: item.board_id, task_id: item.task_id } : null;
};
const isSprintCardOn = (card: CardIds) => same(queueLinks().sprintCardOn(), card);
const isIgnored = (card: CardIds) => queueMemory.ignored.has(queueKey(card));

function cachedBoard(card: CardIds): Board | null {
  const boards = queueDeps().qc.getQueryData<Board[]>(queryKeys.boards);
  return boards?.find((b) => String(b.connection_id) === String(card.connection_id) && b.id === card.board_id) ?? null;
}

/** Done: the task just completed, or a task sitting in a done column of its cached board. */
export function cardIsDone(card: CardIds): boolean {
  if (same(finishedCard(), card)) return true;
  const board = cachedBoard(card);
  const task = cachedTask(card);
  return !!board && !!task && isDoneColumn(board, task.column_id);
}

// ---- taking the first card ---------------------------------------------------------------------

export type StartHeadOptions = { requeue?: boolean; input?: (card: QueueItem) => StartInput };

function inputOfCard(card: QueueItem, task: Task | null): StartInput {
  return {
    connection_id: card.connection_id,
    board_id: card.board_id,
    board_name: card.board_name,
    task_id: card.task_id,
    task_title: card.task_title || task?.title || "",
    ...ownTimerInput(task),
  };
}

/** Starts a card with the task's own allotment and mode; a running rhythm carries on in its block. */
async function startCardOf(card: QueueItem): Promise<boolean> {
  const task = cachedTask(card);
  const own = queueLinks().startCard;
  if (own) return own(card, task);
  const deps = queueDeps();
  const running = deps.running();
  const input = inputOfCard(card, task);
  if (running?.mode === "pomodoro" && running.rhythm && !input.work_minutes) {
    const { mode: _mode, ...rest } = input;
    return deps.switchTask(rest as StartInput);
  }
  return running ? deps.stopAndStart(input) : deps.startTimer(input);
}

/** Takes the queue's first card (done cards dropped first); true when it started. */
export async function startQueueHead({ requeue = true, input }: StartHeadOptions = {}): Promise<boolean> {
  const deps = queueDeps();
  const queue = cachedMyQueue();
  const done = queue.filter(cardIsDone);
  if (done.length > 0) {
    if (!(await saveQueue((current) => without(current, ...done)))) return false;
    showToast("info", done.length === 1 ? queueTexts.alreadyDoneOne(done[0].task_title) : queueTexts.alreadyDoneMany(done.length));
  }
  const card = cachedMyQueue()[0];
  if (!card) return false;
  const before = deps.running();
  let started: boolean;
  queueMemory.starting = true;
  try {
    if (input) started = before ? await deps.stopAndStart(input(card)) : await deps.startTimer(input(card));
    else started = await startCardOf(card);
  } catch {
    started = false;
  } finally {
    queueMemory.starting = false;
  }
  if (!started) return false;

  writeRun(runWithTaken(useQueueRunStore.getState().run, card, nowIso()));
  if (queueMemory.pinned === queueKey(card)) queueMemory.pinned = null;
  ui().setQueueTask({ connection_id: card.connection_id, board_id: card.board_id, task_id: card.task_id });
  const old = cardOfSession(before);
  const leaving = old && !same(old, card) ? old : null;
  let backOfQueue = false;
  if (leaving) {
    if (requeue) {
      backOfQueue = !isSprintCardOn(leaving) && !isIgnored(leaving) && !same(finishedCard(), leaving) && !same(sharedItem(), leaving);
    } else {
      queueLinks().markOut(leaving);
    }
  }
  await saveQueue((current) => {
    const rest = without(current, card, leaving);
    return backOfQueue && leaving ? [...rest, leaving] : rest;
  });
  return true;
}

// ---- moving on ---------------------------------------------------------------------------------

const isRhythm = (s: Session) => s.mode === "pomodoro" && !!s.rhythm;

/** "Next": asks what becomes of the card being left, then takes the queue's first card. */
export async function moveOnInQueue({ queueOnly = false }: { queueOnly?: boolean } = {}): Promise<void> {
  const deps = queueDeps();
  const running = deps.running();
  const queueTask = ui().queueTask;
  if (queueLinks().sprintRunning() && !queueOnly && !(running && same(queueTask, cardOfSession(running)))) {
    const card = cardOfSession(running);
    if (card) {
      const task = cachedTask(card) ?? ({ id: card.task_id, connection_id: card.connection_id, board_id: card.board_id, title: card.task_title } as Task);
      if (!(await askToSaveChanges(task, "move on"))) return;
    }
    await queueLinks().advanceSprint({ skip: true });
    return;
  }
  const next = cachedMyQueue()[0];
  if (!next) return;
  if (!running) {
    await startQueueHead();
    return;
  }
  const currentCard = cardOfSession(running);
  const current = running.task_title ?? "";
  const rhythm = isRhythm(running);
  if (currentCard && isSprintCardOn(currentCard)) {
    ask({
      title: queueTexts.moveOnTitle(next.task_title),
      body: rhythm ? queueTexts.sprintKeptBlock(current) : queueTexts.sprintFiled(current),
      confirmLabel: queueTexts.startIt,
      onConfirm: () => void startQueueHead(),
    });
    return;
  }
  const phase = sessionStateAt(running, deps.now()).phase;
  const inBreak = rhythm && (phase === "break" || phase === "break_over");
  const policy = breakPolicy(!!currentCard && cardIsDone(currentCard));
  if (inBreak && policy === "moveNow") {
    const block = sessionStateAt(running, deps.now()).block + 1;
    ask({
      title: queueTexts.moveOnTitle(next.task_title),
      body: queueTexts.breakDoneBody(current, block, next.task_title),
      confirmLabel: queueTexts.startItNow,
      onConfirm: () => void startQueueHead({ requeue: false }),
    });
    return;
  }
  if (inBreak) {
    ask({
      title: queueTexts.breakAskTitle,
      body: queueTexts.breakAskBody(next.task_title),
      confirmLabel: queueTexts.afterMyBreak,
      onConfirm: () => {
        useTeamsStore.getState().setUpNext({
          kind: "queue",
          title: next.task_title,
          from: currentCard ? { connection_id: currentCard.connection_id, board_id: currentCard.board_id, task_id: currentCard.task_id } : null,
        });
        showToast("info", queueTexts.upNextToast(next.task_title));
      },
      other: { label: queueTexts.startNow, onPick: () => void startQueueHead() },
    });
    return;
  }
  ask({
    title: queueTexts.moveOnTitle(next.task_title),
    body: rhythm ? queueTexts.moveOnKeptBlock(current) : queueTexts.moveOnFiled(current),
    confirmLabel: queueTexts.backOfQueue,
    onConfirm: () => void startQueueHead(),
    other: { label: queueTexts.takeOut, onPick: () => void startQueueHead({ requeue: false }) },
  });
}

// ---- the timer's hooks -------------------------------------------------------------------------

/** After a switch from A to B: A goes back to the front of the queue, B leaves it. */
export async function autoQueueNext(from: Session, to: Session): Promise<void> {
  const a = cardOfSession(from);
  const b = cardOfSession(to);
  if (b) queueMemory.ignored.delete(queueKey(b));
  if (queueMemory.starting) return;
  if (a && same(ui().queueTask, a)) ui().setQueueTask(null);
  const queue = cachedMyQueue();
  if (queue.length === 0 || !a || same(a, b)) return;
  if (isSprintCardOn(a) || isIgnored(a) || same(finishedCard(), a) || same(sharedItem(), a)) return;
  if (without(queue, a, b).length >= 500) return;
  queueMemory.pinned = queueKey(a);
  await saveQueue((current) => [a, ...without(current, a, b)]);
}

/** A stopped queue card goes back first in the queue, with "Take it out" offered. */
export async function queueSessionStopped(session: Session): Promise<void> {
  const card = cardOfSession(session);
  if (!card || !same(ui().queueTask, card)) return;
  ui().setQueueTask(null);
  if (queueMemory.starting || isSprintCardOn(card) || cardIsDone(card) || isIgnored(card)) return;
  if (cachedMyQueue().some((c) => same(c, card))) return;
  queueMemory.pinned = queueKey(card);
  const saved = await saveQueue((current) => [card, ...without(current, card)]);
  if (!saved) {
    queueMemory.pinned = null;
    return;
  }
  showToast("info", queueTexts.stillFirst(card.task_title), {
    label: queueTexts.takeItOut,
    run: () => void removeFromQueue(card),
  });
}

// ---- the run -----------------------------------------------------------------------------------

export async function skipQueueCard(card: QueueItem): Promise<boolean> {
  if (!(await saveQueue((current) => without(current, card)))) return false;
  writeRun(runWithSkipped(useQueueRunStore.getState().run, card, nowIso()));
  return true;
}

export async function unskipQueueCard(card: QueueItem): Promise<boolean> {
  const run = useQueueRunStore.getState().run;
  if (!run) return false;
  if (!(await saveQueue((current) => [card, ...without(current, card)]))) return false;
  const now = useQueueRunStore.getState().run ?? run;
  writeRun({ ...now, skipped: without(now.skipped, card) });
  return true;
}

export function moveCardToFront(card: QueueItem): Promise<boolean> {
  return saveQueue((current) => [card, ...without(current, card)]);
}

export async function startCardNow(card: QueueItem): Promise<boolean> {
  return (await moveCardToFront(card)) && startQueueHead();
}

/** "End run": skipped cards go back to the end of the queue and the run ends. */
export async function syncQueueRun(): Promise<boolean> {
  try {
    await fetchMyQueue();
  } catch {
    // The run ends on what this window holds.
  }
  const run = useQueueRunStore.getState().run;
  if (run && run.skipped.length > 0) {
    const skipped = run.skipped;
    const saved = await saveQueue((current) => [...current, ...skipped.filter((s) => !current.some((c) => same(c, s)))]);
    if (!saved) return false;
  }
  writeRun(null);
  return true;
}

// ---- by hand -----------------------------------------------------------------------------------

const itemOfTask = (board: Pick<Board, "name">, task: Pick<Task, "connection_id" | "board_id" | "id" | "title">): QueueItem =>
  queueItemOf({ connection_id: task.connection_id, board_id: task.board_id, board_name: board.name, task_id: task.id, task_title: task.title });

function letBack(card: CardIds): void {
  queueMemory.ignored.delete(queueKey(card));
  queueLinks().unmarkOut(card);
}

export async function addTaskToQueue(board: Board, task: Task): Promise<boolean> {
  const tasks = queueDeps().qc.getQueryData<Task[]>(queryKeys.tasks(board.connection_id, board.id)) ?? [];
  const queued = (card: CardIds) => cachedMyQueue().some((c) => same(c, card));
  if (isHeadingParent(board, task, tasks)) {
    const open = applyParentHeadings(board, [task], tasks)
      .filter((t) => !isTempTask(t))
      .map((t) => itemOfTask(board, t))
      .filter((card) => !queued(card));
    if (open.length === 0) {
      showToast("info", queueTexts.nothingUnder(task.title));
      return false;
    }
    open.forEach(letBack);
    if (!(await saveQueue((current) => [...current, ...open]))) return false;
    showToast("success", queueTexts.addedSubtasks(open.length, cachedMyQueue().length));
    return true;
  }
  const card = itemOfTask(board, task);
  letBack(card);
  if (queued(card)) {
    showToast("info", queueTexts.alreadyQueued);
    return false;
  }
  if (!(await saveQueue((current) => [...current, card]))) return false;
  showToast("success", queueTexts.added(cachedMyQueue().length));
  return true;
}

export async function removeTaskFromQueue(task: Pick<Task, "connection_id" | "board_id" | "id" | "title">): Promise<boolean> {
  const card = { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id };
  const before = cachedMyQueue();
  queueLinks().markOut(card);
  if (!(await saveQueue((current) => without(current, card)))) return false;
  showToast("info", queueTexts.offQueue(task.title), {
    label: queueTexts.undo,
    run: () => {
      queueLinks().unmarkOut(card);
      void saveQueue(before);
    },
  });
  return true;
}

export function removeFromQueue(card: CardIds): Promise<boolean> {
  queueLinks().markOut(card);
  return saveQueue((current) => without(current, card));
}

/** The card will not come round again in this window's life (the running card changed column). */
export function ignoreForQueue(card: CardIds): void {
  queueMemory.ignored.add(queueKey(card));
  if (cachedMyQueue().some((c) => same(c, card))) void saveQueue((current) => without(current, card));
}

export async function clearQueue(): Promise<boolean> {
  const cards = cachedMyQueue();
  cards.forEach((c) => queueLinks().markOut(c));
  if (await saveQueue([])) return true;
  cards.forEach((c) => queueLinks().unmarkOut(c));
  return false;
}

/** A board's tasks arrived: its cards now in a done column leave the queue (not the running one). */
export function dropDoneFromQueue(board: Pick<Board, "connection_id" | "id" | "columns">, tasks: readonly Task[]): Promise<boolean> {
  const running = cardOfSession(queueDeps().running());
  const done = new Set(tasks.filter((t) => isDoneColumn(board, t.column_id)).map((t) => String(t.id)));
  const gone = cachedMyQueue().filter(
    (c) => String(c.connection_id) === String(board.connection_id) && c.board_id === board.id && done.has(String(c.task_id)) && !same(c, running),
  );
  if (gone.length === 0) return Promise.resolve(false);
  return saveQueue((current) => without(current, ...gone));
}

// ---- whole columns -----------------------------------------------------------------------------

function columnTasks(board: Board, columnId: string, tasks: readonly Task[]): Task[] {
  const sort = ui().boardSort[`${board.connection_id}:${board.id}`] ?? null;
  return sortTasks(
    tasks.filter((t) => t.column_id === columnId && !isTempTask(t) && !isHeadingParent(board, t, tasks)),
    sort,
  );
}

const listOf = (board: Board) => queueDeps().qc.getQueryData<Task[]>(queryKeys.tasks(board.connection_id, board.id)) ?? [];

export function queueColumn(board: Board, columnId: string): Promise<boolean> {
  return lineUp(board, columnTasks(board, columnId, listOf(board)), columnId);
}

export function queueWholeBoard(board: Board, tasks: readonly Task[]): Promise<boolean> {
  const open = board.columns.filter((c) => c.kind !== "done");
  const columns = board.creatable ? open : open.slice(0, 1);
  const picked = columns.flatMap((c) => columnTasks(board, c.id, tasks));
  return lineUp(board, picked, board.creatable ? "*open" : (columns[0]?.id ?? null));
}

export function queueFromTask(board: Board, task: Task): Promise<boolean> {
  const tasks = listOf(board);
  const inColumn = columnTasks(board, task.column_id, tasks);
  const from = inColumn.findIndex((t) => t.id === task.id || t.parent_id === task.id);
  return lineUp(board, from < 0 ? [task] : inColumn.slice(from), null);
}

/** Follows the column a queueing named, if any (a failing follow leaves the queueing done). */
function followNamed(board: Board, column: string | null, firstTaskId: string | null): void {
  if (!column) return;
  try {
    queueLinks().followAfterQueueing(board, column, firstTaskId);
  } catch (error) {
    console.error(error);
  }
}

/**
 * The start path: the first card starts and the rest become the queue. With `keepQueued` the cards
 * queued before stay, after the rest, rather than being replaced (nobody was asked about them).
 */
async function startLinedUp(cards: QueueItem[], board: Board, column: string | null, keepQueued = false): Promise<boolean> {
  const [first, ...rest] = cards;
  const saved = keepQueued ? await saveQueue((current) => [...rest, ...without(current, ...cards)]) : await saveQueue(rest);
  if (!saved) return false;
  followNamed(board, column, first.task_id);
  const running = cardOfSession(queueDeps().running());
  if (!same(running, first)) {
    queueMemory.starting = true;
    let started: boolean;
    try {
      started = await startCardOf(first);
    } catch {
      started = false;
    } finally {
      queueMemory.starting = false;
    }
    if (!started) {
      // The card that did not start waits first in the queue rather than being lost.
      await saveQueue((current) => [first, ...without(current, first)]);
      return false;
    }
  }
  ui().setQueueTask({ connection_id: first.connection_id, board_id: first.board_id, task_id: first.task_id });
  const after = cachedMyQueue().length;
  showToast("success", after === 0 ? queueTexts.startedAlone : queueTexts.queueStarted(after));
  return true;
}

/** An inbox column's conversations: oldest update first when so chosen, then unread or stale before the rest (stable). */
function inboxOrder(tasks: readonly Task[]): Task[] {
  const now = queueDeps().now();
  const byTime = ui().inboxOldestFirst ? [...tasks].sort((a, b) => compareTimes(a.updated_at, b.updated_at) ?? 0) : [...tasks];
  return [...byTime.filter((t) => comesFirst(t, now)), ...byTime.filter((t) => !comesFirst(t, now))];
}

async function lineUp(board: Board, given: readonly Task[], column: string | null): Promise<boolean> {
  if (given.length === 0) {
    showToast("info", queueTexts.nothingInColumn);
    return false;
  }
  let tasks = given;
  let startWhenReady = false;
  const check = queueLinks().checkReplies;
  if (column && board.creatable === false && check) {
    const linedUp = await check(board, given);
    if (linedUp === null) return false;
    if (linedUp.waiting.length === 0) {
      showToast("info", queueTexts.nothingWaiting);
      return false;
    }
    tasks = inboxOrder(linedUp.waiting);
    startWhenReady = linedUp.startWhenReady;
  }
  const cards = tasks.map((t) => itemOfTask(board, t));
  // "Start when ready" was the answer already: the first one starts, nothing more is asked.
  if (startWhenReady) return startLinedUp(cards, board, column, true);
  const queue = cachedMyQueue();
  return new Promise((resolve) => {
    const settle = (run: () => Promise<boolean>) => () => void run().then(resolve, () => resolve(false));
    if (queue.length === 0) {
      ask({
        title: queueTexts.queueThisTitle(cards.length),
        body: queueTexts.queueThisBody(cards.length),
        confirmLabel: queueTexts.lineUp,
        onConfirm: settle(async () => {
          if (!(await saveQueue(cards))) return false;
          followNamed(board, column, null);
          showToast("success", queueTexts.added(cachedMyQueue().length));
          return true;
        }),
        onCancel: () => resolve(false),
        other: { label: queueTexts.lineUpAndStart, onPick: settle(() => startLinedUp(cards, board, column)) },
      });
      return;
    }
    ask({
      title: queueTexts.addTitle,
      body: queueTexts.addBody(queue.length, cards.length),
      confirmLabel: queueTexts.addToEnd,
      onConfirm: settle(async () => {
        const running = cardOfSession(queueDeps().running());
        const fresh = cards.filter((c) => !cachedMyQueue().some((q) => same(q, c)) && !same(c, running));
        if (fresh.length === 0) {
          showToast("info", queueTexts.alreadyAllQueued);
          return false;
        }
        if (!(await saveQueue((current) => [...current, ...fresh]))) return false;
        followNamed(board, column, null);
        showToast("success", queueTexts.addedMore(fresh.length, cachedMyQueue().length));
        return true;
      }),
      onCancel: () => resolve(false),
      other: { label: queueTexts.replaceAndStart, onPick: settle(() => startLinedUp(cards, board, column)) },
    });
  });
}

// ---- quick box ---------------------------------------------------------------------------------

export async function runQueueCommand(id: QueueCommandId): Promise<void> {
  if (id === "queue-open") {
    ui().setQueueWindow("mine");
    return;
  }
  if (id === "queue-next") {
    if (queueLinks().takeSharedNext()) return;
    await moveOnInQueue();
    return;
  }
  if (id === "queue-clear") {
    const before = cachedMyQueue();
    if (!(await clearQueue())) return;
    const following = queueLinks().following();
    showToast("info", following ? queueTexts.clearedFollowing : queueTexts.cleared, {
      label: queueTexts.undo,
      run: () => {
        before.forEach((c) => queueLinks().unmarkOut(c));
        void saveQueue(before);
      },
    });
  }
}

/** Works the queue inside one block of `minutes`, asking first while a session runs. */
export function workQueueFor(minutes: number, input: (card: QueueItem) => StartInput): Promise<boolean> {
  const running = queueDeps().running();
  const first = cachedMyQueue()[0];
  if (!running || !first) return startQueueHead({ input });
  return new Promise((resolve) => {
    ask({
      title: queueTexts.stretchTitle(minutes),
      body: queueTexts.stretchBody(running.task_title ?? "", minutes, first.task_title),
      confirmLabel: queueTexts.stopAndStart,
      onConfirm: () => void startQueueHead({ input }).then(resolve, () => resolve(false)),
      onCancel: () => resolve(false),
    });
  });
}
