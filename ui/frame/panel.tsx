// The script of the quick entry panel and the mini timer (panel.html): only what each shows and, for
// the quick panel, the timer's hooks (./entry/panels.ts); the mini timer only its root
// (./entry/mini.ts), each loaded when the panel is first shown (./app/panelStart.ts). Opened for
// another window kind, it hands over to the full page.
import "./styles.css";
import { startPanelWhenShown } from "../core/app/panelStart.ts";
import { windowKind } from "../core/app/windows.ts";

const { kind } = windowKind(window.location.hash);
if (kind === "quick") startPanelWhenShown("quick", () => void import("./entry/panels.ts").then(({ boot }) => boot()));
else if (kind === "mini") startPanelWhenShown("mini", () => void import("./entry/mini.ts").then(({ boot }) => boot()));
else window.location.replace(`index.html${window.location.hash}`);
