// The update flow: ask the host's updater for a newer signed build, download and install it in the
// background, then offer a restart. One check at a time per window; only the main window runs the
// timed checks.
import { hostInvoke, hostSetting, inDesktopShell, loadAppInfo, loadProcess, loadUpdater, onWindowFocus } from "../../core/bridge/index.ts";
import { joinResetAll, linkSet } from "../../core/links/index.ts";
import type { UpdateInfo, UpdateProgress } from "../../core/bridge/plugins/updater.ts";
import { updaterIdle, useUpdaterStatus, type UpdaterStatus } from "./store.ts";
import { updateTexts } from "./texts.ts";

/** The parts of the updater plug-in the flow uses. */
export interface UpdaterPlugin {
  check: () => Promise<UpdateInfo | null>;
  downloadAndInstall: () => Promise<void>;
  onProgress: (callback: (progress: UpdateProgress) => void) => Promise<() => void>;
}

export interface UpdateDeps {
  inShell: boolean;
  /** This build updates itself: the host was built with an update feed and key. */
  updates: boolean;
  updater: () => Promise<UpdaterPlugin>;
  /** The host's `relaunch_fresh`: a new copy from the app folder, this one ends. */
  relaunch: () => Promise<unknown>;
  /** The process plug-in's own restart, when the relaunch fails. */
  processRestart: () => Promise<void>;
  version: () => Promise<string>;
  /** Follows this window's focus. */
  onFocus: (callback: (focused: boolean) => void) => () => void;
  log: (...args: unknown[]) => void;
}

export const updateDeps = linkSet<UpdateDeps>({
  inShell: inDesktopShell,
  updates: hostSetting("updates") !== "no",
  updater: loadUpdater,
  relaunch: () => hostInvoke("relaunch_fresh"),
  processRestart: async () => (await loadProcess()).relaunch(),
  version: async () => (await loadAppInfo()).getVersion(),
  onFocus: onWindowFocus,
  log: (...args) => console.error(...args),
});

/** Whether this build updates itself. */
export const buildUpdates = (): boolean => updateDeps().updates;

export const firstCheckMs = 15_000;
export const checkEveryMs = 30 * 60_000;
export const recheckAfterMs = 10 * 60_000;

let running: Promise<void> | null = null;
let userStarted = false;
let lastStart: number | null = null;
let stopChecks: () => void = () => {};
let checksStarted = false;

// A test's reset puts the window back as it started: no check running, timed checks not started.
joinResetAll(() => {
  running = null;
  userStarted = false;
  lastStart = null;
  stopChecks();
  stopChecks = () => {};
  checksStarted = false;
  useUpdaterStatus.setState({ ...updaterIdle });
});

const set = (patch: Partial<UpdaterStatus>) => useUpdaterStatus.setState(patch);

/** The sentence a failed check shows. */
export function updateErrorText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  if (typeof error === "string" && error !== "") return error;
  return updateTexts.somethingWrong;
}

/**
 * One check. Concurrent calls share the running one; a user-started call joining an automatic one
 * makes its failure show.
 */
export function checkForUpdates(userStartedCheck = false): Promise<void> {
  if (!updateDeps().inShell || !updateDeps().updates || useUpdaterStatus.getState().phase === "ready") return Promise.resolve();
  if (userStartedCheck) userStarted = true;
  if (running) return running;
  running = runUpdateCheck().finally(() => {
    running = null;
    userStarted = false;
  });
  return running;
}

/** Asks for an update, fetches and installs it; failures are told only when the user asked. */
export async function runUpdateCheck(): Promise<void> {
  lastStart = Date.now();
  set({ phase: "checking", error: null, progress: null });
  try {
    const updater = await updateDeps().updater();
    const update = await updater.check();
    if (!update) {
      set({ phase: "current", version: null, notes: null });
      return;
    }
    set({ phase: "downloading", version: update.version, notes: update.body || null });
    const stop = await updater.onProgress((progress) => set({ progress }));
    try {
      await updater.downloadAndInstall();
    } finally {
      stop();
    }
    set({ phase: "ready", progress: null });
  } catch (failure) {
    updateDeps().log("[updater]", failure);
    if (userStarted) set({ phase: "error", error: updateErrorText(failure), version: null, notes: null, progress: null });
    else set({ ...updaterIdle });
  }
}

/**
 * The timed checks of the main window, once: 15 s after the start, then every 30 minutes, and on
 * focus or when the page shows again while the last check started at least 10 minutes ago.
 */
export function startUpdateChecks(): void {
  if (!updateDeps().inShell || !updateDeps().updates || checksStarted) return;
  checksStarted = true;
  const first = setTimeout(() => void checkForUpdates(), firstCheckMs);
  const every = setInterval(() => void checkForUpdates(), checkEveryMs);
  const again = () => {
    if (typeof document !== "undefined" && document.visibilityState !== "visible") return;
    // Before the first check, the first check is still on its way.
    if (lastStart === null || Date.now() - lastStart < recheckAfterMs) return;
    void checkForUpdates();
  };
  const stopFocus = updateDeps().onFocus((focused) => {
    if (focused) again();
  });
  const onVisible = () => again();
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", onVisible);
  if (typeof window !== "undefined") window.addEventListener("focus", onVisible);
  let stopped = false;
  stopChecks = () => {
    if (stopped) return;
    stopped = true;
    clearTimeout(first);
    clearInterval(every);
    stopFocus();
    if (typeof document !== "undefined") document.removeEventListener("visibilitychange", onVisible);
    if (typeof window !== "undefined") window.removeEventListener("focus", onVisible);
  };
}

/**
 * Restarts into the installed update: the host's relaunch, else the process plug-in's restart. When
 * both fail the user is told, so a click on "Restart" never just does nothing.
 */
export async function restartToUpdate(onFailure?: (error: unknown) => void): Promise<void> {
  if (!updateDeps().inShell) return;
  try {
    await updateDeps().relaunch();
    return;
  } catch (failure) {
    updateDeps().log("[updater]", failure);
  }
  try {
    await updateDeps().processRestart();
  } catch (failure) {
    updateDeps().log("[updater]", failure);
    onFailure?.(failure);
  }
}

/** The app's version as the host tells it; null outside the desktop shell or on failure. */
export async function appVersion(): Promise<string | null> {
  if (!updateDeps().inShell) return null;
  try {
    return await updateDeps().version();
  } catch {
    return null;
  }
}
