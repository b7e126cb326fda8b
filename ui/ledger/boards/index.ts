// New boards and jobs, and a board saved as a preset.
export { NewBoardDialog, NewBoardMount, SaveAsPresetDialog, useNewBoard } from "./NewBoardDialog.tsx";
