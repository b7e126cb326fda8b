// Global shortcuts: system-wide key combinations. A press arrives in the main window as the host
// event "global-shortcut" with {shortcut, state}.
import { hostEvents, pluginCommands } from "../host";
import { call, requireRuntime } from "./shell";

export interface ShortcutEvent {
  shortcut: string;
  state: "Pressed" | "Released";
}

const handlers = new Map<string, (event: ShortcutEvent) => void>();
let listening: Promise<() => void> | null = null;

function ensureListening(): Promise<() => void> {
  if (!listening) {
    listening = requireRuntime()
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
  await call(pluginCommands.shortcutRegister, { shortcut });
  handlers.set(shortcut, handler);
}

export async function unregister(shortcut: string): Promise<void> {
  handlers.delete(shortcut);
  await call(pluginCommands.shortcutUnregister, { shortcut });
}

export async function isRegistered(shortcut: string): Promise<boolean> {
  return (await call(pluginCommands.shortcutIsRegistered, { shortcut })) === true;
}
