// The Presets and Bundles of the space's settings.
import { registerSettingsSection } from "../../frame/settings/registry.tsx";
import { PresetsSection } from "./PresetsSection.tsx";

registerSettingsSection("space.presets", PresetsSection);
