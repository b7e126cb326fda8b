// Running a sprint: starting it (borrowing queue cards and shared items), moving on, going to a card,
// marking cards done, ending it with its receipt, and the watcher of done columns.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import type { Board, Session, SharedQueue, Task } from "../../core/hub/records.ts";
import { workedMs } from "../../core/model/worked.ts";
import { startsPrivate } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { ask, showToast } from "../../core/toast/store.ts";
import { applyParentHeadings, isDoneColumn, isTempTask } from "../../boards/model/index.ts";
import type { StartInput } from "../../sessions/index.ts";
import { sessionStateAt } from "../../sessions/model/index.ts";
import { sprintDeps } from "./links.ts";
import {
  cardKey,
  cardOn,
  freshSprintCards,
  holdCards,
  markCardDone,
  nextSprintCards,
  receiptCards,
  restoreHeldCards,
  sameCard,
  sendCardBack,
  sharedToGiveBack,
  sprintFinished,
  sprintSessionWindow,
  sprintSpent,
  turnCardOn,
  type HeldSharedItem,
  type SprintCard,
  type SprintHeld,
} from "./rules.ts";
import { emptySprint, useSprintStore } from "./store.ts";
import { sprintTexts as t } from "./texts.ts";

type CardIds = { connection_id: string | number; board_id: string; task_id: string };
export type NewSprintCard = Omit<SprintCard, "state">;

const store = () => useSprintStore.getState();

/** The running session's card, or null. */
function runningCard(session: Session | null): CardIds | null {
  if (!session || session.task_id == null || session.board_id == null || session.connection_id == null) return null;
  return { connection_id: session.connection_id, board_id: session.board_id, task_id: session.task_id };
}

export const sprintRunning = (): boolean => store().cards.length > 0;
export const currentSprintCard = (): SprintCard | null => cardOn(store().cards);

/**
 * Starts a sprint card: nothing when its session already runs; with a start mode picked, that mode
 * (the task's allotment left aside); into a running rhythm's block; else stopping what runs, an
 * allotment starting an allotted timer. Any failure answers false.
 */
export async function startSprintCardTimer(card: SprintCard): Promise<boolean> {
  const d = sprintDeps();
  const running = d.running();
  if (sameCard(runningCard(running), card)) return true;
  try {
    if (d.hasStartMode()) return (await d.startWithPickedMode(card)) === true;
    const input: StartInput = {
      connection_id: card.connection_id,
      board_id: card.board_id,
      board_name: card.board_name,
      task_id: card.task_id,
      task_title: card.task_title,
      ...(startsPrivate() ? { private: true } : {}),
    };
    if (running && running.mode === "pomodoro" && running.rhythm) return (await d.switchTask(input)) === true;
    if (card.allotted_minutes !== null && card.allotted_minutes > 0) {
      input.mode = "allotted";
      input.work_minutes = card.allotted_minutes;
    }
    return (running ? await d.stopAndStart(input) : await d.startTimer(input)) === true;
  } catch {
    return false;
  }
}

// ---- starting ----------------------------------------------------------------------------------

type SharedPick = { queue: SharedQueue; item_id: number; board_id: string; task_id: string };

/** Untaken items of cached shared queues the user can take from that match a card. */
function sharedPicks(cards: readonly CardIds[]): SharedPick[] {
  const out: SharedPick[] = [];
  for (const [, queues] of sprintDeps().qc.getQueriesData<SharedQueue[]>({ queryKey: ["sharedQueues"] })) {
    for (const queue of Array.isArray(queues) ? queues : []) {
      if (!queue?.can_take || !Array.isArray(queue.items)) continue;
      for (const item of queue.items) {
        if (item.taken_by) continue;
        if (!cards.some((c) => c.board_id === item.board_id && c.task_id === item.task_id)) continue;
        if (out.some((p) => p.queue.id === queue.id && p.item_id === item.id)) continue;
        out.push({ queue, item_id: item.id, board_id: item.board_id, task_id: item.task_id });
      }
    }
  }
  return out;
}

function askToTake(picks: SharedPick[]): Promise<boolean> {
  const names = [...new Set(picks.map((p) => p.queue.name))].join(" and ");
  return new Promise((resolve) =>
    ask({
      title: t.takeTitle,
      body: picks.length === 1 ? t.takeBodyOne(names) : t.takeBodyMany(picks.length, names),
      confirmLabel: t.takeConfirm,
      onConfirm: () => resolve(true),
      onCancel: () => resolve(false),
    }),
  );
}

const invalidateShared = (workspaceId: number) => void sprintDeps().qc.invalidateQueries({ queryKey: queryKeys.sharedQueues(workspaceId) });

