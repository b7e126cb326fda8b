// The boards' state in this window: the running task just completed, waiting for the user to say
// what comes next; each board's search text.
import { create } from "zustand";
import { clearsWithAccount } from "../core/stores/areaStore.ts";
import type { FinishedTask } from "./model/index.ts";

export interface BoardsFields {
  finished: FinishedTask | null;
  /** The search typed on each board, by board key. */
  boardSearch: Record<string, string>;
}

export interface BoardsState extends BoardsFields {
  setFinished: (finished: FinishedTask | null) => void;
  setBoardSearch: (boardKey: string, value: string) => void;
}

const initial = (): BoardsFields => ({ finished: null, boardSearch: {} });

export const useBoardsStore = create<BoardsState>()((set) => ({
  ...initial(),
  setFinished: (finished) => set({ finished }),
  setBoardSearch: (boardKey, value) => set((s) => ({ boardSearch: { ...s.boardSearch, [boardKey]: value } })),
}));

clearsWithAccount(useBoardsStore, initial);
