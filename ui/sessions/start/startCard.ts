// Starting a card with the start options: into the running run when it can switch, else stopping
// what runs; and travel to a board's next task.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import { errorText } from "../../core/hub/errorText.ts";
import { getHub } from "../../core/hub/index.ts";
import type { Board, Session, Task } from "../../core/hub/records.ts";
import { showToast } from "../../core/toast/store.ts";
import { isDoneColumn, jobStepAfter } from "../../core/model/boards/index.ts";
import { timerDeps } from "../links.ts";
import { carryAllotment, startTimer, stopAndStart, switchSessionTask } from "../start.ts";
import type { CardTimer, TaskRef } from "./model/choice.ts";
import { startCardPlan } from "./model/choice.ts";
import { currentStartOptions, hasStartMode } from "./options.ts";
import { startTexts as T } from "./texts.ts";

const boardsCached = () => timerDeps().qc.getQueryData<Board[]>(queryKeys.boards) ?? [];
const tasksCached = (ref: Pick<TaskRef, "connection_id" | "board_id">) =>
  timerDeps().qc.getQueryData<Task[]>(queryKeys.tasks(String(ref.connection_id), ref.board_id));

/** The task's own allotment and mode from its cached board list (null each when unknown). */
export function taskTimerPrefs(ref: TaskRef): { allotted_minutes: number | null; mode: Task["mode"] | null } {
  const found = tasksCached(ref)?.find((t) => String(t.id) === String(ref.task_id));
  return { allotted_minutes: found?.allotted_minutes ?? null, mode: found?.mode ?? null };
}

const timerOf = (task: Pick<Task, "mode" | "allotted_minutes">): CardTimer => ({ mode: task.mode ?? null, allotted_minutes: task.allotted_minutes ?? null });

/**
 * The card's own timer: from its board's cached list, its own cached entry or the doing list, else
 * as the hub has the task; null when it cannot be told (the start then takes the start options).
 */
export async function cardTimerOf(ref: TaskRef): Promise<CardTimer | null> {
  const { qc, hub } = timerDeps();
  const key = queryKeys.task(String(ref.connection_id), ref.board_id, ref.task_id);
  const same = (t: Task) => String(t.id) === String(ref.task_id) && String(t.board_id) === String(ref.board_id);
  const known =
    tasksCached(ref)?.find((t) => String(t.id) === String(ref.task_id)) ?? qc.getQueryData<Task>(key) ?? qc.getQueryData<Task[]>(queryKeys.doing)?.find(same);
  if (known) return timerOf(known);
  try {
    return timerOf(await qc.fetchQuery({ queryKey: key, queryFn: () => hub().task(String(ref.connection_id), ref.board_id, ref.task_id), staleTime: 10_000 }));
  } catch {
    return null;
  }
}

/** The task sits in a done column of its cached board. */
export function isDoneOnBoard(ref: TaskRef): boolean {
  const board = boardsCached().find((b) => String(b.connection_id) === String(ref.connection_id) && b.id === ref.board_id);
  const task = tasksCached(ref)?.find((t) => String(t.id) === String(ref.task_id));
  return !!board && !!task && isDoneColumn(board, task.column_id);
}

/**
 * Starts a card with the start options, into the running run when it can switch, else stopping what
 * runs; true when it started. The card's own timer applies unless the user picked a mode: `prefs`
 * gives it, and when null it is looked up.
 */
export async function startCard(ref: TaskRef, prefs: CardTimer | null, running: Session | null): Promise<boolean> {
  const choice = currentStartOptions();
  const picked = hasStartMode();
  const card = prefs ?? (picked || choice.kind === "travel" ? null : await cardTimerOf(ref));
  const plan = startCardPlan(ref, card, running, choice, picked);
  if (plan.action === "switch") return switchSessionTask(plan.input);
  const input = plan.carry ? carryAllotment(plan.input, running) : plan.input;
  return running ? stopAndStart(input, running) : startTimer(input);
}

/** Stops what runs (telling where it went) or starts: the way the quick box and prompts start. */
export async function stopOrStart(input: Parameters<typeof startTimer>[0], running: Session | null, tellFiled: boolean): Promise<boolean> {
  if (!running) return startTimer(input);
  const ok = await stopAndStart(input, running);
  if (ok && tellFiled) showToast("info", T.filed(running.task_title ?? ""));
  return ok;
}

/** Travel to a board: an open timer of kind travel on its job's next step, else its first task outside done columns. */
export async function startTravelTo(board: Board, running: Session | null, tellFiled: boolean): Promise<string | null> {
  let target: Task | null;
  try {
    const tasks =
      tasksCached({ connection_id: board.connection_id, board_id: board.id }) ?? (await getHub().tasks(String(board.connection_id), board.id)) ?? [];
    let nextId: string | null = null;
    if (board.job) {
      const job = await getHub()
        .job(String(board.connection_id), board.id)
        .catch(() => null);
      nextId = job ? (jobStepAfter(job, null).next?.task_id ?? null) : null;
    }
    target =
      (nextId ? tasks.find((t) => String(t.id) === String(nextId)) : null) ??
      tasks.find((t) => !isDoneColumn(board, t.column_id) && !t.id.startsWith("tmp-")) ??
      null;
  } catch (error) {
    return errorText(error);
  }
  if (!target) return T.nothingToTravelTo;
  const input = {
    connection_id: board.connection_id,
    board_id: board.id,
    board_name: board.name,
    task_id: target.id,
    task_title: target.title,
    mode: "open" as const,
    kind: "travel" as const,
    ...(currentStartOptions().private ? { private: true } : {}),
  };
  const ok = await stopOrStart(input, running, tellFiled);
  return ok ? null : "";
}
