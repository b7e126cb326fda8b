// A team space's settings sections.
export { SpaceSettings, MemberColourPicker, copyText, type SpaceSection } from "./SpaceSettings.tsx";
export { connectSpaceMissive, refreshSpaceMissive, spaceMissiveKey, useSpaceMissive } from "./missive.ts";
