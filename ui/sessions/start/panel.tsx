// What the start UI installs in every window that starts timers, the quick entry panel included:
// the start options handed to the boards, and the panel's quick box.
import { registerQuickPanelBox } from "../panels/QuickWindow.tsx";
import { installStartOptionsLink } from "./options.ts";
import { QuickBox } from "./QuickBox.tsx";

installStartOptionsLink();
registerQuickPanelBox(({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
