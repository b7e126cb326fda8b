// What the start UI installs in every window that starts timers, the quick entry panel included:
// the panel's quick box (the boards take the start options in ../../boards/panel.ts).
import { registerQuickPanelBox } from "../panels/QuickWindow.tsx";
import { QuickBox } from "./QuickBox.tsx";

registerQuickPanelBox(({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
