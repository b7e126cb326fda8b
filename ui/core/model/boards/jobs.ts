// Which step of a job comes next: extra work nobody needs is passed over, and the running step
// counts as done when the step after it is asked for; and whether a session chains on to it. Pure;
// the timer, the boards and the quick box read it.
import type { Board, Job, JobStep, Session } from "../../hub/records.ts";

/** A session on a chained job moves on to the job's next step when it ends; travel never does. */
export function chainsNext(board: Pick<Board, "job"> | null | undefined, session: Pick<Session, "kind"> | null | undefined): boolean {
  return !!board?.job?.chained && session?.kind !== "travel";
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
