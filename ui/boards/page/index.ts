// The board page: the screen, its parts, the picked cards and the bulk actions.
export { BoardScreen } from "./BoardScreen.tsx";
export { KanbanBoard, KanbanColumn } from "./Kanban.tsx";
export { Card, SyncChip, FailedWritesBanner } from "./Card.tsx";
export { TaskList } from "./TaskList.tsx";
export { PickedBar } from "./PickedBar.tsx";
export { LoadingNote } from "./LoadingNote.tsx";
export { BoardSwitcher, NewTaskButton, SortMenu, BoardMenu } from "./Header.tsx";
export { useBoardSelectionStore, pickRange } from "./selection.ts";
export { moveTasks, completeTasks, queueTasks, giveTasks } from "./bulk.ts";
export { boardPageLinks, type PageLinks } from "./links.ts";
export { pageTexts } from "./texts.ts";
