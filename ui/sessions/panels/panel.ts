// The roots of the quick entry panel and the mini timer (./mini.ts); the quick box in the former comes
// from the start UI's ../start/panel.tsx.
import { registerWindowRoot } from "../../frame/app/boot.tsx";
import "./mini.ts";
import { QuickWindow } from "./QuickWindow.tsx";

registerWindowRoot("quick", QuickWindow);
