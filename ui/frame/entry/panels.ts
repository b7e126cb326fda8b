// What the quick entry panel and the mini timer load: the window roots and, from each area, only what
// a window that starts and stops timers needs (the quick box's rows, the timer's hooks). No screen,
// sidebar or settings.
import "../../ledger/panel.ts";
import "../../sessions/panels/panel.ts";
import "../../teams/panel.ts";
import "../../boards/panel.ts";
import "../../apple/panel.ts";
import "../../busybar/panel.ts";

export { boot } from "../app/boot.tsx";
