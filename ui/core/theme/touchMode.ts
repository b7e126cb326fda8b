// Touch mode: larger targets and a bottom navigation, by hand or when the window sits on an iPad
// used as a display.
import { useEffect } from "react";
import { create } from "zustand";
import { hostInvoke, inDesktopShell, onBus, onWindowFocus } from "../bridge/index.ts";

export type TouchSetting = "auto" | "on" | "off";
export const TOUCH_KEY = "vantle.touch";

export function readTouchSetting(value: unknown): TouchSetting {
  return value === "on" || value === "off" || value === "auto" ? value : "auto";
}

/** Whether a display's name is an iPad display. */
export function isTouchScreen(name: string | null): boolean {
  if (!name) return false;
  return /sidecar/i.test(name) || name.trim().endsWith("#1766875492");
}

export function touchInEffect(setting: TouchSetting, screen: string | null): boolean {
  return setting === "on" || (setting === "auto" && isTouchScreen(screen));
}

function storedTouch(): TouchSetting {
  try {
    return readTouchSetting(globalThis.localStorage?.getItem(TOUCH_KEY));
  } catch {
    return "auto";
  }
}

type TouchState = { setting: TouchSetting; screen: string | null; set: (setting: TouchSetting) => void };

export const touchMode = create<TouchState>()((set) => ({
  setting: storedTouch(),
  screen: null,
  set: (setting) => {
    try {
      globalThis.localStorage?.setItem(TOUCH_KEY, setting);
    } catch {
      // kept for this window only
    }
    set({ setting });
  },
}));

export function useTouchMode(): boolean {
  return touchMode((s) => touchInEffect(s.setting, s.screen));
}

async function readScreen(): Promise<void> {
  try {
    const monitor = (await hostInvoke("plugin:window|current_monitor")) as { name?: unknown } | null;
    touchMode.setState({ screen: typeof monitor?.name === "string" ? monitor.name : null });
  } catch {
    // the display stays as last read
  }
}

/** Keeps the root's "touch" class in step; inside the shell follows the window's display. */
export function useWatchTouchMode(): void {
  const on = useTouchMode();
  useEffect(() => {
    document.documentElement.classList.toggle("touch", on);
  }, [on]);
  useEffect(() => {
    if (!inDesktopShell) return;
    void readScreen();
    let timer: ReturnType<typeof setTimeout> | null = null;
    const later = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void readScreen(), 400);
    };
    const stopMove = onBus("vantle://move", later);
    const stopFocus = onWindowFocus((focused) => {
      if (focused) later();
    });
    return () => {
      if (timer) clearTimeout(timer);
      stopMove();
      stopFocus();
    };
  }, []);
}

/** The hook `MainLayout` runs. */
export const watchTouchMode = useWatchTouchMode;
