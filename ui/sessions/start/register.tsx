// What the start UI puts into other screens when the main page starts: the start prompts of the
// Focus screen and their checks, and the mode picker and start-prompts switch of Settings. The quick
// box above them is the boards' (ui/boards/quick), as is taking the start options into a card start.
import { registerAppMount } from "../../core/app/screens.tsx";
import { Switch } from "../../core/kit/index.ts";
import { settingsPieces } from "../../core/settings/registry.tsx";
import { focusSlots } from "../focus/links.ts";
import { ModePicker } from "./ModeChooser.tsx";
import { setStartPromptsEnabled, usePromptsStore, useStartPrompts } from "./prompts.ts";
import { StartPrompts } from "./StartPrompts.tsx";

settingsPieces.fill("modePicker", ({ value, modes, onChange }) => (
  <ModePicker value={value} allowed={modes} onChange={onChange} layoutId="settings-default-mode" />
));

settingsPieces.fill("startPromptsSwitch", ({ label }) => {
  const enabled = usePromptsStore((s) => s.store.enabled);
  return <Switch label={label} checked={enabled} onChange={setStartPromptsEnabled} />;
});

function StartPromptChecks() {
  useStartPrompts();
  return null;
}

focusSlots.fill("startPrompts", StartPrompts);
registerAppMount("signedIn", StartPromptChecks);
