// The queue being worked, where the user meets it: the sidebar panel, the header's compact badge,
// and the shared queue window with the queue's panel and its "Next up" card.
import { useEffect, useRef } from "react";
import { Button, Dialog } from "../../core/kit/index.ts";
import type { SharedQueue } from "../../core/hub/records.ts";
import { switchSpace, useCurrentSpace } from "../../core/spaces/hooks.ts";
import { useUiStore, type SharedWork } from "../../core/stores/uiStore.ts";
import { useSharedQueues, useUserId, useWorkedSharedQueue } from "./hooks.ts";
import { putBackOf, sharedDeps } from "./links.ts";
import { backToMine, dismissSharedQueue, setSharedWorkQueue, takeNextShared } from "./operations.ts";
import { stillMine, waitingInUserOrder } from "./rules.ts";
import { queueColour, usePanelContext } from "./SharedQueuesSection.tsx";
import { SharedQueuePanel, useMinuteNow } from "./SharedQueuePanel.tsx";
import { sharedTexts as t } from "./texts.ts";

type WorkView = {
  work: SharedWork;
  queue: SharedQueue | null;
  queues: SharedQueue[];
  waiting: number;
  line: string;
  mine: { title: string; item: SharedQueue["items"][number] | null } | null;
  next: string | null;
  running: boolean;
};

/** What the panel and badge show of the work queue; `worked` says it is the queue the running task is from. */
export function workView(work: SharedWork, queues: SharedQueue[], userId: number | null, now: number, worked: boolean, badge: boolean): WorkView {
  const queue = queues.find((q) => q.id === work.queue_id) ?? null;
  const waitingItems = queue ? waitingInUserOrder(queue, putBackOf(queue.id), userId, now) : [];
  const item = work.item;
  const still = queue ? stillMine(queue, userId, item?.id ?? null, null) : null;
  const mine = item
    ? { title: item.task_title ?? "", item: queue?.items.find((i) => i.id === item.id) ?? null }
    : still
      ? { title: still.task_title, item: still }
      : null;
  const next = waitingItems[0]?.task_title ?? null;
  const line = mine
    ? t.yoursTitle(mine.title)
    : next
      ? t.nextTitle(next)
      : queue && queue.items.length > 0
        ? t.nothingLeftLine(work.queue_name)
        : badge
          ? t.nothingWaiting
          : t.nothingWaitingYet;
  return {
    work,
    queue,
    queues,
    waiting: waitingItems.length,
    line,
    mine,
    next,
    running: worked,
  };
}

function useWorkView(badge: boolean): WorkView | null {
  const work = useUiStore((s) => s.sharedWork);
  const queues = useSharedQueues(work?.workspace_id ?? null).data ?? [];
  const userId = useUserId();
  const now = useMinuteNow();
  const worked = useWorkedSharedQueue();
  if (!work) return null;
  return workView(work, queues, userId, now, worked !== null && worked.id === work.queue_id, badge);
}

const openWindow = () => useUiStore.getState().setQueueWindow("shared");

export function SharedWorkPanel() {
  const view = useWorkView(false);
  if (!view) return null;
  const { work, queue } = view;
  const takeable = view.queues.filter((q) => q.can_take);
  const takeTip = view.next ? t.takeTheNextInTip(work.queue_name, view.next) : t.nothingWaitingIn(work.queue_name);
  return (
    <div
      className="mx-2 mb-2 flex flex-col gap-1 rounded-xl hairline border-line bg-surface p-2 text-[12px]"
      style={view.running ? { boxShadow: "0 0 0 1px var(--vt-focus), 0 0 12px color-mix(in srgb, var(--vt-focus) 40%, transparent)" } : undefined}
      title={view.running ? t.cameFrom(work.queue_name) : undefined}
      data-testid="shared-work-panel"
    >
      <button type="button" className="flex items-center gap-1 text-left font-medium text-fg-1" onClick={openWindow}>
        <span className="min-w-0 flex-1 truncate">{t.panelLine(work.queue_name, view.waiting)}</span>
        {view.running && <span className="rounded-full bg-focus px-1.5 text-[10px] text-white">●</span>}
      </button>
      <div className="truncate text-fg-2">{view.line}</div>
      {!work.item && takeable.length > 1 && (
        <select
          aria-label={t.sharedQueueMenu}
          className="rounded-md bg-raised px-1 py-0.5 text-[12px]"
          value={work.queue_id}
          onChange={(e) => {
            const pick = takeable.find((q) => q.id === Number(e.target.value));
            if (pick) setSharedWorkQueue(pick);
          }}
        >
          {takeable.map((q) => (
            <option key={q.id} value={q.id}>
              {q.name}
            </option>
          ))}
        </select>
      )}
      {queue && view.waiting === 0 && !view.mine ? (
        <Button size="sm" variant="ghost" className="w-full min-w-0 justify-start truncate" onClick={() => dismissSharedQueue(queue)}>
          {t.stopShowing(work.queue_name)}
        </Button>
      ) : queue && view.mine?.item && !view.running ? (
        <Button
          size="sm"
          variant="secondary"
          className="w-full min-w-0 justify-start truncate"
          title={t.backToYoursTip(view.mine.title)}
          onClick={() => void backToMine(queue, view.mine!.item!)}
        >
          {t.backTo(view.mine.title)}
        </Button>
      ) : (
        queue && (
          <Button
            size="sm"
            variant="secondary"
            className="w-full min-w-0 justify-start truncate"
            title={takeTip}
            disabled={view.waiting === 0}
            onClick={() => void takeNextShared(queue)}
          >
            {t.takeTheNextIn(work.queue_name)}
          </Button>
        )
      )}
    </div>
  );
}

