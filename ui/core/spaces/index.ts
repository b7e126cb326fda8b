// Spaces, members and presence: the rules, the hooks of the current space, the actions on spaces
// and boards, presence, and the switcher and board chooser.
export * from "./model.ts";
export * from "./hooks.ts";
export * from "./actions.ts";
export * from "./boards.ts";
export * from "./presence.ts";
export { spaceTexts } from "./texts.ts";
export { SpaceSwitcher, SpaceBadge } from "./SpaceSwitcher.tsx";
export { BoardChooser, boardChooserTexts } from "./BoardChooser.tsx";
export { registerSpaceForms, type SpaceFormSet } from "./SpaceForms.tsx";
export { spaceIcons, spaceName, isSpaceIconName, type SpaceIconName } from "./icons.ts";
