// Where jobs show: the strip over a job board, card badges, billing and the customer's answer in
// the task tray, "Make this a job" from the board menu, and the summary dialog mounted once. (The
// jobs read again after every stop: ../timerWindows.ts, in every window that runs the timer.) The
// summary's module loads when a job is first shown.
import { lazy } from "react";
import { create } from "zustand";
import { registerAppMount } from "../../core/app/screens.tsx";
import { useBoards, useJob, useTask } from "../../core/cache/hooks.ts";
import type { Board, Session, Task } from "../../core/hub/records.ts";
import { focusLinks, focusSlots } from "../../sessions/focus/index.ts";
import { extraState } from "../model/billing.ts";
import { boardSlots, boardPageLinks } from "../../boards/index.ts";
import { CardBillingControl, CardQuoteMark, ExtraAnswer } from "./CardBilling.tsx";
import { JobHeader, MakeJobDialog } from "./JobHeader.tsx";
import { useUiStore } from "../../core/stores/uiStore.ts";

const JobSummaryDialog = lazy(() => import("./JobSummaryDialog.tsx").then((m) => ({ default: m.JobSummaryDialog })));

const useMakeJob = create<{ board: Board | null }>(() => ({ board: null }));

/** The job summary, while a job is asked for (the app's mounts wait for its module). */
function JobSummaryMount() {
  const held = useUiStore((s) => s.job);
  return held ? <JobSummaryDialog /> : null;
}

function JobDialogs() {
  const board = useMakeJob((s) => s.board);
  return board ? <MakeJobDialog board={board} close={() => useMakeJob.setState({ board: null })} /> : null;
}

function TrayBilling({ board, task }: { board: Board; task: Task }) {
  if (!board.job) return null;
  return (
    <div className="space-y-1.5">
      <CardBillingControl board={board} task={task} />
      <ExtraAnswer board={board} task={task} />
    </div>
  );
}

/** The running task's board, task and job step, for the Focus screen's extra warning and answer. */
function useSessionStep(session: Session) {
  const board = useBoards().data?.find((b) => String(b.connection_id) === String(session.connection_id) && b.id === session.board_id) ?? null;
  const ref = session.task_id && board ? { connection_id: board.connection_id, board_id: board.id, task_id: session.task_id } : null;
  const task = useTask(ref).data ?? null;
  const job = useJob(board?.job ? board : null).data ?? null;
  const step = job?.steps.find((s) => s.task_id === session.task_id) ?? null;
  return { board, task, job, step };
}

function useUnagreedExtra(session: Session): boolean {
  const { job, step } = useSessionStep(session);
  if (!job || !step?.extra || !step.billing) return false;
  return extraState(step.billing, { finished: job.completed_at !== null, jobAsks: job.extras_need_ok }) === "not_agreed";
}

function FocusExtraAnswer({ session }: { session: Session }) {
  const { board, task } = useSessionStep(session);
  return board && task ? <ExtraAnswer board={board} task={task} /> : null;
}

function FocusBillingMark({ session }: { session: Session }) {
  const { board, task } = useSessionStep(session);
  return board && task ? <CardQuoteMark board={board} task={task} /> : null;
}

focusSlots.fill("extraAnswer", FocusExtraAnswer);
focusSlots.fill("billingMark", FocusBillingMark);
focusLinks.set({ useUnagreedExtra });
boardSlots.fill("boardHeader", JobHeader);
boardSlots.fill("cardChips", CardQuoteMark);
boardSlots.fill("trayFields", TrayBilling);
boardSlots.fill("pageDialogs", JobDialogs);
boardPageLinks.set({ makeJob: (board) => useMakeJob.setState({ board }) });
registerAppMount("signedIn", JobSummaryMount);
