// The Focus screen and its parts. `TimerRing` is the one ring drawing every timer display uses; other
// areas fill the screen's slots (the quick box, requests, the receipt, the start UI) with
// `focusSlots.fill`, its links (queue, up next, calendar) with `focusLinks.set`, and the boards its
// card actions (start, complete) with `cardLinks.set`.
export { TimerRing, notchTitle, type TimerRingProps } from "./TimerRing.tsx";
export { ringGeometry, type RingGeometry, type Notch } from "./model/ring.ts";
export { focusTexts } from "./texts.ts";
export { FocusScreen } from "./FocusScreen.tsx";
export { FocusRing } from "./FocusRing.tsx";
export { RingBox, ringBoxSize } from "./RingBox.tsx";
export { SessionView, PrivateToggle } from "./SessionView.tsx";
export { RunControls, SessionControls, ChainButton } from "./Controls.tsx";
export { ForgotToResume, BackLatePrompt } from "./Prompts.tsx";
export { SwitchTaskDialog } from "./SwitchTaskDialog.tsx";
export { HeldView } from "./HeldView.tsx";
export { BreakView } from "./BreakView.tsx";
export { StartView } from "./StartView.tsx";
export { QueueStrip, QueueButton, ActiveTaskTime, DoneBurst } from "./QueueWidgets.tsx";
export {
  focusLinks,
  focusSlots,
  type FocusLinks,
  type FocusSlotProps,
  type QueueSummary,
  type StartPick,
  type UpNext,
  type CalendarEvent,
  type CalendarToday,
  type CalendarLine,
} from "./links.ts";
export { cardLinks, type CardLinks } from "./cardLinks.ts";
export { ringFontSize, ringCaptionStyle, longPauseMs } from "./model/rules.ts";
export { shortListName, shortcutHint, providerAppLink } from "./model/helpers.ts";
