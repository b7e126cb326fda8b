// What the start UI puts into other screens when the page starts: the mode picker of Settings' General
// section (the default timer mode) and the start-prompts switch of its Notifications section.
import { Switch } from "../../frame/kit/index.ts";
import { registerSettingsPiece } from "../../frame/settings/registry.tsx";
import { ModePicker } from "./ModeChooser.tsx";
import { usePromptsStore } from "./prompts.ts";

registerSettingsPiece("modePicker", ({ value, modes, onChange }) => (
  <ModePicker value={value} allowed={modes} onChange={onChange} layoutId="settings-default-mode" />
));

registerSettingsPiece("startPromptsSwitch", ({ label }) => {
  const store = usePromptsStore((s) => s.store);
  const setStore = usePromptsStore((s) => s.setStore);
  return <Switch label={label} checked={store.enabled} onChange={(enabled) => setStore({ ...usePromptsStore.getState().store, enabled })} />;
});
