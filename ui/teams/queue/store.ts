// The queue run of this window: taken at once, sent to the hub right after.
import { create } from "zustand";
import type { QueueRun } from "./rules.ts";

type RunState = { run: QueueRun | null; setRun: (run: QueueRun | null) => void };

export const useQueueRunStore = create<RunState>()((set) => ({
  run: null,
  setRun: (run) => set({ run }),
}));
