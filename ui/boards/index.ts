// Boards and tasks: the model and every task operation. Other subsystems create tasks with
// `addTask`, complete the running task with `completeActiveTask`, and change tasks through a
// board's `useBoardActions`.
export * from "./model/index.ts";
export { addTask, type NewTaskFields } from "./create.ts";
export { completeActiveTask, completeTaskOnBoard, completeTask } from "./complete.ts";
export { boardActions, useBoardActions, type BoardActions } from "./actions.ts";
export { useParentAutoFinish, useTaskTree, autoFinishHeadings } from "./hooks.ts";
export { finishJobStep } from "./jobs.ts";
export { retryFailedWrite, discardFailedWrite, retryAllFailedWrites, dismissAllFailedWrites } from "./writeBack.ts";
export { refreshTask } from "./cache.ts";
export { autoFinishing } from "./parentRules.ts";
export { boardLinks, boardDeps, type BoardLinks } from "./links.ts";
export { boardTexts, quoted } from "./texts.ts";
export { pickQuickBoard } from "./quickBoard.ts";
export { startTask, startInputFor } from "./start.ts";
export { boardSlots, type BoardSlotProps } from "./slots.tsx";
export { boardPageLinks } from "./page/links.ts";
export { useBoardSelectionStore } from "./page/selection.ts";
export { useBoardsStore } from "./store.ts";
export { pageTexts } from "./page/texts.ts";
