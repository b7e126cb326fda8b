// What the start UI puts into other screens when the main page starts: the quick box and start
// prompts of the Focus screen, the start prompts' checks, and the mode picker and start-prompts
// switch of Settings. The start options the boards use and the quick entry panel's box: ./panel.ts.
import { registerAppMount } from "../../core/app/screens.tsx";
import { Switch } from "../../core/kit/index.ts";
import { registerSettingsPiece } from "../../core/settings/registry.tsx";
import { setFocusLinks } from "../focus/links.ts";
import { ModePicker } from "./ModeChooser.tsx";
import "./panel.tsx";
import { usePromptsStore, useStartPrompts } from "./prompts.ts";
import { QuickBox } from "./QuickBox.tsx";
import { StartPrompts } from "./StartPrompts.tsx";

registerSettingsPiece("modePicker", ({ value, modes, onChange }) => (
  <ModePicker value={value} allowed={modes} onChange={onChange} layoutId="settings-default-mode" />
));

registerSettingsPiece("startPromptsSwitch", ({ label }) => {
  const enabled = usePromptsStore((s) => s.store.enabled);
  return <Switch label={label} checked={enabled} onChange={(on) => usePromptsStore.getState().setStore({ ...usePromptsStore.getState().store, enabled: on })} />;
});

/** On the Focus screen the box stays plain while something else fills the screen. */
function FocusQuickBox({ quiet }: { quiet?: boolean }) {
  return <QuickBox quiet={quiet} />;
}

function StartPromptChecks() {
  useStartPrompts();
  return null;
}

setFocusLinks({ QuickBox: FocusQuickBox, StartPrompts });
registerAppMount("signedIn", StartPromptChecks);
