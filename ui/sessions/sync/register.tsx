// What the timer hooks into when the page starts: the main window's timer sync (menu bar, chimes,
// notices, the sleep guard).
import { registerAppMount } from "../../frame/app/screens.tsx";
import { TimerSync } from "./useTimerSync.ts";
import { installTimerKeys } from "../shortcuts.ts";

registerAppMount("signedIn", TimerSync);

installTimerKeys();
