// What the sprint plugs into when the page starts: its read and sync, the sidebar bar, the window and
// receipt, the quick box's rows, the board's Sprint button and card glow, the queue's and the
// finished-task chooser's links, and the account change.
import { useEffect } from "react";
import { queryClient } from "../../frame/cache/queryClient.ts";
import { queryKeys } from "../../frame/cache/queryKeys.ts";
import type { Board, Task } from "../../frame/hub/records.ts";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { onAccountReset } from "../../frame/stores/accountReset.ts";
import { setBoardPageLinks, useBoardSelectionStore } from "../../boards/index.ts";
import { cachedActiveSession, useActiveSession } from "../../sessions/index.ts";
import { registerQuickCommands } from "../../sessions/start/commands.ts";
import type { QueueSummary } from "../../sessions/focus/links.ts";
import { moveOnInQueue, setQueueLinks } from "../queue/index.ts";
import { setChooserLinks } from "../upnext/index.ts";
import { useSprint } from "./hooks.ts";
import {
  advanceSprint, currentSprintCard, endSprint, sprintRunning, startCurrentSprintCard, startSprintCard, startSprintFromBoard, watchDoneCards,
} from "./operations.ts";
import { cardOn, cardState, otherCardOn, sameCard, sprintCommands } from "./rules.ts";
import { SprintBar } from "./SprintBar.tsx";
import { SprintReceipt } from "./SprintReceipt.tsx";
import { SprintWindow } from "./SprintWindow.tsx";
import { emptySprintForAccount, fetchSprint, installSprintSync, sprintKey, sprintStaleMs, useSprintStore } from "./store.ts";

// Every window reads the sprint the same way and keeps its copy in step with the hub.
queryClient.setQueryDefaults(sprintKey, { queryFn: fetchSprint, staleTime: sprintStaleMs });
installSprintSync();
onAccountReset(emptySprintForAccount);

/** The Focus screen's view of the sprint, or null when none runs. */
export function useSprintSummary(): QueueSummary | null {
  const cards = useSprintStore((s) => s.cards);
  const running = useActiveSession().data ?? null;
  const on = cardOn(cards);
  if (!on) return null;
  const paused = otherCardOn(cards, running);
  return {
    kind: "sprint",
    left: cards.filter((c) => c.state === "on" || c.state === "waiting").length,
    next: { title: on.task_title },
    index: cards.indexOf(on) + 1,
    total: cards.length,
    paused: paused ? on.task_title : null,
    takeNext: () => (otherCardOn(useSprintStore.getState().cards, cachedActiveSession()) ? void startCurrentSprintCard() : moveOnInQueue()),
  };
}

setQueueLinks({
  sprintCardOn: () => currentSprintCard(),
  sprintRunning,
  advanceSprint: async ({ skip }) => {
    await advanceSprint(skip);
  },
  sprintCards: () => useSprintStore.getState().cards.length,
  sprintWindowOpen: () => useSprintStore.getState().windowOpen,
  showSprintWindow: (open) => useSprintStore.getState().set({ windowOpen: open }),
});

setChooserLinks({
  sprint: () => {
    const cards = useSprintStore.getState().cards;
    const on = cardOn(cards);
    if (!on) return null;
    return { left: cards.filter((c) => c.state === "on" || c.state === "waiting").length, next: on.task_title, start: startCurrentSprintCard };
  },
});

// Completing a task marks its sprint card done through the shared queues' `dropFromSharedQueues`,
// which the shared queues register as the board's link.

function pickedBoard(): { board: Board; ids: string[] } | null {
  const { board: key, ids } = useBoardSelectionStore.getState();
  if (!key || ids.length === 0) return null;
  const board = queryClient.getQueryData<Board[]>(queryKeys.boards)?.find((b) => `${b.connection_id}:${b.id}` === key);
  return board ? { board, ids } : null;
}

registerQuickCommands("sprint", ({ text, running }) => {
  const cards = useSprintStore.getState().cards;
  const on = cardOn(cards);
  const picked = pickedBoard();
  return sprintCommands(text, {
    running: cards.length > 0,
    paused: otherCardOn(cards, running),
    onTitle: on?.task_title ?? null,
    picked: picked?.ids.length ?? 0,
  }).map((c) => ({
    id: c.id,
    label: c.label,
    run: () => {
      if (c.id === "sprint-end") return endSprint(true);
      if (c.id === "sprint-skip") return advanceSprint(true);
      if (c.id === "sprint-back") return startCurrentSprintCard();
      const now = pickedBoard();
      if (!now) return false;
      useBoardSelectionStore.getState().clear();
      return startSprintFromBoard(now.board, now.ids, c.minutes);
    },
  }));
});

/** The glow of a board card in the sprint. */
function useSprintCardClass(task: Pick<Task, "connection_id" | "board_id" | "id">): string | null {
  const state = useSprintStore((s) => cardState(s.cards, { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id }));
  if (state === "on") return "sprint-card-on";
  if (state === "done") return "sprint-card-done";
  return state === null ? null : "sprint-card";
}

setBoardPageLinks({
  startSprint: (board, tasks) => startSprintFromBoard(board, tasks),
  useCardClass: useSprintCardClass,
  useSprintCards: () => useSprintStore((s) => s.cards),
  // The tray's "Skip to this" / "Back to the sprint on this card".
  startSprintCard: (card) => (sameCard(currentSprintCard(), card) ? startCurrentSprintCard() : startSprintCard(card)),
});

/** Main window, signed in: the sprint's read, the done-column watcher and the two dialogs. */
function SprintMounts() {
  useSprint();
  useEffect(() => watchDoneCards(), []);
  return (
    <>
      <SprintWindow />
      <SprintReceipt />
    </>
  );
}

registerAppMount("signedIn", SprintMounts);
registerAppMount("sidebar", SprintBar);
