// What shared queues plug into in the main page: the Team screen's section, the sidebar panel and
// header badge, the window and the sharing dialog, the start view's picks, the board's column and list
// buttons, the receipt's task completion, the finished-task chooser and the "new in" note. The quick
// box's rows, the board's completion and the next-in-queue key: ./timerWindows.ts.
import { registerAppMount } from "../../core/app/screens.tsx";
import { currentSpace } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { boardSlots } from "../../boards/index.ts";
import { ledgerDeps } from "../../ledger/index.ts";
import { focusLinks, type StartPick } from "../../sessions/focus/index.ts";
import { queueLinks } from "../queue/index.ts";
import { chooserLinks } from "../upnext/FinishedDialog.tsx";
import { teamSlots } from "../team/slots.ts";
import { useSharedQueues, useSharedWorkDefault, useSharedWorkReceipt, useUserId } from "./hooks.ts";
import { putBackOf, sharedDeps } from "./links.ts";
import { allCachedSharedQueues, cachedSharedQueues, dropFromSharedQueues, findCachedQueue, setSharedWorkQueue, takeSharedItem } from "./operations.ts";
import "./timerWindows.ts";
import { waitingInUserOrder } from "./rules.ts";
import { ColumnShareButton, ListShareButton, ShareToQueueDialog } from "./ShareToQueueDialog.tsx";
import { SharedQueuesSection } from "./SharedQueuesSection.tsx";
import { SharedQueueWindowHost, SharedWorkBadge, SharedWorkPanel } from "./SharedWork.tsx";
import { sharedTexts as t } from "./texts.ts";

const ui = () => useUiStore.getState();
const now = () => sharedDeps().now();
const userId = () => sharedDeps().userId();

teamSlots.fill("sharedQueues", SharedQueuesSection);
registerAppMount("sidebar", SharedWorkPanel);
registerAppMount("header", SharedWorkBadge);
boardSlots.fill("columnHeader", ColumnShareButton);
boardSlots.fill("listHeader", ListShareButton);

/** Main window, signed in: the default work queue, the watch on it, the window and the dialog. */
function SharedMounts() {
  useSharedWorkDefault();
  useSharedWorkReceipt();
  return (
    <>
      <SharedQueueWindowHost />
      <ShareToQueueDialog />
    </>
  );
}
registerAppMount("signedIn", SharedMounts);

// ---- the start view's picks ---------------------------------------------------------------------

function useSharedPicks(): StartPick[] {
  const work = useUiStore((s) => s.sharedWork);
  const space = currentSpace();
  const workspaceId = space.kind === "team" ? space.workspace.id : null;
  const queues = useSharedQueues(workspaceId).data ?? [];
  const me = useUserId();
  const queue = queues.find((q) => q.id === work?.queue_id) ?? null;
  if (!queue || !queue.can_take) return [];
  return waitingInUserOrder(queue, putBackOf(queue.id), me, now())
    .slice(0, 6)
    .map((item) => ({
      key: `shared:${queue.id}:${item.id}`,
      title: item.task_title,
      hint: `${queue.name} · waiting`,
      section: t.nextIn(queue.name),
      start: () => takeSharedItem(queue, { itemId: item.id }),
      open:
        item.connection_id === null
          ? undefined
          : () => ui().showTask({ connection_id: item.connection_id!, board_id: item.board_id, task_id: item.task_id, title: item.task_title }),
    }));
}
focusLinks.set({ useSharedPicks });

// ---- the receipt's completion, the chooser and the note ------------------------------------------

ledgerDeps.set({ taskClosed: (task) => dropFromSharedQueues(task, task.provider) });

chooserLinks.set({
  shared: (finished, mineHasOthers) => {
    const work = ui().sharedWork;
    const space = currentSpace();
    const me = userId();
    const waitingIn = (q: ReturnType<typeof findCachedQueue>) => (q && q.can_take ? waitingInUserOrder(q, putBackOf(q.id), me, now()) : []);
    const workQueue = work ? findCachedQueue(work.queue_id) : null;
    let queue = null as ReturnType<typeof findCachedQueue>;
    if (finished.from_shared && workQueue) queue = workQueue;
    else if (workQueue && space.kind === "team" && workQueue.workspace_id === space.workspace.id && waitingIn(workQueue).length > 0) queue = workQueue;
    else if (!mineHasOthers && space.kind === "team") queue = cachedSharedQueues(space.workspace.id).find((q) => waitingIn(q).length > 0) ?? null;
    const waiting = waitingIn(queue);
    if (!queue || waiting.length === 0) return null;
    const target = queue;
    return {
      queue: target.name,
      waiting: waiting.length,
      title: waiting[0]!.task_title,
      leads: finished.from_shared || !mineHasOthers,
      take: () => takeSharedItem(target),
    };
  },
});

// New items per queue since the user last looked, for the header's note.
queueLinks.set({
  sharedNew: () =>
    allCachedSharedQueues()
      .filter((q) => q.can_take)
      .map((q) => {
        const seen = ui().sharedQueueSeen[String(q.id)];
        const count = seen === undefined ? 0 : q.items.filter((i) => !i.taken_by && Date.parse(i.added_at) > seen).length;
        return {
          name: q.name,
          count,
          open: () => {
            if (!ui().sharedWork?.item) setSharedWorkQueue(q);
            ui().setQueueWindow("shared");
          },
        };
      }),
});
