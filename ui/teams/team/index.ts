// The Team screen, its member cards and week, and the team window.
export { TeamScreen } from "./TeamScreen.tsx";
export { TeamBoard } from "./TeamBoard.tsx";
export { teamSlots } from "./slots.ts";
export { MemberCard, MemberRing } from "./MemberCard.tsx";
export { TeamWeek } from "./TeamWeek.tsx";
export { TeamWindow } from "./TeamWindow.tsx";
