// The timer controller: the only writer of the running session. Every screen and subsystem starts,
// switches, stops, holds or adds events to a session through these operations.
export { activeSessionKey, heldSessionKey, sessionBreakKey } from "./keys.ts";
export { sessionWritesPending } from "./chain.ts";
export {
  cachedActiveSession,
  cachedBreak,
  cachedHeldSession,
  fetchActiveState,
  receiveActiveState,
  useActiveSession,
  useHeldSession,
  useSessionBreak,
} from "./activeSession.ts";
export { reportIdle, sendSessionEvent, toggleTimer } from "./events.ts";
export { carryAllotment, holdSession, startTimer, stopAndStart, switchSessionTask, withoutModeAndLength, type StartInput } from "./start.ts";
export { stopTimer, type StopOptions } from "./stop.ts";
export { acceptTaskRequest, goToNextStep, nextInQueueSession } from "./steps.ts";
export { setSessionPrivate, skipStandaloneBreak, startStandaloneBreak } from "./breaks.ts";
export { fileOpenReceipt, routeToSession, showSessionReceipt, type ReceiptState } from "./receipt.ts";
export { useSessionsStore } from "./store.ts";
export { useFaceTime, useNow, useRhythmTick, useSessionPhase, useTodayBellCount } from "./ticking.ts";
export { emitSessionStopped, onSessionStarted, onSessionStopped, timerLinks, type TimerLinks } from "./links.ts";
export { timerTexts } from "./texts.ts";
export { DoneBurst, TimerRing, ringGeometry, type TimerRingProps, type RingGeometry } from "./focus/index.ts";
export { playChime, trayTitle, useTimerSync } from "./sync/index.ts";
