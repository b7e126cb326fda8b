// Today's events while the calendar is on: a "now" renewed every minute, one query per local day.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { appleEvents, type AppleEvent } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import { useAppleStatus } from "./hooks.ts";
import { nextLocalMidnight, todayEventsFrom, type TodayEvents } from "./model/events.ts";

export const NOW_EVERY_MS = 60_000;
export const todayEventsKey = (now: number) => ["apple", "events", new Date(now).toDateString()] as const;

export type TodayDeps = { events: typeof appleEvents; now: () => number };
const real: TodayDeps = { events: appleEvents, now: () => Date.now() };
let deps = real;
export const setTodayDeps = (next: Partial<TodayDeps> | null) => {
  deps = next ? { ...real, ...next } : real;
};

export function useCalendarOn(): boolean {
  const status = useAppleStatus().data;
  const enabled = useStore(calendarSettingsStore, (s) => s.enabled);
  return status?.available === true && status.calendar === "granted" && enabled;
}

export function useTodayEvents(): TodayEvents {
  const on = useCalendarOn();
  const hidden = useStore(calendarSettingsStore, (s) => s.hidden);
  const [now, setNow] = useState(() => deps.now());
  useEffect(() => {
    if (!on) return;
    setNow(deps.now());
    const timer = setInterval(() => setNow(deps.now()), NOW_EVERY_MS);
    return () => clearInterval(timer);
  }, [on]);
  const midnight = nextLocalMidnight(now);
  const query = useQuery({
    queryKey: todayEventsKey(now),
    queryFn: () => deps.events(deps.now(), nextLocalMidnight(deps.now())),
    enabled: on,
    retry: false,
    staleTime: 60_000,
    refetchInterval: 5 * 60_000,
    refetchOnWindowFocus: true,
  });
  if (!on || !query.data) {
    const failed = on && query.isError;
    return {
      on,
      events: [],
      pending: on && query.isPending,
      error: failed ? (query.error instanceof Error ? query.error.message : String(query.error)) : null,
      elsewhere: 0,
    };
  }
  const { events, elsewhere } = todayEventsFrom(query.data as AppleEvent[], now, midnight, hidden);
  return { on, events, pending: false, error: null, elsewhere };
}

export const useCalendarEvents = (): AppleEvent[] => useTodayEvents().events;
