// Job steps: whether a session chains on to the next step, and the question that ends a step.
import { queryKeys } from "../frame/cache/queryKeys.ts";
import type { Board, Job, JobStep, Session } from "../frame/hub/records.ts";
import { askYesNo } from "../frame/toast/store.ts";
import { goToNextStep } from "../sessions/index.ts";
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
  const nextId = job?.next_task_id ?? null;
  const last = nextId === null;
  const next = last ? null : job?.steps.find((s) => s.task_id === nextId)?.title ?? null;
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
