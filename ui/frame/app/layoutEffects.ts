// The app-wide effects the main layout runs while it is mounted.
import { focusManager, useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { emitAppEvent, notify, onAppEvent, onTrayAction, onWindowFocus, onWindowHidden, primeNotifications } from "../../core/bridge/index.ts";
import { stopTimer, toggleTimer } from "../../sessions/index.ts";
import { getHub } from "../../core/hub/session.ts";
import { useUiStore } from "../../core/stores/uiStore.ts";
import { reloadUiFromStorage } from "../../core/stores/storageSync.ts";
import { applyTheme, readThemeSetting, storedTheme } from "../../core/theme/theme.ts";
import { activeSessionKey, useActiveSessionQuery, useMe } from "./queries.ts";
import { trayFollow } from "./trayFollow.ts";
import type { TaskRef } from "../../sessions/model/index.ts";

export const HIDDEN_NOTICE_KEY = "vantle.hiddenNotice";
export const hiddenNotice = {
  title: "Vantle is still running",
  body: "Find it in the menu bar. Quit from there when you want it gone.",
} as const;

/** The first close of the window ever tells the user where the app went. */
export function noticeFirstHide(storage: Storage = localStorage, show = notify): void {
  try {
    if (storage.getItem(HIDDEN_NOTICE_KEY) !== null) return;
    storage.setItem(HIDDEN_NOTICE_KEY, "1");
  } catch {
    return;
  }
  void show(hiddenNotice.title, hiddenNotice.body);
}

/** The user's settings theme wins over the stored one when they differ. */
export function useSettingsTheme(): void {
  const theme = useMe().data?.settings?.theme;
  useEffect(() => {
    if (theme === undefined) return;
    const wanted = readThemeSetting(theme);
    if (wanted !== storedTheme()) applyTheme(wanted);
  }, [theme]);
}

/** Remembers the last board in the user's settings when it changes after the first render. */
export function useLastBoard(): void {
  const boardKey = useUiStore((s) => s.boardKey);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (boardKey !== null)
      getHub()
        .updateSettings({ last_board: boardKey })
        .catch(() => {});
  }, [boardKey]);
}

/** The task tray moves with the timer to the task the running session moved to. */
export function useTrayFollowsTimer(): void {
  const running = useActiveSessionQuery().data ?? null;
  const open = useUiStore((s) => s.openTask);
  const last = useRef<TaskRef | null>(null);
  useEffect(() => {
    const next = trayFollow(last.current, running, open);
    last.current = next.last;
    if (!next.show) return;
    // The list the tray walks stays the one chosen.
    const ui = useUiStore.getState();
    ui.walkTray(next.show, ui.trayWalk);
  }, [running, open]);
}

/** Window and host listeners, once per layout. */
export function useWindowListeners(): void {
  const qc = useQueryClient();
  useEffect(() => {
    void primeNotifications();
    const stops = [
      onTrayAction((action) => void (action === "toggle" ? toggleTimer() : stopTimer())),
      onAppEvent("quick-acted", () => {
        reloadUiFromStorage();
        void qc.invalidateQueries({ queryKey: activeSessionKey });
        void qc.invalidateQueries({ queryKey: ["sessions"] });
        void qc.invalidateQueries({ queryKey: ["tasks"] });
      }),
      onWindowFocus((focused) => focusManager.setFocused(focused)),
      onWindowHidden(() => noticeFirstHide()),
    ];
    return () => {
      for (const stop of stops) stop();
    };
  }, [qc]);
}

export { emitAppEvent };
