// A team space's settings sections.
export { SpaceSettings, type SpaceSection } from "./SpaceSettings.tsx";
export { MemberColourPicker } from "./MembersSection.tsx";
export { copyText } from "./copy.tsx";
export { connectSpaceMissive, refreshSpaceMissive, spaceMissiveKey, useSpaceMissive } from "./missive.ts";
