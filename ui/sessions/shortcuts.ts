// What the timer keys do in the main window: start · pause · resume, interruption, stop, switch task
// and the running task's tray.
import { inDesktopShell, toggleMiniTimer } from "../core/bridge/index.ts";
import { registerShortcutHandler, runStartAction, shortcutTexts, type ShortcutContext } from "../core/shortcuts/index.ts";
import { showToast } from "../core/toast/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import { cachedActiveSession, cachedBreak } from "./activeSession.ts";
import { sendSessionEvent, toggleTimer } from "./events.ts";
import { timerDeps, timerLinks } from "./links.ts";
import { foldAt } from "./receipt.ts";
import { useSessionsStore } from "./store.ts";
import { startTimer } from "./start.ts";
import { stopTimer } from "./stop.ts";

/** Timer keys act with no dialog open, or over the task detail while a timer runs. */
function timerKeyQuiet(context: ShortcutContext, timerRuns: boolean): boolean {
  return context.dialogOpen && (!timerRuns || context.otherDialogOpen);
}

function phaseNow(): string | null {
  const session = cachedActiveSession();
  return session ? foldAt(session, timerDeps().now()).phase : null;
}

export function onToggleKey(context: ShortcutContext): void {
  const session = cachedActiveSession();
  if (timerKeyQuiet(context, session !== null)) return;
  const target = context.event.target;
  if (target instanceof HTMLElement && target.matches('button, [role="switch"]')) target.blur();
  context.claim();
  if (session) {
    if (phaseNow() === "bell") void sendSessionEvent("overtime");
    else void toggleTimer();
    return;
  }
  if (useSessionsStore.getState().receipt) return;
  const pause = cachedBreak();
  if (pause?.task_id && pause.board_id && pause.connection_id) {
    void startTimer({
      connection_id: pause.connection_id,
      board_id: pause.board_id,
      board_name: pause.board_name ?? null,
      task_id: pause.task_id,
      task_title: pause.task_title ?? null,
      ...(timerLinks().startsPrivate() ? { private: true } : {}),
    });
    return;
  }
  useUiStore.getState().go("focus");
  runStartAction();
}

export function onInterruptKey(context: ShortcutContext): void {
  const session = cachedActiveSession();
  if (!session || timerKeyQuiet(context, true)) return;
  const phase = phaseNow();
  if (phase !== "focus" && phase !== "bell" && phase !== "overtime") return;
  context.claim();
  void sendSessionEvent("pause");
}

export function onStopKey(context: ShortcutContext): void {
  const session = cachedActiveSession();
  if (!session || timerKeyQuiet(context, true)) return;
  context.claim();
  const ui = useUiStore.getState();
  if (ui.openTask) {
    ui.showTask(null);
    void stopTimer({ stay: true });
  } else void stopTimer();
}

export function onSwitchKey(context: ShortcutContext): void {
  context.claim();
  if (!cachedActiveSession()) {
    showToast("info", shortcutTexts.noTimer);
    return;
  }
  const ui = useUiStore.getState();
  ui.go("focus");
  useSessionsStore.getState().setSwitching(true);
}

const sameTask = (a: { connection_id: unknown; board_id: unknown; task_id: unknown }, b: { connection_id: unknown; board_id: unknown; task_id: unknown }) =>
  String(a.connection_id) === String(b.connection_id) && a.board_id === b.board_id && a.task_id === b.task_id;

export function onTaskTrayKey(context: ShortcutContext): void {
  context.claim();
  const session = cachedActiveSession();
  const ui = useUiStore.getState();
  if (ui.openTask && (!session || sameTask(ui.openTask, session))) {
    ui.showTask(null);
    return;
  }
  if (session && session.task_id && session.board_id && session.connection_id !== null) {
    ui.showTask({ connection_id: session.connection_id, board_id: session.board_id, task_id: session.task_id, title: session.task_title ?? "" });
    return;
  }
  showToast("info", shortcutTexts.noTimerTray);
}

/** The mini timer, opened from the main window where no menu-bar icon opens it; only the desktop app has it. */
export function onMiniTimerKey(context: ShortcutContext): void {
  if (!inDesktopShell) return;
  context.claim();
  toggleMiniTimer();
}

/** Registers the timer keys; returns their removal. */
export function installTimerKeys(): () => void {
  const removals = [
    registerShortcutHandler("toggle", onToggleKey),
    registerShortcutHandler("interrupt", onInterruptKey),
    registerShortcutHandler("stop", onStopKey),
    registerShortcutHandler("switchTask", onSwitchKey),
    registerShortcutHandler("taskTray", onTaskTrayKey),
    registerShortcutHandler("miniTimer", onMiniTimerKey),
  ];
  return () => removals.forEach((remove) => remove());
}
