// The roots of the quick entry panel and the mini timer (./mini.ts); the quick box in the former comes
// from the boards (ui/boards/quick/panel.tsx).
import { registerWindowRoot } from "../../core/app/windowRoots.ts";
import "./mini.ts";
import { QuickWindow } from "./QuickWindow.tsx";

registerWindowRoot("quick", QuickWindow);
