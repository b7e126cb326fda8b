// What the sprint plugs into when the main page starts: the sidebar bar, the window and receipt, the
// board's Sprint button and card glow, and the finished-task chooser's link. Its read and sync, the
// account change, the queue's links and the quick box's rows: ./timerWindows.ts.
import { useEffect } from "react";
import type { Task } from "../../core/hub/records.ts";
import { registerAppMount } from "../../core/app/screens.tsx";
import { boardPageLinks } from "../../boards/index.ts";
import { cachedActiveSession, useActiveSession } from "../../sessions/index.ts";
import type { QueueSummary } from "../../sessions/focus/index.ts";
import { moveOnInQueue } from "../queue/index.ts";
import { chooserLinks } from "../upnext/index.ts";
import { useSprint } from "./hooks.ts";
import { currentSprintCard, startCurrentSprintCard, startSprintCard, startSprintFromBoard, watchDoneCards } from "./operations.ts";
import "./timerWindows.ts";
import { cardOn, cardState, otherCardOn, sameCard } from "./rules.ts";
import { SprintBar } from "./SprintBar.tsx";
import { SprintReceipt } from "./SprintReceipt.tsx";
import { SprintWindow } from "./SprintWindow.tsx";
import { useSprintStore } from "./store.ts";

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

chooserLinks.set({
  sprint: () => {
    const cards = useSprintStore.getState().cards;
    const on = cardOn(cards);
    if (!on) return null;
    return { left: cards.filter((c) => c.state === "on" || c.state === "waiting").length, next: on.task_title, start: startCurrentSprintCard };
  },
});

// Completing a task marks its sprint card done through the shared queues' `dropFromSharedQueues`,
// which the shared queues register as the board's link.

/** The glow of a board card in the sprint. */
function useSprintCardClass(task: Pick<Task, "connection_id" | "board_id" | "id">): string | null {
  const state = useSprintStore((s) => cardState(s.cards, { connection_id: task.connection_id, board_id: task.board_id, task_id: task.id }));
  if (state === "on") return "sprint-card-on";
  if (state === "done") return "sprint-card-done";
  return state === null ? null : "sprint-card";
}

boardPageLinks.set({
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
