// Job steps: whether a session chains on to the next step, and the question that ends a step.
import { queryKeys } from "../frame/cache/queryKeys.ts";
import type { Board, Job, JobStep, Session } from "../frame/hub/records.ts";
import { askYesNo } from "../frame/toast/store.ts";
import { cachedActiveSession, goToNextStep } from "../sessions/index.ts";
import { boardDeps } from "./links.ts";
import { boardTexts } from "./texts.ts";

export function chainsNext(board: Pick<Board, "job"> | null | undefined, session: Pick<Session, "kind"> | null | undefined): boolean {
  return !!board?.job?.chained && session?.kind !== "travel";
}

async function readJob(board: Board): Promise<Job | null> {
  const { qc, hub } = boardDeps();
  try {
    return await qc.fetchQuery({
      queryKey: queryKeys.job(board.connection_id, board.id),
      queryFn: () => hub().job(String(board.connection_id), board.id),
      staleTime: 5_000,
    });
  } catch {
    return null;
  }
}

/** Asks to end this step (or the job) and, when confirmed, moves on. */
export async function finishJobStep(board: Board): Promise<boolean> {
  const job = await readJob(board);
  const running = cachedActiveSession()?.task_id ?? null;
  const after = job ? jobStepAfter(job, running) : { next: null, last: true };
  const last = after.last;
  const next = last ? null : after.next?.title ?? null;
  const confirmed = await askYesNo({
    title: boardTexts.finishJobTitle(last),
    body: boardTexts.finishJobBody(last, next),
    confirmLabel: boardTexts.finishJob(last),
  });
  return confirmed ? goToNextStep() : false;
}

/** Extra work nobody needs: turned down, or untouched and never approved. */
export function isUnneededStep(step: JobStep): boolean {
  if (!step.extra || step.done) return false;
  return !!step.billing?.declined_at || (step.actual_seconds === 0 && !step.billing?.approved_at);
}

export function nextJobStep(job: Pick<Job, "next_task_id" | "steps">): JobStep | null {
  return job.steps.find((s) => s.task_id === job.next_task_id) ?? job.steps.find((s) => !s.done && !isUnneededStep(s)) ?? null;
}

/**
 * Where a job goes once its running step is done: the step that starts then (null when none is
 * known) and whether the running step is the last. The hub may still name the running step itself
 * as the job's next: it counts as done here.
 */
export function jobStepAfter(job: Pick<Job, "next_task_id" | "steps">, runningTaskId: string | null | undefined): { next: JobStep | null; last: boolean } {
  if (job.next_task_id === null) return { next: null, last: true };
  const named = job.next_task_id === runningTaskId ? null : job.next_task_id;
  const steps = job.steps.map((s) => (s.task_id === runningTaskId ? { ...s, done: true } : s));
  const next = nextJobStep({ next_task_id: named, steps });
  return { next, last: named === null && next === null };
}
