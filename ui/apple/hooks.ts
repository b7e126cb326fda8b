// The Apple status and the calendars, in the shared cache.
import { useQuery } from "@tanstack/react-query";
import { appleDeps } from "./deps.ts";

export const appleKeys = { status: ["apple", "status"] as const, calendars: ["apple", "calendars"] as const };

export function useAppleStatus() {
  return useQuery({ queryKey: appleKeys.status, queryFn: () => appleDeps().status(), staleTime: 0, refetchOnWindowFocus: "always" });
}

export function useAppleCalendars(enabled: boolean) {
  return useQuery({ queryKey: appleKeys.calendars, queryFn: () => appleDeps().calendars(), enabled, retry: false, staleTime: 60_000 });
}
