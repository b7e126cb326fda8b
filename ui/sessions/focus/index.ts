// The Focus screen and its parts. `TimerRing` is the one ring drawing every timer display uses.
export { TimerRing, notchTitle, type TimerRingProps } from "./TimerRing.tsx";
export { ringGeometry, type RingGeometry, type Notch } from "./model/ring.ts";
export { focusTexts } from "./texts.ts";
