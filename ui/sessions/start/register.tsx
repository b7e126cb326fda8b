// What the start UI puts into other screens when the page starts: the mode picker of Settings' General
// section (the default timer mode).
import { registerSettingsPiece } from "../../frame/settings/registry.tsx";
import { ModePicker } from "./ModeChooser.tsx";

registerSettingsPiece("modePicker", ({ value, modes, onChange }) => (
  <ModePicker value={value} allowed={modes} onChange={onChange} layoutId="settings-default-mode" />
));
