// The Focus screen and its parts. `TimerRing` is the one ring drawing every timer display uses; other
// areas fill the screen's slots (queue, requests, up next, calendar, start UI) with `setFocusLinks`,
// and the boards its card actions (start, complete) with `setCardLinks`.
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
  setFocusLinks, resetFocusLinks, focusLinks, type FocusLinks, type QueueSummary, type StartPick, type UpNext,
  type CalendarEvent, type CalendarToday, type CalendarLine,
} from "./links.ts";
export { setCardLinks, type CardLinks } from "./cardLinks.ts";
export { ringFontSize, ringCaptionStyle, longPauseMs } from "./model/rules.ts";
export { shortListName, shortcutHint, providerAppLink } from "./model/helpers.ts";
