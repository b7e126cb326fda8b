// What the quick entry panel and the mini timer load: the window roots and, from each area, only what
// a window that starts and stops timers needs (the quick box's rows, the timer's hooks). No screen,
// sidebar or settings.
import "../../ledger/timerWindows.ts";
import "../../sessions/panels/timerWindows.ts";
import "../../teams/timerWindows.ts";
import "../../boards/timerWindows.ts";
import "../../apple/timerWindows.ts";
import "../../busybar/timerWindows.ts";

export { boot } from "../app/boot.tsx";
