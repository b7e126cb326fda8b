// The quick box alone in the quick entry panel (loaded with the panels' set, ../timerWindows.ts).
import { quickPanelSlots } from "../../sessions/panels/index.ts";
import { QuickBox } from "./QuickBox.tsx";

quickPanelSlots.fill("box", ({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
