// What the board and connection sections ask of the settings screen's dialog host.
import { createContext, useContext } from "react";
import type { Board } from "../../core/hub/records.ts";

export type SettingsActions = {
  addConnection: () => void;
  newBoard: (start: "blank" | "preset", connectionId: string | null) => void;
  editBillingLink: (board: Board) => void;
  editTimerLengths: (board: Board) => void;
  setTimeOnly: (board: Board, on: boolean) => void;
  /** The board key whose "Track time only" change is in flight, or null (read when asked, so rows need not redraw). */
  timeOnlyInFlight: () => string | null;
};

const none = () => {};
export const SettingsActionsContext = createContext<SettingsActions>({
  addConnection: none,
  newBoard: none,
  editBillingLink: none,
  editTimerLengths: none,
  setTimeOnly: none,
  timeOnlyInFlight: () => null,
});

export const useSettingsActions = (): SettingsActions => useContext(SettingsActionsContext);
