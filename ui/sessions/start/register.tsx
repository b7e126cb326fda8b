// What the start UI puts into other screens when the page starts: the quick box and start prompts
// of the Focus screen, the quick entry panel's box, the start options the boards use, the start
// prompts' checks in the main window, and the mode picker of Settings' General section.
import { registerAppMount } from "../../frame/app/screens.tsx";
import { registerSettingsPiece } from "../../frame/settings/registry.tsx";
import { useActiveSession } from "../activeSession.ts";
import { setFocusLinks } from "../focus/links.ts";
import { registerQuickPanelBox } from "../panels/QuickWindow.tsx";
import { ModePicker } from "./ModeChooser.tsx";
import { installStartOptionsLink } from "./options.ts";
import { useStartPrompts } from "./prompts.ts";
import { QuickBox } from "./QuickBox.tsx";
import { StartPrompts } from "./StartPrompts.tsx";

registerSettingsPiece("modePicker", ({ value, modes, onChange }) => (
  <ModePicker value={value} allowed={modes} onChange={onChange} layoutId="settings-default-mode" />
));

/** On the Focus screen the box stays plain while a session fills the screen. */
function FocusQuickBox() {
  const running = useActiveSession().data ?? null;
  return <QuickBox quiet={running !== null} />;
}

function StartPromptChecks() {
  useStartPrompts();
  return null;
}

installStartOptionsLink();
setFocusLinks({ QuickBox: FocusQuickBox, StartPrompts });
registerQuickPanelBox(({ onActed, onClose }) => <QuickBox panel onActed={onActed} onClose={onClose} />);
registerAppMount("signedIn", StartPromptChecks);
