// desktopBridge: the one module through which screens reach the desktop shell — windows, the menu-bar
// item, panels, notifications, links and messages between windows. Each export also has a behaviour
// in a plain browser (nothing, a neutral answer, or a browser facility), so the same page runs there.
// No export lets a failure reach its caller, except openExternal inside the shell (and
// openInProvider when its web-address fallback fails there).
import { hostCommands as commands, pluginCommands, type CommandName } from "./commands.ts";
import { hostEvents, hostRuntime, windowEvents, type VantleRuntime } from "./host";
import { loadOpener } from "./plugins";

// ---- fixed when the module loads (one copy per window) --------------------------------------------

const runtime: VantleRuntime | undefined = hostRuntime();

export const inDesktopShell: boolean = runtime !== undefined;

const fragment: string = typeof window !== "undefined" ? window.location.hash : "";

export const isQuickWindow: boolean = fragment === "#quick";
export const isMiniWindow: boolean = fragment === "#mini";
const teamMatch = /^#team=(\d+)$/.exec(fragment);
const teamId = teamMatch ? Number(teamMatch[1]) : NaN;
export const teamWindowSpace: number | null = Number.isSafeInteger(teamId) ? teamId : null;
export const isTeamWindow: boolean = teamWindowSpace !== null;

// Between browser tabs of the same origin; the desktop shell carries app-wide events instead.
const channel: BroadcastChannel | null = !inDesktopShell && typeof BroadcastChannel !== "undefined" ? openChannel() : null;

function openChannel(): BroadcastChannel | null {
  try {
    const opened = new BroadcastChannel("vantle");
    // Under Node (tests, tools) an open channel would keep the process alive; browsers have no unref.
    (opened as { unref?: () => void }).unref?.();
    return opened;
  } catch {
    return null;
  }
}

// ---- memory kept between calls --------------------------------------------------------------------

let lastTiming: boolean | undefined;
let lastTray = "";
let notificationPermission: "unknown" | "granted" | "denied" = "unknown";
let lastCursor = "default";

// ---- helpers --------------------------------------------------------------------------------------

type Stop = () => void;
const noop: Stop = () => {};

