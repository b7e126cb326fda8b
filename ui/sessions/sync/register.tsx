// What the timer hooks into when the page starts: the main window's timer sync (menu bar, chimes,
// notices, the sleep guard) and the timer keys.
import { registerAppMount } from "../../core/app/screens.tsx";
import { TimerSync } from "./useTimerSync.ts";
import { installTimerKeys } from "../shortcuts.ts";
import { isMac, shortcutList } from "../../core/shortcuts/index.ts";
import { focusLinks } from "../focus/links.ts";

registerAppMount("signedIn", TimerSync);

installTimerKeys();
// The Focus screen's key hints read the actions' defaults.
focusLinks.set({ shortcutDefaults: Object.fromEntries(shortcutList(isMac()).map((a) => [a.id, a.default])) });
