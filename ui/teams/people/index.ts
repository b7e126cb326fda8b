// Teams, roles and presence: the rules, the teams of a space, and the start of teamwork.
export * from "./rules.ts";
export { useSpaceTeams, addTeam, saveTeam, removeTeam, rereadSpaceTeams, setTeamsOfBoard, spaceTeamsKey } from "./hooks.ts";
export { TeamStart, CreateTeamForm, JoinTeamForm, startTexts } from "./TeamStart.tsx";
export { TeamsSection, TeamPicker } from "./TeamsSection.tsx";
export { MembersPanel, MemberDots, GlowDot } from "./MembersPanel.tsx";
export { PresenceGlow, PresenceRowGlow } from "./PresenceGlow.tsx";
export { AssigneeStack, BoardPeoplePicker, useBoardPeople } from "./BoardPeoplePicker.tsx";
export { useFlashTask, FlashTask } from "./flash.tsx";