/** Calls the host; a runtime that throws instead of rejecting is turned into a rejection. */
function send(shell: VantleRuntime, command: CommandName, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return Promise.resolve(shell.invoke(command, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Sends and forgets: the answer and any failure are dropped. */
function fire(command: CommandName, args?: Record<string, unknown>): void {
  if (!runtime) return;
  send(runtime, command, args).catch(() => {});
}

function safely(fn: () => void): void {
  try {
    fn();
  } catch {
    // a listener's remover that fails has nothing left to undo
  }
}

/**
 * Starts a registration that completes later and returns its stop function at once. Stopping before
 * the registration completes removes the listener as soon as it does; stopping twice does no harm.
 */
function listening(register: () => Promise<Stop>): Stop {
  let stopped = false;
  let remover: Stop | null = null;
  let started: Promise<Stop>;
  try {
    started = Promise.resolve(register());
  } catch (error) {
    started = Promise.reject(error);
  }
  started.then(
    (remove) => {
      if (stopped) safely(remove);
      else remover = remove;
    },
    () => {},
  );
  return () => {
    if (stopped) return;
    stopped = true;
    const remove = remover;
    remover = null;
    if (remove) safely(remove);
  };
}

function listenTo(shell: VantleRuntime, event: string, handler: (payload: unknown) => void): Stop {
  return listening(() => shell.listen(event, (e) => handler(e.payload)));
}

// ---- timing and the menu-bar item -----------------------------------------------------------------

/** Tells the host whether a timer runs; sent only when it differs from what this window last sent. */
export function setTiming(active: boolean): void {
  if (!runtime || lastTiming === active) return;
  lastTiming = active;
  send(runtime, commands.setTiming, { active }).catch(() => {
    if (lastTiming === active) lastTiming = undefined;
  });
}

/** What the menu bar shows: its title and the toggle and stop entries. */
export interface TrayPayload {
  title: string;
  toggle_label: string;
  toggle_enabled: boolean;
  stop_enabled: boolean;
}

/** A later menu-bar state: shown `after` ms after the call that hands it over. */
export interface TrayStep extends TrayPayload {
  after: number;
}

const trayArgs = (state: TrayPayload) => ({
  title: state.title,
  toggleLabel: state.toggle_label,
  toggleEnabled: state.toggle_enabled,
  stopEnabled: state.stop_enabled,
});

/**
 * The menu-bar title and menu, and the states that follow it at their times (`next`; the host shows
 * each in turn until the next call). Sent only when it differs from what this window last sent.
 * Answers false when the send failed (it is then sent again even unchanged), else true.
 */
export async function setTrayState(state: TrayPayload, next: readonly TrayStep[] = []): Promise<boolean> {
  if (!runtime) return true;
  let text: string;
  try {
    text = JSON.stringify([
      state.title,
      state.toggle_label,
      state.toggle_enabled,
      state.stop_enabled,
      next.map((s) => [s.after, s.title, s.toggle_label, s.toggle_enabled, s.stop_enabled]),
    ]);
  } catch {
    return true;
  }
  if (text === lastTray) return true;
  lastTray = text;
  try {
    await send(
      runtime,
      commands.setTrayState,
      next.length ? { ...trayArgs(state), next: next.map((s) => ({ after: s.after, ...trayArgs(s) })) } : trayArgs(state),
    );
    return true;
  } catch {
    if (lastTray === text) lastTray = "";
    return false;
  }
}

/** Seconds since the user's last input, or null when unknown (and always outside the shell). */
export async function systemIdleSeconds(): Promise<number | null> {
  if (!runtime) return null;
  try {
    const seconds = await send(runtime, commands.systemIdleSeconds);
    return typeof seconds === "number" && Number.isFinite(seconds) && seconds >= 0 ? seconds : null;
  } catch {
    return null;
  }
}

/** The menu-bar menu's "toggle" and "stop" items. */
export function onTrayAction(callback: (action: "toggle" | "stop") => void): Stop {
  if (!runtime) return noop;
  return listenTo(runtime, hostEvents.trayAction, (payload) => {
    if (payload === "toggle" || payload === "stop") callback(payload);
  });
}

// ---- this window ----------------------------------------------------------------------------------

/** The user asked to close this window; the host hides it instead, and the bridge never closes it. */
export function onWindowHidden(callback: () => void): Stop {
  if (!runtime) return noop;
  return listenTo(runtime, windowEvents.closeRequested, () => callback());
}

/** True when this window gains the focus, false when it loses it. */
export function onWindowFocus(callback: (focused: boolean) => void): Stop {
  if (!runtime) return noop;
  const stopFocus = listenTo(runtime, windowEvents.focus, () => callback(true));
  const stopBlur = listenTo(runtime, windowEvents.blur, () => callback(false));
  return () => {
    stopFocus();
    stopBlur();
  };
}

/** This window's cursor icon; set only when it differs from the last one set. */
export function windowCursor(icon: string): void {
  if (!runtime || icon === lastCursor) return;
  lastCursor = icon;
  fire(pluginCommands.setCursorIcon, { value: icon });
}

// ---- app-wide events ------------------------------------------------------------------------------

export function onAppEvent(name: string, callback: () => void): Stop {
  if (!runtime) return noop;
  return listenTo(runtime, name, () => callback());
}

export async function emitAppEvent(name: string): Promise<void> {
  if (!runtime) return;
  try {
    await runtime.emit(name);
  } catch {
    // no window listening is no failure of the sender's
  }
}

/** Messages between windows; outside the shell, between tabs of the same origin. */
export function onBus(name: string, callback: (payload: unknown) => void): Stop {
  if (runtime) return listenTo(runtime, name, callback);
  if (!channel) return noop;
  const bus = channel;
  const onMessage = (event: MessageEvent) => {
    const data = event.data as { name?: unknown; payload?: unknown } | null;
    if (data && typeof data === "object" && data.name === name) callback(data.payload);
  };
  bus.addEventListener("message", onMessage);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    bus.removeEventListener("message", onMessage);
  };
}

export async function emitBus(name: string, payload: unknown = null): Promise<void> {
  if (runtime) {
    try {
      await runtime.emit(name, payload);
    } catch {
      // dropped, as for emitAppEvent
    }
    return;
  }
  try {
    channel?.postMessage({ name, payload });
  } catch {
    // a payload the channel cannot clone is dropped
  }
}

// ---- panels and windows ---------------------------------------------------------------------------

export function toggleQuickPanel(): void {
  fire(commands.toggleQuick);
}

export function closeQuickPanel(): void {
  fire(commands.closeQuick);
}

export function showMainWindow(): void {
  fire(commands.showMainWindow);
}

export function closeMiniTimer(): void {
  fire(commands.closeMini);
}

export function miniToQuick(): void {
  fire(commands.miniToQuick);
}

/** Opens the mini timer from the main window, as a click on the menu-bar icon does (or closes it). */
export function toggleMiniTimer(): void {
  fire(commands.toggleMini);
}

/**
 * False in a panel the host could not make see-through (a screen without a compositor): the page
 * then paints its window edge to edge, square, rather than leaving parts of it clear.
 */
export const windowSeeThrough: boolean = runtime?.settings?.transparent !== "no";

/** Opens (or brings forward) the team window of a space; true when the host did. */
export async function openTeamWindow(workspaceId: number, name: string): Promise<boolean> {
  if (!runtime) return false;
  try {
    await send(runtime, commands.openTeamWindow, { workspaceId, title: `${name} · Team` });
    return true;
  } catch {
    return false;
  }
}

export function setTeamWindowOnTop(onTop: boolean): void {
  fire(commands.teamWindowOnTop, { onTop });
}

// ---- notifications --------------------------------------------------------------------------------

async function askNotificationPermission(shell: VantleRuntime): Promise<boolean> {
  if ((await send(shell, pluginCommands.isNotificationGranted)) === true) return true;
  try {
    return (await send(shell, pluginCommands.requestNotification)) === "granted";
  } catch {
    return false;
  }
}

/** A system notification; asks for permission once per page life when it is not yet known. */
export async function notify(title: string, body: string): Promise<void> {
  if (runtime) {
    try {
      if (notificationPermission === "unknown") {
        // A failed check leaves the permission unknown, so the next notice asks again.
        notificationPermission = (await askNotificationPermission(runtime)) ? "granted" : "denied";
      }
      if (notificationPermission === "granted") {
        await send(runtime, pluginCommands.notify, { title, body });
      }
    } catch {
      // a notice that cannot be shown is dropped
    }
    return;
  }
  try {
    if (typeof Notification === "undefined") return;
    if (Notification.permission === "default") await Notification.requestPermission();
    if (Notification.permission === "granted") new Notification(title, { body });
  } catch {
    // the browser refused; nothing to show
  }
}

/** Asks for notification permission ahead of the first notice (each call asks again). */
export async function primeNotifications(): Promise<void> {
  if (!runtime) return;
  try {
    notificationPermission = (await askNotificationPermission(runtime)) ? "granted" : "denied";
  } catch {
    notificationPermission = "denied";
  }
}

// ---- links ----------------------------------------------------------------------------------------

/** Opens a URL in the system's default app for it. Inside the shell a refusal reaches the caller. */
export async function openExternal(url: string): Promise<void> {
  if (runtime) {
    const opener = await loadOpener();
    await opener.openUrl(url);
    return;
  }
  try {
    window.open(url, "_blank", "noopener");
  } catch {
    // a blocked pop-up is the browser's affair
  }
}

/** Opens the provider's own app through its link when there is one, else (or when that fails) the web address. */
export async function openInProvider(webUrl: string, appLink?: string | null): Promise<void> {
  if (runtime && appLink) {
    try {
      const opener = await loadOpener();
      await opener.openUrl(appLink);
      return;
    } catch {
      // the provider's app is not installed (or the link was refused): use the web address
    }
  }
  await openExternal(webUrl);
}
