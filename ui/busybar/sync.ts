// The drawing loop of the main window: while a timer or a standalone break runs and the link is on,
// it claims the bar, draws the screen whenever it looks different, and looks again at the next
// change of the clock or every 10 s; with nothing to show it clears the bar and lets it go.
import { skipToken, useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { inDesktopShell } from "../core/bridge/index.ts";
import { queryClient } from "../core/cache/queryClient.ts";
import { placeholderKey, queryKeys } from "../core/cache/queryKeys.ts";
import type { BusyBarSettings } from "../core/stores/index.ts";
import { useUiStore } from "../core/stores/uiStore.ts";
import type { Break, Session } from "../sessions/model/index.ts";
import { useActiveSession, useSessionBreak } from "../sessions/index.ts";
import { useMyQueue } from "../teams/queue/index.ts";
import { queueBadge } from "./badge.ts";
import { useBusyBarInput } from "./input.ts";
import { barLinks } from "./links.ts";
import { barHandedBack, composeBreakScreen, composeTimerScreen, LOOK_AGAIN_MS, nextStepDelay, readBarPause, resetFreshCount } from "./model/index.ts";
import { barDrawn, claimBusyBar, clearBusyBar, drawBusyBar, releaseBusyBar } from "./request.ts";

/** The running session of the query's answer, or null. */
function runningOf(data: Session | null | undefined): Session | null {
  return data && data.status === "running" ? data : null;
}

/** Ends a hand-back that is over: a timed one at its time, one until the timer stops once none runs. */
function usePauseExpiry(pause: unknown, answered: boolean, running: boolean): void {
  useEffect(() => {
    const p = readBarPause(pause);
    const end = () => useUiStore.getState().setBusyBar({ pause: null });
    if (p === null) return;
    if ("untilStop" in p) {
      if (answered && !running) end();
      return;
    }
    if (!("until" in p)) return;
    const timer = setTimeout(end, Math.max(0, p.until - barLinks().now()));
    return () => clearTimeout(timer);
  }, [pause, answered, running]);
}

/** The shared queues of the shared work's space, as the cache holds them. */
function useCachedSharedQueues(workspace: number | null): unknown {
  return useQuery({ queryKey: workspace !== null ? queryKeys.sharedQueues(workspace) : placeholderKey("sharedQueues"), queryFn: skipToken }, queryClient).data;
}

export function useBusyBarSync(): void {
  const settings = useUiStore((s) => s.busyBar);
  const active = useActiveSession();
  const brk = useSessionBreak();
  const sharedWork = useUiStore((s) => s.sharedWork);
  const queueTask = useUiStore((s) => s.queueTask);
  const myQueue = useMyQueue().data;
  const sharedQueues = useCachedSharedQueues(sharedWork?.workspace_id ?? null);
  const session = runningOf(active.data);

  usePauseExpiry(settings.pause, active.isSuccess, session !== null);
  useBusyBarInput(settings);

  // The drawing last sent, as JSON text; null when nothing of this loop is on the bar.
  const drawing = useRef<string | null>(null);
  const lastSettings = useRef<BusyBarSettings>(settings);
  lastSettings.current = settings;

  useEffect(() => {
    if (!inDesktopShell) return;
    const up = () => drawing.current !== null || barDrawn();
    const off = async () => {
      if (up()) {
        drawing.current = null;
        await clearBusyBar(settings);
      }
    };
    if (!settings.enabled || barHandedBack(settings.pause, barLinks().now())) {
      void off();
      releaseBusyBar();
      return;
    }

    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const later = (ms: number) => {
      if (!cancelled) timer = setTimeout(() => void step(), ms);
    };
    const step = async (): Promise<void> => {
      if (cancelled) return;
      const now = barLinks().now();
      if (session === null) resetFreshCount(now);
      const screen = session
        ? composeTimerScreen(session, now, settings, undefined, queueBadge(session, now))
        : brk
          ? composeBreakScreen(brk as Break, now, settings)
          : null;
      if (screen === null) {
        await off();
        if (!cancelled) releaseBusyBar();
        return;
      }
      const mayDrive = await claimBusyBar(false);
      if (cancelled) return;
      if (!mayDrive) {
        await off();
        later(LOOK_AGAIN_MS);
        return;
      }
      const json = JSON.stringify(screen.elements);
      if (json !== drawing.current) {
        drawing.current = json;
        await drawBusyBar(settings, screen.elements);
      }
      later(nextStepDelay(screen.nextChangeAt, barLinks().now()));
    };
    void step();
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [settings, session, brk, sharedWork, queueTask, myQueue, sharedQueues]);

  // Signed out: a clock left on the bar (and repeated by the keeper) would run on for ever.
  useEffect(
    () => () => {
      if (!inDesktopShell) return;
      if (drawing.current !== null || barDrawn()) {
        drawing.current = null;
        void clearBusyBar(lastSettings.current);
      }
      releaseBusyBar();
    },
    [],
  );
}

/** The drawing loop as a component of the signed-in main window. */
export function BusyBarSync(): null {
  useBusyBarSync();
  return null;
}
