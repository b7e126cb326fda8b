// The new-board dialog answers the board page ("New board", "New job", from a preset), the
// connections screen and the presets; "Save as preset" answers the board page.
import { create } from "zustand";
import { registerAppMount } from "../../core/app/screens.tsx";
import type { Board } from "../../core/hub/records.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { boardSlots, boardPageLinks } from "../../boards/index.ts";
import { NewBoardDialog, NewBoardMount, SaveAsPresetDialog, useNewBoard } from "./NewBoardDialog.tsx";

const useSaveAsPreset = create<{ board: Board | null }>(() => ({ board: null }));

function SaveAsPresetMount() {
  const board = useSaveAsPreset((s) => s.board);
  return board ? <SaveAsPresetDialog board={board} close={() => useSaveAsPreset.setState({ board: null })} /> : null;
}

boardPageLinks.set({
  newBoard: () => useNewBoard.getState().show({ start: "blank" }),
  newJob: () => useNewBoard.getState().show({ start: "job" }),
  newJobFromPreset: () => useNewBoard.getState().show({ start: "preset" }),
  saveAsPreset: (board) => useSaveAsPreset.setState({ board }),
});
boardSlots.fill("pageDialogs", SaveAsPresetMount);
registerAppMount("signedIn", NewBoardMount);
settingsPieces.fill("newBoardDialog", ({ open, start, connectionId, onClose }) => {
  if (!open) return null;
  return <NewBoardDialogFor start={start} connectionId={connectionId} onClose={onClose} />;
});

function NewBoardDialogFor({ start, connectionId, onClose }: { start: "blank" | "preset"; connectionId: string | null; onClose: () => void }) {
  return <NewBoardDialog open close={onClose} preset={null} start={start} connectionId={connectionId} />;
}
