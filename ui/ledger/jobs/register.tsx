// Where jobs show: the strip over a job board, card badges, billing and the customer's answer in
// the task tray, "Make this a job" from the board menu, and the summary dialog mounted once. Every
// stop refetches the jobs, whose figures move with the time.
import { create } from "zustand";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { refreshJobs } from "../../frame/cache/helpers.ts";
import type { Board, Task } from "../../frame/hub/records.ts";
import { registerBoardSlot, setBoardPageLinks } from "../../boards/index.ts";
import { onSessionStopped } from "../../sessions/index.ts";
import { CardBillingControl, CardQuoteMark, ExtraAnswer } from "./CardBilling.tsx";
import { JobHeader, MakeJobDialog } from "./JobHeader.tsx";
import { JobSummaryDialog } from "./JobSummaryDialog.tsx";

const useMakeJob = create<{ board: Board | null }>(() => ({ board: null }));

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

registerBoardSlot("boardHeader", JobHeader);
registerBoardSlot("cardChips", CardQuoteMark);
registerBoardSlot("trayFields", TrayBilling);
registerBoardSlot("pageDialogs", JobDialogs);
setBoardPageLinks({ makeJob: (board) => useMakeJob.setState({ board }) });
registerAppMount("signedIn", JobSummaryDialog);
onSessionStopped(() => void refreshJobs());
