// The Presets and Bundles of the space's settings, loaded when the section is first opened.
import { lazy } from "react";
import { registerSettingsSection } from "../../core/settings/registry.tsx";

registerSettingsSection(
  "space.presets",
  lazy(() => import("./PresetsSection.tsx").then((m) => ({ default: m.PresetsSection }))),
);
