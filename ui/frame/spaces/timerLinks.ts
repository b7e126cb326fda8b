// Hooks the current space into the timer: a started board shared into another space moves the app
// there, and new timers in a team space start private when the user chose so. Call once at start-up.
import { timerLinks } from "../../sessions/links.ts";
import { startsPrivate, switchSpace } from "../../core/spaces/hooks.ts";

export function installSpaceTimerLinks(): void {
  timerLinks.set({ switchSpace, startsPrivate });
}
