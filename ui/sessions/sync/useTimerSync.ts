// The main window's timer sync: while signed in, the desktop follows the timer (menu bar, chimes,
// notices, the sleep guard). Mounted once by the signed-in main window; no other window runs it.
import { useEffect, useRef } from "react";
import { notify, setTiming, setTrayState } from "../../core/bridge/index.ts";
import { useActiveSession, useSessionBreak } from "../activeSession.ts";
import { timerDeps } from "../links.ts";
import { nextSyncDelay } from "../ticking.ts";
import { playChime } from "./chime.ts";
import { trayPayload } from "./model/tray.ts";
import { announceBreakEnd, freshMemory, syncTick, type SyncMemory, type SyncOutlets } from "./sync.ts";

const outlets = (memory: SyncMemory): SyncOutlets => ({
  storage: localStorage,
  chime: (kind) => void playChime(kind),
  notify: (title, body) => void notify(title, body),
  setTiming,
  // A menu bar that did not take its states is handed them again at the next tick.
  setTrayState: (payload, next) =>
    void setTrayState(payload, next).then((held) => {
      if (!held) memory.tray = null;
    }),
});

export function useTimerSync(): void {
  const session = useActiveSession().data ?? null;
  const brk = useSessionBreak();
  const memory = useRef<SyncMemory>(freshMemory());
  const out = useRef<SyncOutlets>(outlets(memory.current));

  // Each change of the session or break, then each second (and just past a phase change due within
  // one) while the window is hidden too. The ticks call the sync directly: the menu bar's title turns
  // every second all day long, and a render of the page for it would cost more than the title does.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tick = () => {
      const now = timerDeps().now();
      syncTick(session, brk, now, memory.current, out.current);
      timer = setTimeout(tick, nextSyncDelay(session, now));
    };
    tick();
    return () => clearTimeout(timer);
  }, [session, brk]);

  // Signing out (or the layout going away) leaves no timer in the menu bar and nothing keeping the
  // system awake.
  useEffect(
    () => () => {
      setTiming(false);
      void setTrayState(trayPayload(null, null, 0));
    },
    [],
  );

  // A standalone break's end still ahead is announced by a timer at its end; a new session or break
  // cancels it.
  useEffect(() => {
    if (session || !brk) return;
    const until = brk.until;
    const wait = until - timerDeps().now();
    if (!(wait > 0) || until === memory.current.announcedBreakEnd) return;
    const timer = setTimeout(() => {
      if (memory.current.announcedBreakEnd !== until) announceBreakEnd(brk, memory.current, out.current);
    }, wait);
    return () => clearTimeout(timer);
  }, [session, brk]);
}

/** Renders nothing; mounts the sync. */
export function TimerSync() {
  useTimerSync();
  return null;
}
