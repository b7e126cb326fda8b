// What starts next: the up-next offer and the timer's focus guard, the finished-task chooser, and
// the small shared rules (queue tab order, closing, break policy, put-back note, held block).
export * from "./rules.ts";
export { upNextTexts } from "./texts.ts";
export { focusQuickBox, registerQuickBoxFocus, takeUpNext, upNextStep, useUpNext, type UpNextOffer } from "./upNext.ts";
export { FinishedDialog, chooserLinks, type ChooserLinks } from "./FinishedDialog.tsx";
