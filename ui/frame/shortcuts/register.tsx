// Keyboard shortcuts' place in Settings, loaded when the section is first opened.
import { lazy } from "react";
import { registerSettingsSection } from "../../core/settings/registry.tsx";

const ShortcutsSection = lazy(() => import("./ShortcutsSection.tsx").then((m) => ({ default: m.ShortcutsSection })));
registerSettingsSection("keyboard", () => <ShortcutsSection />);
