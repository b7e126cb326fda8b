// The root of the mini timer window. It shows the state the main window publishes and sends its
// actions back, so it needs nothing of the timer's hooks or the quick box.
import { registerWindowRoot } from "../../core/app/windowRoots.ts";
import { MiniTimerWindow } from "./MiniTimerWindow.tsx";

registerWindowRoot("mini", MiniTimerWindow);
