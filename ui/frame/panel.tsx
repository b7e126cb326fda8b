// The script of the quick entry panel and the mini timer (panel.html): only what they show and the
// timer's hooks (./entry/panels.ts). Opened for another window kind, it hands over to the full page.
import "./styles.css";
import { windowKind } from "./app/windows.ts";
import { boot } from "./entry/panels.ts";

const { kind } = windowKind(window.location.hash);
if (kind === "quick" || kind === "mini") void boot();
else window.location.replace(`index.html${window.location.hash}`);
