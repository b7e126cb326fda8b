// The back-late hint that idle watching leaves for the Focus screen, which reads and clears it.
import { create } from "zustand";

export interface BackLateHint {
  sessionId: number;
  block: number;
  /** When the span of no input began. */
  since: number;
  /** When the user is taken to have come back. */
  back: number;
}

export interface BackLateHintStore {
  hint: BackLateHint | null;
  set: (hint: BackLateHint | null) => void;
}

export const useBackLateHint = create<BackLateHintStore>()((set) => ({
  hint: null,
  set: (hint) => set({ hint }),
}));
