// Idle watching and the back-late hint it leaves for the Focus screen.
export {
  backLateHint,
  idleSpanOpen,
  pollSystemIdle,
  idleDeps,
  startIdleWatch,
  trackIdleSpan,
  MIN_BACK_LATE_MS,
  MIN_REPORT_MS,
  POLL_MS,
  SPAN_THRESHOLD_S,
} from "./watch.ts";
export { useBackLateHint, type BackLateHint, type BackLateHintStore } from "./hint.ts";
