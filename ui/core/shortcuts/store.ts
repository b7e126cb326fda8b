// The global shortcut's registration status and whether a settings row is recording (not kept).
import { create } from "zustand";

export type GlobalShortcutStatus = "off" | "active" | "failed";

interface RecordingState {
  status: GlobalShortcutStatus;
  recording: boolean;
  setStatus: (status: GlobalShortcutStatus) => void;
  setRecording: (recording: boolean) => void;
}

export const useShortcutRecordingStore = create<RecordingState>()((set) => ({
  status: "off",
  recording: false,
  setStatus: (status) => set({ status }),
  setRecording: (recording) => set({ recording }),
}));
