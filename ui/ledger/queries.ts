// The Ledger's reads, under the shared cache keys, through the Ledger's hub (replaceable in tests).
import { useQuery } from "@tanstack/react-query";
import { placeholderKey, queryKeys } from "../core/cache/queryKeys.ts";
import { ledgerDeps } from "./deps.ts";
import type { RollupAnswer } from "./model/tracked.ts";

export function useLedgerSessions(status: "unbilled" | "billed") {
  return useQuery({ queryKey: queryKeys.sessions(status), queryFn: () => ledgerDeps().hub().sessions({ status }) });
}

export function useTrackedRollup(zone: string) {
  return useQuery({
    queryKey: queryKeys.trackedDays(zone),
    queryFn: () =>
      ledgerDeps()
        .hub()
        .timeRollups({ grain: "day", tz: zone, status: ["tracked"], by: "board" }) as Promise<RollupAnswer>,
  });
}

export function useUnbilledRollup(zone: string) {
  return useQuery({
    queryKey: ["sessions", "unbilled", "days", zone],
    queryFn: () =>
      ledgerDeps()
        .hub()
        .timeRollups({ grain: "day", tz: zone, status: ["unbilled"] }) as Promise<RollupAnswer>,
  });
}

export function useTrackedEntries(date: string | null, zone: string) {
  return useQuery({
    queryKey: date ? queryKeys.trackedDay(date, zone) : placeholderKey("sessions"),
    queryFn: () => ledgerDeps().hub().sessions({ status: "tracked", from: date!, to: date!, tz: zone }),
    enabled: date !== null,
  });
}

export function useTaskSearch(text: string) {
  return useQuery({
    queryKey: text.length > 1 ? queryKeys.taskSearch(text) : placeholderKey("taskSearch"),
    queryFn: () => ledgerDeps().hub().searchTasks(text, 6),
    enabled: text.length > 1,
    staleTime: 10_000,
    retry: false,
  });
}
