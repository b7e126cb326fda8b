// What the sprint installs in every window that runs the timer, the quick entry panel included: its
// read and sync with the hub, the account change, the queue's links, and the quick box's rows.
import { queryClient } from "../../core/cache/queryClient.ts";
import { queryKeys } from "../../core/cache/queryKeys.ts";
import type { Board } from "../../core/hub/records.ts";
import { onAccountReset } from "../../core/stores/accountReset.ts";
import { useBoardSelectionStore } from "../../boards/index.ts";
import { registerQuickCommands } from "../../sessions/start/index.ts";
import { queueLinks } from "../queue/links.ts";
import { advanceSprint, currentSprintCard, endSprint, sprintRunning, startCurrentSprintCard, startSprintFromBoard } from "./operations.ts";
import { cardOn, otherCardOn, sprintCommands } from "./rules.ts";
import { emptySprintForAccount, fetchSprint, installSprintSync, sprintKey, sprintStaleMs, useSprintStore } from "./store.ts";

// Every window reads the sprint the same way and keeps its copy in step with the hub.
queryClient.setQueryDefaults(sprintKey, { queryFn: fetchSprint, staleTime: sprintStaleMs });
installSprintSync();
onAccountReset(emptySprintForAccount);

queueLinks.set({
  sprintCardOn: () => currentSprintCard(),
  sprintRunning,
  advanceSprint: async ({ skip }) => {
    await advanceSprint(skip);
  },
  sprintCards: () => useSprintStore.getState().cards.length,
  sprintWindowOpen: () => useSprintStore.getState().windowOpen,
  showSprintWindow: (open) => useSprintStore.getState().set({ windowOpen: open }),
});

/** The cards picked on a board, with their board. */
export function pickedBoard(): { board: Board; ids: string[] } | null {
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
