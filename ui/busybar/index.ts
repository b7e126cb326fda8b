// The BUSY Bar area of the page.
export * from "./model/index.ts";
export { barTexts } from "./texts.ts";
export * from "./target.ts";
export {
  busyBarRequest,
  drawBusyBar,
  clearBusyBar,
  probeLocalNetwork,
  greetBusyBar,
  claimBusyBar,
  releaseBusyBar,
  useBusyBarStatusStore,
  useBusyBarHolderStore,
  barDrawn,
  type BarResult,
} from "./request.ts";
export { queueBadge } from "./badge.ts";
export { barLinks, type BarLinks } from "./links.ts";
