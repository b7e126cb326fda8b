// The panels' pieces: the main window's side of the mini timer, and the roots of the mini timer and
// quick entry panel windows.
import { registerWindowRoot } from "../../frame/app/boot.tsx";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { MiniTimerWindow } from "./MiniTimerWindow.tsx";
import { QuickWindow } from "./QuickWindow.tsx";
import { MiniTimerBridge } from "./useMiniTimerBridge.ts";

registerAppMount("signedIn", MiniTimerBridge);
registerWindowRoot("mini", MiniTimerWindow);
registerWindowRoot("quick", QuickWindow);
