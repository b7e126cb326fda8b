// What shared queues install in every window that runs the timer, the quick entry panel included: the
// quick box's rows, completion (marking the sprint card done first) and the queue's next-item link.
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board } from "../../core/hub/records.ts";
import { currentSpace, switchSpace } from "../../core/spaces/hooks.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { boardLinks } from "../../boards/index.ts";
import { cardStartInput, registerQuickCommands, typedTimer } from "../../sessions/start/index.ts";
import { cachedMyQueue } from "../queue/save.ts";
import { queueLinks } from "../queue/links.ts";
import { markSprintCardDone } from "../sprint/operations.ts";
import { typedMinutes } from "../typedMinutes.ts";
import { putBackOf, sharedDeps } from "./links.ts";
import { activeSharedQueue, cachedSharedQueues, dropFromSharedQueues, findCachedQueue, takeNextShared, workSharedQueueFor } from "./operations.ts";
import { sharedQueueCommands, sharedStretchCommands } from "./rules.ts";

const ui = () => useUiStore.getState();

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
    userId: sharedDeps().userId(),
    now: sharedDeps().now(),
    putBack: putBackOf,
  }).map((c) => ({ id: c.id, label: c.label, run: () => runSharedCommand(c.id) }));
});

registerQuickCommands("sharedStretch", ({ text }) => {
  const { rest, minutes } = typedMinutes(text);
  const { queues } = spaceQueues();
  return sharedStretchCommands({ text: rest, minutes, queues, userId: sharedDeps().userId(), now: sharedDeps().now(), putBack: putBackOf }).map((c) => ({
    id: c.id,
    label: c.label,
    run: () => {
      const queue = findCachedQueue(c.queueId);
      if (!queue) return false;
      return workSharedQueueFor(
        queue,
        c.minutes,
        (item) =>
          cardStartInput(
            {
              connection_id: item.connection_id ?? "",
              board_id: item.board_id,
              board_name: item.board_name,
              task_id: item.task_id,
              task_title: item.task_title,
            },
            null,
            { typed: typedTimer("pomodoro", c.minutes) },
          ).input,
      );
    },
  }));
});

const providerOf = (ref: { connection_id: string | number; board_id: string }): string | null =>
  sharedDeps()
    .qc.getQueryData<Board[]>(queryKeys.boards)
    ?.find((b) => String(b.connection_id) === String(ref.connection_id) && b.id === ref.board_id)?.provider ?? null;

sharedDeps.set({ markSprintCardDone: (task) => markSprintCardDone(task) });
boardLinks.set({ dropFromSharedQueues: (ref) => dropFromSharedQueues(ref, providerOf(ref)) });

queueLinks.set({
  takeSharedNext: () => {
    const active = activeSharedQueue();
    const queue = active ? findCachedQueue(active.id) : null;
    if (!queue) return false;
    void takeNextShared(queue);
    return true;
  },
});
