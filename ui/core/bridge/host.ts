// The desktop framework's runtime as the page sees it, and the names the bridge speaks to the host.
// Only ui/bridge touches the runtime; screens use desktopBridge.
import type { CommandName } from "./commands.ts";

/** The object the framework injects into every window at document start. */
export interface VantleRuntime {
  readonly label: string;
  /** What the host hands every page at start (for example the hub a fresh sign-in offers). */
  readonly settings?: Readonly<Record<string, unknown>>;
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: { event: string; payload: unknown }) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
  /** Tells the host this page has drawn its first frame (for a page whose markup says it will). */
  painted?(): void;
}

/** The injected runtime, or undefined in a plain browser (or without a window at all). */
export function hostRuntime(): VantleRuntime | undefined {
  if (typeof window === "undefined") return undefined;
  const runtime = (window as unknown as { __VANTLE__?: Partial<VantleRuntime> }).__VANTLE__;
  if (!runtime || typeof runtime.invoke !== "function" || typeof runtime.listen !== "function") {
    return undefined;
  }
  return runtime as VantleRuntime;
}

/** A text setting the host handed the page at start, or undefined (also outside the desktop shell). */
export function hostSetting(name: string): string | undefined {
  const settings = hostRuntime()?.settings;
  if (!settings || typeof settings !== "object" || !Object.hasOwn(settings, name)) return undefined;
  const value = settings[name];
  return typeof value === "string" ? value : undefined;
}

/**
 * Tells the host the page's own first frame is drawn, so the windows held back at start may load.
 * Only index.html asks the host to wait for it; anywhere else, and outside the shell, nothing happens.
 */
export function reportFirstFrame(): void {
  hostRuntime()?.painted?.();
}

/** Thrown by the host-only interfaces when the page runs outside the desktop shell. */
export const notInShellText = "Vantle is not running in the desktop app.";

/**
 * Calls a host command by name and answers its promise as the host settles it (rejecting with the
 * host's failure value). For the subsystems that call their own commands directly — chimes, relaunch,
 * the BUSY Bar and Apple commands; outside the desktop shell it rejects with `notInShellText`.
 */
export function hostInvoke(command: CommandName, args?: Record<string, unknown>): Promise<unknown> {
  const runtime = hostRuntime();
  if (!runtime) return Promise.reject(new Error(notInShellText));
  try {
    return runtime.invoke(command, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Events the host sends to one window about that window itself (through `listen`): its close
 * request (the host hides the window instead of closing it), and its focus and blur.
 */
export const windowEvents = {
  closeRequested: "vantle://close-requested",
  focus: "vantle://focus",
  blur: "vantle://blur",
} as const;

/** Host events the page listens to. */
export const hostEvents = {
  trayAction: "tray-action",
  globalShortcut: "global-shortcut",
} as const;