export function SharedWorkBadge() {
  const view = useWorkView(true);
  if (!view) return null;
  return (
    <button
      type="button"
      className="rounded-full hairline border-line px-2 py-0.5 text-[12px] text-fg-2 hover:text-fg"
      style={view.running ? { borderColor: "var(--vt-focus)" } : undefined}
      title={view.running ? t.cameFrom(view.work.queue_name) : view.line}
      onClick={openWindow}
      data-testid="shared-work-badge"
    >
      {t.badgeLine(view.work.queue_name, view.waiting)}
    </button>
  );
}

/** The shared queue window: while `queueWindow` is "shared" and the work queue runs or lies in this space. */
export function SharedQueueWindowHost() {
  const shown = useUiStore((s) => s.queueWindow === "shared");
  const work = useUiStore((s) => s.sharedWork);
  const space = useCurrentSpace();
  const worked = useWorkedSharedQueue();
  const queues = useSharedQueues(work?.workspace_id ?? null).data ?? [];
  const queue = work ? (queues.find((q) => q.id === work.queue_id) ?? null) : null;
  const runsIt = !!queue && worked?.id === queue.id;
  const inSpace = !!work && space.kind === "team" && space.workspace.id === work.workspace_id;
  const open = shown && !!queue && (runsIt || inSpace);
  const close = () => {
    if (queue) useUiStore.getState().setSharedQueueSeen(queue.id, sharedDeps().now());
    useUiStore.getState().setQueueWindow(null);
  };
  const count = queue?.items.length ?? 0;
  const lastCount = useRef<number | null>(null);
  useEffect(() => {
    if (!open || !queue) {
      lastCount.current = null;
      return;
    }
    if (lastCount.current !== count) useUiStore.getState().setSharedQueueSeen(queue.id, sharedDeps().now());
    lastCount.current = count;
  }, [open, queue, count]);
  return (
    <Dialog
      open={open}
      onClose={() => {
        if (!useUiStore.getState().confirm) close();
      }}
      width={560}
      title={queue ? <SharedWindowTitle queue={queue} /> : undefined}
      description={t.windowBody}
    >
      {open && queue && <SharedWindowBody queue={queue} onClose={close} />}
    </Dialog>
  );
}

function SharedWindowTitle({ queue }: { queue: SharedQueue }) {
  const c = usePanelContext(queue.workspace_id);
  return <span style={{ color: queueColour(queue, c.teams, c.space) }}>{queue.name}</span>;
}

function SharedWindowBody({ queue, onClose }: { queue: SharedQueue; onClose: () => void }) {
  const c = usePanelContext(queue.workspace_id);
  return (
    <div className="flex max-h-[70vh] flex-col gap-3 overflow-y-auto">
      <SharedQueuePanel
        queue={queue}
        userId={c.userId}
        mayMakeBoards={c.mayMakeBoards}
        colour={queueColour(queue, c.teams, c.space)}
        teams={c.teams}
        members={c.members}
        presence={c.presence}
        memberColour={c.memberColour}
        running={c.running}
        nextUp
        afterOpen={onClose}
      />
      <div className="flex justify-end">
        <Button
          variant="ghost"
          onClick={() => {
            onClose();
            switchSpace(queue.workspace_id);
            useUiStore.getState().go("team");
          }}
        >
          {t.openInTeam}
        </Button>
      </div>
    </div>
  );
}
