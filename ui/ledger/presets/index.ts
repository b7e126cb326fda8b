// The space's presets and bundles, and their editors.
export { BundleEditor, BundleList, PresetEditor, PresetList, PresetsSection } from "./PresetsSection.tsx";
