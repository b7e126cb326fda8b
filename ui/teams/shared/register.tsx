// What shared queues plug into: the Team screen's section, the sidebar panel and header badge, the
// window and the sharing dialog, the start view's picks, the quick box's rows, the board's column and
// list buttons, task completion (board and receipt, marking the sprint card done first), the
// finished-task chooser, the "new in" note and the next-in-queue key.
import { queryKeys } from "../../frame/cache/queryKeys.ts";
import type { Board } from "../../frame/hub/records.ts";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { currentSpace, switchSpace } from "../../frame/spaces/hooks.ts";
import { useUiStore } from "../../frame/stores/uiStore.ts";
import { registerBoardSlot, setBoardLinks } from "../../boards/index.ts";
import { setLedgerDeps } from "../../ledger/deps.ts";
import { setFocusLinks, type StartPick } from "../../sessions/focus/links.ts";
import { registerQuickCommands } from "../../sessions/start/commands.ts";
import { cachedMyQueue, setQueueLinks, setSharedNewSource } from "../queue/index.ts";
import { setChooserLinks } from "../upnext/FinishedDialog.tsx";
import { registerTeamSharedQueues } from "../team/index.ts";
import { useSharedQueues, useSharedWorkDefault, useSharedWorkReceipt, useUserId } from "./hooks.ts";
import { markSprintCardDone } from "../sprint/index.ts";
import { putBackOf, setSharedDeps, sharedDeps } from "./links.ts";
import {
  activeSharedQueue, allCachedSharedQueues, cachedSharedQueues, dropFromSharedQueues, findCachedQueue, setSharedWorkQueue, takeNextShared,
  takeSharedItem, workSharedQueueFor,
} from "./operations.ts";
import { sharedQueueCommands, sharedStretchCommands, waitingInUserOrder } from "./rules.ts";
import { ColumnShareButton, ListShareButton, ShareToQueueDialog } from "./ShareToQueueDialog.tsx";
import { SharedQueuesSection } from "./SharedQueuesSection.tsx";
import { SharedQueueWindowHost, SharedWorkBadge, SharedWorkPanel } from "./SharedWork.tsx";
import { sharedTexts as t } from "./texts.ts";

const ui = () => useUiStore.getState();
const now = () => sharedDeps().now();
const userId = () => sharedDeps().userId();

registerTeamSharedQueues(SharedQueuesSection);
registerAppMount("sidebar", SharedWorkPanel);
registerAppMount("header", SharedWorkBadge);
registerBoardSlot("columnHeader", ColumnShareButton);
registerBoardSlot("listHeader", ListShareButton);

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
setFocusLinks({ useSharedPicks });

// ---- the quick box ------------------------------------------------------------------------------

function spaceQueues() {
  const space = currentSpace();
  return space.kind === "team" ? { workspaceId: space.workspace.id, queues: cachedSharedQueues(space.workspace.id) } : { workspaceId: null, queues: [] };
}

async function runSharedCommand(id: string): Promise<unknown> {
  if (id === "shared-open") return ui().setQueueWindow("shared");
  const [kind, arg] = id.split(":");
  if (kind === "shared-team") {
    switchSpace(Number(arg));
    return ui().go("team");
  }
  const queue = findCachedQueue(Number(arg));
  if (kind === "shared-take" && queue) return takeNextShared(queue);
  return undefined;
}

registerQuickCommands("sharedQueue", ({ text }) => {
  const { workspaceId, queues } = spaceQueues();
  return sharedQueueCommands({
    text,
    queues,
    workQueueId: ui().sharedWork?.queue_id ?? null,
    ownEmptyInTeamSpace: workspaceId !== null && cachedMyQueue().length === 0,
    workspaceId,
    userId: userId(),
    now: now(),
    putBack: putBackOf,
  }).map((c) => ({ id: c.id, label: c.label, run: () => runSharedCommand(c.id) }));
});

/** Minutes typed with the stretch words ("work support 45", "45 min work support"). */
function typedMinutes(text: string): { rest: string; minutes: number | null } {
  const match = /(^|\s)(\d{1,3})\s*(?:m|min|mins|minutes)?(?=\s|$)/i.exec(text);
  if (!match) return { rest: text, minutes: null };
  return { rest: (text.slice(0, match.index) + " " + text.slice(match.index + match[0].length)).trim(), minutes: Number(match[2]) };
}

registerQuickCommands("sharedStretch", ({ text }) => {
  const { rest, minutes } = typedMinutes(text);
  const { queues } = spaceQueues();
  return sharedStretchCommands({ text: rest, minutes, queues, userId: userId(), now: now(), putBack: putBackOf }).map((c) => ({
    id: c.id,
    label: c.label,
    run: () => {
      const queue = findCachedQueue(c.queueId);
      if (!queue) return false;
      return workSharedQueueFor(queue, c.minutes, (item) => ({
        connection_id: item.connection_id ?? "",
        board_id: item.board_id,
        board_name: item.board_name,
        task_id: item.task_id,
        task_title: item.task_title,
        mode: "pomodoro",
        work_minutes: c.minutes,
      }));
    },
  }));
});

// ---- completion, the chooser, the note, the key and the bar --------------------------------------

const providerOf = (ref: { connection_id: string | number; board_id: string }): string | null =>
  sharedDeps()
    .qc.getQueryData<Board[]>(queryKeys.boards)
    ?.find((b) => String(b.connection_id) === String(ref.connection_id) && b.id === ref.board_id)?.provider ?? null;

setSharedDeps({ markSprintCardDone: (task) => markSprintCardDone(task) });
setBoardLinks({ dropFromSharedQueues: (ref) => dropFromSharedQueues(ref, providerOf(ref)) });
setLedgerDeps({ taskClosed: (task) => dropFromSharedQueues(task, task.provider) });

setChooserLinks({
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
setSharedNewSource(() =>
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
);

setQueueLinks({
  takeSharedNext: () => {
    const active = activeSharedQueue();
    const queue = active ? findCachedQueue(active.id) : null;
    if (!queue) return false;
    void takeNextShared(queue);
    return true;
  },
});
