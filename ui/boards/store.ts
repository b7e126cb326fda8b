// The boards' state in this window: the running task just completed, waiting for the user to say
// what comes next.
import { create } from "zustand";
import { clearsWithAccount } from "../core/stores/areaStore.ts";
import type { FinishedTask } from "./model/index.ts";

export interface BoardsFields {
  finished: FinishedTask | null;
}

export interface BoardsState extends BoardsFields {
  setFinished: (finished: FinishedTask | null) => void;
}

const initial = (): BoardsFields => ({ finished: null });

export const useBoardsStore = create<BoardsState>()((set) => ({
  ...initial(),
  setFinished: (finished) => set({ finished }),
}));

clearsWithAccount(useBoardsStore, initial);
