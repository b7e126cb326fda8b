// The mini timer and the quick entry panel: their window roots and the main window's side of them.
export { MiniTimerWindow } from "./MiniTimerWindow.tsx";
export { QuickWindow, quickPanelSlots } from "./QuickWindow.tsx";
export { MiniTimerBridge, performMiniAction, useMiniTimerBridge } from "./useMiniTimerBridge.ts";
export { miniControls, readMiniAction, readMiniState, type MiniAction, type MiniState } from "./model/mini.ts";
