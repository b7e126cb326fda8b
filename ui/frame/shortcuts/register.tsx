// Keyboard shortcuts' place in Settings.
import { registerSettingsSection } from "../settings/registry.tsx";
import { ShortcutsSection } from "./ShortcutsSection.tsx";

registerSettingsSection("keyboard", () => <ShortcutsSection />);
