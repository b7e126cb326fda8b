// Who asked for the new-board dialog and how. Kept apart from the dialog so that asking for it loads
// nothing: the dialog's own module arrives when it first opens.
import { create } from "zustand";
import type { Preset } from "../../core/hub/records.ts";
import type { NewKind } from "../model/presets.ts";

export type NewBoardOpening = { open: boolean; start: NewKind; preset: Preset | null; connectionId: string | null };

/** Who asked for the dialog and how: the board page, the connections screen, a preset's "New job". */
export const useNewBoard = create<NewBoardOpening & { show: (o: Partial<NewBoardOpening>) => void; hide: () => void }>((set) => ({
  open: false,
  start: "blank",
  preset: null,
  connectionId: null,
  show: (o) => set({ open: true, start: "blank", preset: null, connectionId: null, ...o }),
  hide: () => set({ open: false }),
}));
