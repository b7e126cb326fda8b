// Global shortcuts: system-wide key combinations. A press arrives in the main window as the host
// event "global-shortcut" with {shortcut, state}.
import { pluginCommands } from "../commands.ts";
import { hostEvents, hostInvoke as call, hostRuntime, notInShellText } from "../host";

export interface ShortcutEvent {
  shortcut: string;
  state: "Pressed" | "Released";
}

const handlers = new Map<string, (event: ShortcutEvent) => void>();
let listening: Promise<() => void> | null = null;

function ensureListening(): Promise<() => void> {
  if (!listening) {
    const runtime = hostRuntime();
    if (!runtime) return Promise.reject(new Error(notInShellText));
    listening = runtime
      .listen(hostEvents.globalShortcut, (e) => {
        const payload = e.payload as Partial<ShortcutEvent> | null;
        if (!payload || typeof payload.shortcut !== "string") return;
        handlers.get(payload.shortcut)?.({
          shortcut: payload.shortcut,
          state: payload.state === "Released" ? "Released" : "Pressed",
        });
      })
      .catch((error: unknown) => {
        listening = null;
        throw error;
      });
  }
  return listening;
}

/** Registers `shortcut` system-wide; `handler` is called on each press. */
export async function register(shortcut: string, handler: (event: ShortcutEvent) => void): Promise<void> {
  await ensureListening();
  handlers.set(shortcut, handler);
  try {
    await call(pluginCommands.shortcutRegister, { shortcut });
  } catch (error) {
    if (handlers.get(shortcut) === handler) handlers.delete(shortcut);
    throw error;
  }
}

export async function unregister(shortcut: string): Promise<void> {
  handlers.delete(shortcut);
  await call(pluginCommands.shortcutUnregister, { shortcut });
}

export async function isRegistered(shortcut: string): Promise<boolean> {
  return (await call(pluginCommands.shortcutIsRegistered, { shortcut })) === true;
}
