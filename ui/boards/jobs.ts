// Job steps: the question that ends a step. Which step comes next and whether a session chains on to
// it are the board records' rules (ui/core/model/boards/jobs.ts).
export { chainsNext, isUnneededStep, jobStepAfter, nextJobStep } from "./model/index.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { Board, Job } from "../core/hub/records.ts";
import { askYesNo } from "../core/toast/store.ts";
import { cachedActiveSession, goToNextStep } from "../sessions/index.ts";
import { boardDeps } from "./links.ts";
import { jobStepAfter } from "./model/index.ts";
import { boardTexts } from "./texts.ts";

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
  const next = last ? null : (after.next?.title ?? null);
  const confirmed = await askYesNo({
    title: boardTexts.finishJobTitle(last),
    body: boardTexts.finishJobBody(last, next),
    confirmLabel: boardTexts.finishJob(last),
  });
  return confirmed ? goToNextStep() : false;
}
