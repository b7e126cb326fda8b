// The queue badge: how many wait in the queue being worked (the running task included), in the
// queue's colour, with the count of items that joined since the user began working through it.
import type { QueryClient } from "@tanstack/react-query";
import { queryClient } from "../core/cache/queryClient.ts";
import { queryKeys } from "../core/cache/queryKeys.ts";
import type { SharedQueue, Workspace } from "../core/hub/records.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { cachedMyQueue } from "../teams/queue/index.ts";
import { barLinks } from "./links.ts";
import { barColour, barColours, barTaskKey, freshCount, resetFreshCount, type QueueBadge } from "./model/index.ts";

type TaskOf = { board_id?: string | null; task_id?: string | null };

const sameTask = (a: TaskOf | null | undefined, b: TaskOf | null | undefined): boolean =>
  !!a && !!b && String(a.board_id ?? "") === String(b.board_id ?? "") && String(a.task_id ?? "") === String(b.task_id ?? "");

export function queueBadge(session: TaskOf, now: number = barLinks().now(), qc: QueryClient = queryClient): QueueBadge | null {
  const links = barLinks();
  const card = links.currentSprintCard();
  if (card && sameTask(card, session)) {
    resetFreshCount(now);
    const waiting = links.sprintCards().filter((c) => c.state === "waiting").length;
    return { count: waiting + 1, colour: barColours.sprintBadge };
  }
  const ui = useUiStore.getState();
  const work = ui.sharedWork;
  if (work?.item && sameTask(work.item, session)) {
    const queues = qc.getQueryData<SharedQueue[]>(queryKeys.sharedQueues(work.workspace_id));
    const queue = queues?.find((q) => q.id === work.queue_id);
    if (!queue) return null;
    const items = links.openSharedItems(queue);
    const space = qc.getQueryData<Workspace[]>(queryKeys.workspaces)?.find((w) => w.id === work.workspace_id);
    return {
      count: items.length + 1,
      colour: barColour(space?.colour) ?? barColours.focus,
      fresh: freshCount(
        `shared:${queue.id}`,
        items.map((i) => String(i.id)),
        now,
      ),
    };
  }
  if (sameTask(ui.queueTask, session)) {
    const items = cachedMyQueue();
    return { count: items.length + 1, colour: barColours.focus, fresh: freshCount("mine", items.map(barTaskKey), now) };
  }
  resetFreshCount(now);
  return null;
}
