// Spaces, members and presence: the rules, the hooks of the current space, the actions on spaces
// and boards, presence, and the board chooser (the switcher is the shell's, in ui/frame/spaces).
export * from "./model.ts";
export * from "./hooks.ts";
export * from "./actions.ts";
export * from "./boards.ts";
export { patchPresence } from "./livePresence.ts";
export { spaceTexts } from "./texts.ts";
export { BoardChooser, boardChooserTexts } from "./BoardChooser.tsx";
export { registerSpaceForms, type SpaceFormSet } from "./SpaceForms.tsx";
export { spaceIcons, spaceName, isSpaceIconName, type SpaceIconName } from "./icons.ts";
