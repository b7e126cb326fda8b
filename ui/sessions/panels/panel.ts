// The roots of the mini timer and quick entry panel windows (the quick box in the latter comes from
// the start UI's ../start/panel.ts).
import { registerWindowRoot } from "../../frame/app/boot.tsx";
import { MiniTimerWindow } from "./MiniTimerWindow.tsx";
import { QuickWindow } from "./QuickWindow.tsx";

registerWindowRoot("mini", MiniTimerWindow);
registerWindowRoot("quick", QuickWindow);
