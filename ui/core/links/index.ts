export { joinResetAll, linkSet, resetAll, type LinkSet } from "./linkSet.ts";
export { slotSet, type SlotSet } from "./slotSet.tsx";
