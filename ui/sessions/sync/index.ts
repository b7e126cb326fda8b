// The timer sync: the desktop follows the timer (menu bar, chimes, notices, the sleep guard).
export { playChime, synthesizeChime, type ChimeKind } from "./chime.ts";
export { trayPayload, trayTitle, type TrayPayload } from "./model/tray.ts";
export { notifyRunBells, syncTick } from "./sync.ts";
export { TimerSync, useTimerSync } from "./useTimerSync.ts";
