// Sprints: picked cards run in order, one on at a time, with an optional budget; the store synced
// with the hub, the operations, the bar, the window and the receipt.
export * from "./rules.ts";
export { sprintTexts } from "./texts.ts";
export {
  applyHubSprint,
  emptySprintForAccount,
  fetchSprint,
  installSprintSync,
  resetSprintSync,
  sprintKey,
  useSprintStore,
  type SprintStore,
} from "./store.ts";
export { sprintDeps, type SprintDeps } from "./links.ts";
export {
  advanceSprint,
  currentSprintCard,
  endSprint,
  markSprintCardDone,
  sendSprintCardBack,
  sprintRunning,
  startCurrentSprintCard,
  startSprint,
  startSprintCard,
  startSprintCardTimer,
  startSprintFromBoard,
  watchDoneCards,
  type NewSprintCard,
} from "./operations.ts";
export { useSprint, useSprintProgress } from "./hooks.ts";
export { SprintBar, SprintStrip } from "./SprintBar.tsx";
export { SprintWindow } from "./SprintWindow.tsx";
export { SprintReceipt } from "./SprintReceipt.tsx";
