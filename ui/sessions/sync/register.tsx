// What the timer hooks into when the page starts: the main window's timer sync (menu bar, chimes,
// notices, the sleep guard).
import { registerAppMount } from "../../frame/app/screens.tsx";
import { TimerSync } from "./useTimerSync.ts";

registerAppMount("signedIn", TimerSync);
