// The picked cards of this window: one board at a time, in picking order, with the card menu and
// the tray's new-subtask request.
import { create } from "zustand";
import { rangePick, togglePick } from "../model/index.ts";

export interface CardMenuAt {
  x: number;
  y: number;
  taskId: string;
}

interface SelectionState {
  board: string | null;
  ids: string[];
  anchor: string | null;
  menu: CardMenuAt | null;
  addSubtaskFor: string | null;
  toggle: (board: string, id: string) => void;
  set: (board: string, ids: string[], anchor?: string | null) => void;
  clear: () => void;
  openMenu: (menu: CardMenuAt | null) => void;
  askAddSubtask: (id: string | null) => void;
}

export const useBoardSelectionStore = create<SelectionState>()((set, get) => ({
  board: null,
  ids: [],
  anchor: null,
  menu: null,
  addSubtaskFor: null,
  toggle: (board, id) => set(togglePick(get(), board, id)),
  set: (board, ids, anchor) => set({ board, ids, anchor: anchor === undefined ? get().anchor : anchor }),
  clear: () => set({ ids: [], anchor: null }),
  openMenu: (menu) => set({ menu }),
  askAddSubtask: (id) => set({ addSubtaskFor: id }),
}));

/** Shift-click: the range from the anchor to the card in the view's order. */
export function pickRange(board: string, taskId: string, order?: readonly string[]): void {
  const state = useBoardSelectionStore.getState();
  useBoardSelectionStore.setState(rangePick(state, board, taskId, order));
}
