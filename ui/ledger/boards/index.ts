// New boards and jobs, and a board saved as a preset.
export { NewBoardDialog, SaveAsPresetDialog } from "./NewBoardDialog.tsx";
export { useNewBoard } from "./newBoardStore.ts";
