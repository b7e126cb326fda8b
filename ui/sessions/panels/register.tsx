// The panels' pieces: the main window's side of the mini timer, and the roots of the mini timer and
// quick entry panel windows with the start UI's quick box in it.
import { registerWindowRoot } from "../../frame/app/boot.tsx";
import { registerAppMount } from "../../frame/app/screens.tsx";
import { QuickBox } from "../start/index.ts";
import { MiniTimerWindow } from "./MiniTimerWindow.tsx";
import { QuickWindow, registerQuickPanelBox } from "./QuickWindow.tsx";
import { MiniTimerBridge } from "./useMiniTimerBridge.ts";

registerAppMount("signedIn", MiniTimerBridge);
registerWindowRoot("mini", MiniTimerWindow);
registerWindowRoot("quick", QuickWindow);
registerQuickPanelBox(({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
