// The navigation entries of the main window, in order.
import { BarChart3, Focus, KanbanSquare, Receipt, Settings, Users, type LucideIcon } from "lucide-react";
import { linkSet } from "../links/index.ts";
import type { Route } from "../stores/uiStore.ts";

export type NavRoute = { route: Exclude<Route, "connections">; label: string; icon: LucideIcon; subtitle: string | null };

export const navRoutes: NavRoute[] = [
  { route: "focus", label: "Focus", icon: Focus, subtitle: null },
  { route: "board", label: "Board", icon: KanbanSquare, subtitle: "Pick something to work on" },
  { route: "team", label: "Team", icon: Users, subtitle: "Who’s focusing on what, right now" },
  { route: "ledger", label: "Ledger", icon: Receipt, subtitle: "Time waiting to be billed" },
  { route: "stats", label: "Stats", icon: BarChart3, subtitle: "Your own week, across every space, and what’s worth a look" },
  { route: "settings", label: "Settings", icon: Settings, subtitle: "Your own, and this space’s" },
];

/** The entries shown: team only while it is to be shown. */
export function visibleRoutes(showTeam: boolean): NavRoute[] {
  return navRoutes.filter((r) => r.route !== "team" || showTeam);
}

export interface NavLinks {
  /**
   * How many task requests wait for the user's answer, as a hook (the filled one reads the requests
   * it counts): the Focus entry's dot. The teams fill it as they register; unfilled, none wait.
   */
  useRequestsWaiting: () => number;
}

export const navLinks = linkSet<NavLinks>({ useRequestsWaiting: () => 0 });

export function useRequestsWaiting(): number {
  return navLinks().useRequestsWaiting();
}
