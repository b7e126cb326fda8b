// The quick box alone in the quick entry panel (loaded with the panels' set, ../panel.ts).
import { registerQuickPanelBox } from "../../sessions/panels/index.ts";
import { QuickBox } from "./QuickBox.tsx";

registerQuickPanelBox(({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