/** Starts a sprint through the cards in the order given, with an optional budget in minutes. */
export async function startSprint(cards: readonly NewSprintCard[], budgetMinutes: number | null): Promise<boolean> {
  const d = sprintDeps();
  if (cards.length === 0) return false;
  if (sprintFinished(store().cards)) await endSprint(false);
  if (store().cards.length > 0) {
    showToast("info", t.alreadyRunning);
    return false;
  }
  const picks = sharedPicks(cards);
  if (picks.length > 0 && !(await askToTake(picks))) return false;

  const fresh = freshSprintCards(cards);
  const { held: heldQueue } = holdCards(d.cachedQueue(), fresh);
  if (heldQueue.length > 0) await d.saveQueue((current) => holdCards(current, fresh).queue);
  const heldShared: HeldSharedItem[] = [];
  for (const pick of picks) {
    try {
      await d.hub().takeFromSharedQueue(pick.queue.id, pick.item_id, { sprint: true });
      heldShared.push({
        queue_id: pick.queue.id,
        workspace_id: pick.queue.workspace_id,
        item_id: pick.item_id,
        board_id: pick.board_id,
        task_id: pick.task_id,
      });
    } catch {
      // Taken by someone else meanwhile, or refused: that item is simply not held.
    }
    invalidateShared(pick.queue.workspace_id);
  }
  const held: SprintHeld = { queue: heldQueue, shared: heldShared };
  store().set({ cards: fresh, startedAt: d.now(), budgetMinutes, receipt: null, held });

  if (await startSprintCardTimer(fresh[0])) {
    showToast("success", t.started(fresh.length, budgetMinutes, fresh[0].task_title));
    return true;
  }
  // The first card did not start: everything borrowed goes back and there is no sprint.
  await giveBack(
    fresh.map((c) => ({ ...c, state: "waiting" as const })),
    held,
  );
  store().set({ ...emptySprint() });
  return false;
}

/** Starts a sprint from a board's picked tasks, in the order picked; a heading gives its open subtasks. */
export function startSprintFromBoard(
  board: Pick<Board, "connection_id" | "id" | "name" | "parents_as_headings" | "columns">,
  picked: readonly (Pick<Task, "id"> | string)[],
  budgetMinutes: number | null = null,
): Promise<boolean> {
  const list = sprintDeps().qc.getQueryData<Task[]>(queryKeys.tasks(board.connection_id, board.id)) ?? [];
  const known = picked.flatMap((p) => {
    const id = typeof p === "string" ? p : p.id;
    return list.filter((x) => String(x.id) === String(id));
  });
  const cards: NewSprintCard[] = [];
  for (const task of applyParentHeadings(board, known, list)) {
    if (isTempTask(task)) continue;
    cards.push({
      connection_id: String(board.connection_id),
      board_id: board.id,
      board_name: board.name,
      task_id: String(task.id),
      task_title: task.title,
      allotted_minutes: typeof task.allotted_minutes === "number" && task.allotted_minutes > 0 ? task.allotted_minutes : null,
    });
  }
  return startSprint(cards, budgetMinutes);
}

// ---- moving through it -------------------------------------------------------------------------

/** Finishes (or skips) the card on and goes on; while the sprint waits, only goes back to it. */
export async function advanceSprint(skip: boolean): Promise<boolean> {
  const d = sprintDeps();
  const before = store().cards;
  if (before.length === 0) return false;
  const on = cardOn(before);
  const onRuns = !!on && sameCard(runningCard(d.running()), on);
  if (on && !onRuns && !skip) return startSprintCardTimer(on);
  const { cards, next } = nextSprintCards(before, skip, (c) => d.isDoneOnBoard(c));
  store().set({ cards });
  if (!next) {
    await endSprint(false);
    return true;
  }
  if (!onRuns) return true;
  if (await startSprintCardTimer(next)) return true;
  store().set({ cards: before });
  return false;
}

/** Goes to a waiting or skipped card now; the card that was on waits where it is. */
export async function startSprintCard(card: CardIds): Promise<boolean> {
  const before = store().cards;
  const turned = turnCardOn(before, card);
  if (!turned) return false;
  store().set({ cards: turned.cards });
  if (await startSprintCardTimer(turned.target)) return true;
  store().set({ cards: before });
  return false;
}

/** Moves a waiting or skipped card to straight after the card on; the timer is left alone. */
export function sendSprintCardBack(card: CardIds): void {
  const before = store().cards;
  const after = sendCardBack(before, card);
  if (after.some((c, i) => c !== before[i])) store().set({ cards: after });
}

/** "Back to it": starts the card on; false when no card is on. */
export function startCurrentSprintCard(): Promise<boolean> {
  const on = currentSprintCard();
  return on ? startSprintCardTimer(on) : Promise.resolve(false);
}

/**
 * Marks a completed task's card done. When that leaves no card on (the card on was finished and
 * nothing waits), the sprint ends as moving on would end it.
 */
