// The page's script. The window's kind, read from the URL fragment, picks what it loads: the quick
// entry panel and the mini timer only their own small set, the main and team windows every area.
import "./styles.css";
import { windowKind } from "./app/windows.ts";

const { kind } = windowKind(window.location.hash);
const areas = kind === "quick" || kind === "mini" ? import("./entry/panels.ts") : import("./entry/all.ts");
void areas.then(({ boot }) => boot());
