// The sprint's hooks: the hub read (`useSprint`) and the time spent per card while it runs.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useState } from "react";
import { pageHidden, whenShown } from "../../core/app/visibility.ts";
import { useAuthStore } from "../../core/stores/authStore.ts";
import { useActiveSession } from "../../sessions/index.ts";
import { sprintDeps } from "./links.ts";
import { runningSeconds } from "./operations.ts";
import { sameCard, sprintSessionWindow, sprintSpent } from "./rules.ts";
import { fetchSprint, sprintKey, sprintStaleMs, useSprintStore } from "./store.ts";

/** The sprint on the hub (stale after 60 s); what arrives is applied to the store by the sync. */
export function useSprint() {
  const signedIn = useAuthStore((s) => s.token !== null);
  return useQuery({ queryKey: sprintKey, queryFn: fetchSprint, enabled: signedIn, staleTime: sprintStaleMs }, sprintDeps().qc);
}

/** Seconds spent per card key during the sprint; ticks each second while a card's timer runs. */
export function useSprintProgress(): Map<string, number> {
  const cards = useSprintStore((s) => s.cards);
  const startedAt = useSprintStore((s) => s.startedAt);
  const running = useActiveSession().data ?? null;
  const onCard = !!running && running.task_id != null && cards.some((c) => sameCard(c, running as never));
  const [now, setNow] = useState(() => sprintDeps().now());
  useEffect(() => {
    const look = () => setNow(sprintDeps().now());
    look();
    // Nothing of it is seen while the window is hidden: it looks again as the window shows.
    const timer = setInterval(
      () => {
        if (!pageHidden()) look();
      },
      onCard ? 1000 : 15_000,
    );
    const stop = whenShown(look);
    return () => {
      clearInterval(timer);
      stop();
    };
  }, [onCard]);
  const states = cards.map((c) => c.state[0]).join("");
  const sessions = useQuery(
    {
      queryKey: ["sessions", "sprint", startedAt, states],
      queryFn: () => sprintDeps().hub().sessions(sprintSessionWindow(startedAt, sprintDeps().now())),
      enabled: cards.length > 0,
      staleTime: 60_000,
    },
    sprintDeps().qc,
  ).data;
  return useMemo(() => {
    const live = running ? { session: running, seconds: runningSeconds(running, now) } : null;
    return sprintSpent(cards, Array.isArray(sessions) ? sessions : [], startedAt, live);
  }, [cards, sessions, startedAt, running, now]);
}
