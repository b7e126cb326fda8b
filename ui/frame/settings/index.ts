// Settings: the screen and its dialog host, the one saver of user settings, the registration points
// other areas fill, and the pieces other screens may reuse.
export { SettingsScreen, SettingsContent } from "./SettingsScreen.tsx";
export { SettingsDialogs } from "./SettingsDialogs.tsx";
export { useSettingsActions, type SettingsActions } from "./dialogs.ts";
export { saveUserSettings, useUpdateSettings, type SettingsHub } from "../../core/settings/save.ts";
export { registerSettingsSection, settingsPieces, type SectionProps, type SettingsPieces } from "../../core/settings/registry.tsx";
export { appleSettingsLinks } from "../../core/settings/apple.ts";
export { personalSections, spaceSections, shownSection, rhythmPresets, changeoverChoices } from "./model/sections.ts";
export { GeneralSection } from "./GeneralSection.tsx";
export { FocusBlocksSection } from "./FocusBlocksSection.tsx";
export { AppearanceSection } from "./AppearanceSection.tsx";
export { NumberSetting } from "./NumberSetting.tsx";
export { InterruptionReasonsEditor } from "./InterruptionReasonsEditor.tsx";
export {
  ConnectionsList,
  ConnectionDetail,
  ChooseBoardsButton,
  BoardsExplainer,
  PersonalBoardsSection,
  SpaceBoardsSection,
  ConnectionBoards,
  NewBoardButtons,
} from "./Connections.tsx";
export { BoardRow, confirmMoveToSpace, confirmTakeOutOfSpace, confirmAddToSpace, confirmTakeOutProviderBoard } from "./BoardRow.tsx";
export { ConnectionBadge } from "./ConnectionBadge.tsx";
export { AddConnection, CredentialField } from "./AddConnection.tsx";
export { BoardTimerLengths } from "./BoardTimerLengths.tsx";
export { shownBoardCounts, boardNoun } from "./model/connections.ts";
