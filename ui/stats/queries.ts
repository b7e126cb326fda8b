// The Stats screen's reads and its one write (waving a flag away).
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useState } from "react";
import { queryKeys } from "../core/cache/queryKeys.ts";
import { currentSettings } from "../core/cache/reads.ts";
import { errorText } from "../core/hub/index.ts";
import type { Session, User } from "../core/hub/records.ts";
import { showToast } from "../core/toast/store.ts";
import { statsDeps } from "./deps.ts";
import { dismissedList } from "./model/stats.ts";
import type { Space, SpanStats, Week } from "./model/types.ts";

const spaceQuery = (space: Space) => (space === "all" ? {} : { space });

export function useWeek(start: string | null, tz: string, space: Space) {
  return useQuery({
    queryKey: ["week", start ?? "now", tz, space],
    queryFn: () =>
      statsDeps()
        .hub()
        .week({ ...(start ? { start } : {}), tz, ...spaceQuery(space) }) as Promise<Week>,
    staleTime: 60_000,
  });
}

export function useSpan(from: string, to: string, tz: string, space: Space) {
  return useQuery({
    queryKey: ["stats", from, to, tz, space],
    queryFn: () =>
      statsDeps()
        .hub()
        .stats({ from, to, tz, ...spaceQuery(space) }) as Promise<SpanStats>,
    staleTime: 60_000,
  });
}

export function useStatsDay(day: string, tz: string) {
  return useQuery({
    queryKey: ["statsDay", day, tz],
    queryFn: () => statsDeps().hub().sessions({ from: day, to: day, tz }) as Promise<Session[]>,
    staleTime: 60_000,
  });
}

/**
 * Waving week flags away: each hides at once and stays hidden on this screen; the hub gets the cached
 * list plus every key waved away here. A refusal shows the flag again with the error.
 */
export function useDismissFlags() {
  const qc = useQueryClient();
  const here = useRef(new Set<string>());
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const dismiss = useCallback(
    async (key: string) => {
      here.current.add(key);
      setHidden(new Set(here.current));
      const list = dismissedList(currentSettings(qc).week_dismissed, here.current);
      try {
        const settings = await statsDeps().hub().updateSettings({ week_dismissed: list });
        const me = qc.getQueryData<User>(queryKeys.me);
        if (me) qc.setQueryData<User>(queryKeys.me, { ...me, settings });
        void qc.invalidateQueries({ queryKey: ["week"] });
      } catch (error) {
        here.current.delete(key);
        setHidden(new Set(here.current));
        showToast("error", errorText(error));
      }
    },
    [qc],
  );
  return { hidden, dismiss };
}
