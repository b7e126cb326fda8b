// Keyboard shortcuts: the actions and their combinations, the main window's key handler, the quick
// panel's global keys and the Keyboard settings section.
export * from "./model/combos.ts";
export { shortcutTexts } from "./texts.ts";
export { useShortcutRecordingStore, type GlobalShortcutStatus } from "./store.ts";
export {
  actionFor,
  handleGlobalKey,
  isTypingTarget,
  registerShortcutHandler,
  runStartAction,
  shortcutLinks,
  useGlobalKeys,
  type ShortcutContext,
  type ShortcutHandler,
} from "./keys.ts";
export { useQuickPanelShortcut, quickPanelDeps, type GlobalShortcutPlugin } from "./globalShortcut.ts";
export { useShortcut } from "./useShortcut.ts";
export {
  countPointedOpen,
  pointAt,
  pointAway,
  pointedCard,
  pointedEnough,
  pointedOpens,
  usePointedEnough,
  POINTED_OPENS_KEY,
  type PointedCard,
} from "./pointed.ts";
