// The new-board dialog answers the board page ("New board", "New job", from a preset), the
// connections screen and the presets; "Save as preset" answers the board page. Both dialogs load
// their module when first opened.
import { lazy, Suspense } from "react";
import { create } from "zustand";
import { registerAppMount } from "../../core/app/screens.tsx";
import type { Board } from "../../core/hub/records.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { boardSlots, boardPageLinks } from "../../boards/index.ts";
import { useNewBoard } from "./newBoardStore.ts";

const NewBoardDialog = lazy(() => import("./NewBoardDialog.tsx").then((m) => ({ default: m.NewBoardDialog })));
const SaveAsPresetDialog = lazy(() => import("./NewBoardDialog.tsx").then((m) => ({ default: m.SaveAsPresetDialog })));

const useSaveAsPreset = create<{ board: Board | null }>(() => ({ board: null }));

function NewBoardMount() {
  const o = useNewBoard();
  if (!o.open) return null;
  return (
    <Suspense fallback={null}>
      <NewBoardDialog open close={o.hide} preset={o.preset} start={o.start} connectionId={o.connectionId} />
    </Suspense>
  );
}

function SaveAsPresetMount() {
  const board = useSaveAsPreset((s) => s.board);
  if (!board) return null;
  return (
    <Suspense fallback={null}>
      <SaveAsPresetDialog board={board} close={() => useSaveAsPreset.setState({ board: null })} />
    </Suspense>
  );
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
  return (
    <Suspense fallback={null}>
      <NewBoardDialog open close={onClose} preset={null} start={start} connectionId={connectionId} />
    </Suspense>
  );
});