export async function markSprintCardDone(task: { connection_id?: string | number | null; board_id: string; task_id: string }): Promise<void> {
  const before = store().cards;
  // A completion that names no connection matches the card by board and task.
  const card = before.find(
    (c) =>
      c.board_id === task.board_id &&
      c.task_id === String(task.task_id) &&
      (task.connection_id == null || String(c.connection_id) === String(task.connection_id)),
  );
  if (!card) return;
  const after = markCardDone(before, card);
  if (after.every((c, i) => c === before[i])) return;
  store().set({ cards: after });
  if (sprintFinished(after) || (cardOn(before) && !cardOn(after))) await endSprint(false);
}

// ---- ending ------------------------------------------------------------------------------------

type EndChoice = "stop" | "keep" | "cancel";

function askHowToEnd(title: string): Promise<EndChoice> {
  return new Promise((resolve) =>
    ask({
      title: t.endTitle,
      body: t.endBody(title),
      confirmLabel: t.endAndStop,
      onConfirm: () => resolve("stop"),
      onCancel: () => resolve("cancel"),
      other: { label: t.endKeepTiming, onPick: () => resolve("keep") },
    }),
  );
}

/** Gives back what the sprint borrowed and its cards did not finish; failures are told, not thrown. */
async function giveBack(cards: readonly SprintCard[], held: SprintHeld): Promise<void> {
  const d = sprintDeps();
  if (held.queue.length > 0) {
    const restored = restoreHeldCards(d.cachedQueue(), cards, held.queue);
    if (restored.length !== d.cachedQueue().length) await d.saveQueue((current) => restoreHeldCards(current, cards, held.queue));
  }
  for (const item of sharedToGiveBack(cards, held.shared)) {
    try {
      await d.hub().putBackSharedItem(item.queue_id, item.item_id);
    } catch (error) {
      showToast("error", errorText(error));
    }
    invalidateShared(item.workspace_id);
  }
}

/** Seconds per card from the sessions of the sprint's days; a failed read counts as none. */
async function receiptSpent(cards: readonly SprintCard[], startedAt: number): Promise<Map<string, number>> {
  const d = sprintDeps();
  try {
    const window = sprintSessionWindow(startedAt, d.now());
    const sessions = await d.hub().sessions(window);
    return sprintSpent(cards, Array.isArray(sessions) ? sessions : [], startedAt);
  } catch {
    return new Map();
  }
}

let ending = false;

/** Ends the sprint and files its receipt; cut short, it asks first while the timer is on a card. */
export async function endSprint(cutShort: boolean): Promise<void> {
  const d = sprintDeps();
  if (store().cards.length === 0 || ending) return;
  ending = true;
  try {
    const running = d.running();
    const onCard = running && store().cards.some((c) => sameCard(c, runningCard(running)));
    if (running && onCard) {
      const choice = cutShort ? await askHowToEnd(running.task_title ?? "") : "stop";
      if (choice === "cancel") return;
      if (choice === "stop") await d.stopTimer({ stay: true, quiet: true });
      else {
        const queueTask = useUiStore.getState().queueTask;
        if (sameCard(queueTask, runningCard(running))) useUiStore.getState().setQueueTask(null);
      }
    }
    const { cards, held, startedAt, budgetMinutes } = store();
    await giveBack(cards, held);
    const spent = await receiptSpent(cards, startedAt);
    store().set({
      ...emptySprint(),
      receipt: { startedAt, endedAt: d.now(), budgetMinutes, cutShort, cards: receiptCards(cards, spent, cutShort) },
    });
  } finally {
    ending = false;
  }
}

// ---- done columns ------------------------------------------------------------------------------

/**
 * Whenever a board's task list arrives in the cache, the sprint's cards of that board now in a done
 * column are marked done (not the card on while its timer runs). Answers the stopper.
 */
export function watchDoneCards(): () => void {
  const d = sprintDeps();
  return d.qc.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.action.type !== "success") return;
    const key = event.query.queryKey;
    if (key[0] !== "tasks" || key.length !== 3 || key[1] === "doing") return;
    const cards = store().cards;
    if (cards.length === 0) return;
    const tasks = event.query.state.data as Task[] | undefined;
    if (!Array.isArray(tasks)) return;
    const board = d.qc.getQueryData<Board[]>(queryKeys.boards)?.find((b) => String(b.connection_id) === String(key[1]) && b.id === key[2]);
    if (!board) return;
    const running = runningCard(d.running());
    const done = new Set(tasks.filter((x) => isDoneColumn(board, x.column_id)).map((x) => String(x.id)));
    const marks = cards.filter(
      (c) =>
        String(c.connection_id) === String(board.connection_id) &&
        c.board_id === board.id &&
        c.state !== "done" &&
        done.has(String(c.task_id)) &&
        !(c.state === "on" && sameCard(running, c)),
    );
    void (async () => {
      for (const c of marks) await markSprintCardDone(c);
    })();
  });
}

// ---- time spent now ----------------------------------------------------------------------------

/** The running session's focus plus overtime now, in seconds. */
export function runningSeconds(session: Session, now: number): number {
  return workedMs(sessionStateAt(session, now)) / 1000;
}

export { cardKey };
