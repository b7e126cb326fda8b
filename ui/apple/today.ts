// Today's events while the calendar is on: a "now" renewed every minute, one query per local day.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { linkSet } from "../core/links/index.ts";
import { appleEvents, type AppleEvent } from "./bridge.ts";
import { calendarSettingsStore } from "./calendarSettings.ts";
import { useAppleStatus } from "./hooks.ts";
import { nextLocalMidnight, todayEventsFrom, type TodayEvents } from "./model/events.ts";

export const NOW_EVERY_MS = 60_000;
export const todayEventsKey = (now: number) => ["apple", "events", new Date(now).toDateString()] as const;

export type TodayDeps = { events: typeof appleEvents; now: () => number };
export const todayDeps = linkSet<TodayDeps>({ events: appleEvents, now: () => Date.now() });

export function useCalendarOn(): boolean {
  const status = useAppleStatus().data;
  const enabled = useStore(calendarSettingsStore, (s) => s.enabled);
  return status?.available === true && status.calendar === "granted" && enabled;
}

export function useTodayEvents(): TodayEvents {
  const on = useCalendarOn();
  const hidden = useStore(calendarSettingsStore, (s) => s.hidden);
  const [now, setNow] = useState(() => todayDeps().now());
  useEffect(() => {
    if (!on) return;
    setNow(todayDeps().now());
    const timer = setInterval(() => setNow(todayDeps().now()), NOW_EVERY_MS);
    return () => clearInterval(timer);
  }, [on]);
  const midnight = nextLocalMidnight(now);
  const query = useQuery({
    queryKey: todayEventsKey(now),
    queryFn: () => todayDeps().events(todayDeps().now(), nextLocalMidnight(todayDeps().now())),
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
