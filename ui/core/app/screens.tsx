// The screen of each route. A screen that belongs to a feature still to come renders nothing of its
// own yet: the feature registers its screen here when it lands.
import { Suspense, type ComponentType } from "react";
import type { NavRoute } from "./navRoutes.ts";

type ScreenRoute = NavRoute["route"];

const screens = new Map<ScreenRoute, ComponentType>();

/** A feature's screen for a route (the Focus screen, the board, the team, …). */
export function registerScreen(route: ScreenRoute, screen: ComponentType): void {
  screens.set(route, screen);
}

/** A screen may be a lazy module (`React.lazy`): its route shows nothing until the module has arrived. */
export function RouteScreen({ route }: { route: ScreenRoute }) {
  const Screen = screens.get(route);
  return Screen ? (
    <Suspense fallback={null}>
      {/* eslint-disable-next-line react-hooks/static-components -- a registered component, the same one on every drawing */}
      <Screen />
    </Suspense>
  ) : null;
}

/**
 * Registration point of components mounted once by the app (task tray, job summary, …), and of small
 * widgets in the sidebar above the timer pill and at the header's end (the queue's strip and button),
 * under the sidebar's Team entry (the members with their presence), and the banners above the main
 * column beside the unreachable hub's (the lost Apple access).
 */
type MountPlace = "signedIn" | "always" | "sidebar" | "header" | "underTeam" | "teamDots" | "banner";
const mounted: Record<MountPlace, { component: ComponentType; order: number }[]> = {
  banner: [],
  underTeam: [],
  teamDots: [],
  signedIn: [],
  always: [],
  sidebar: [],
  header: [],
};

/** `order` places a widget among its neighbours (lower first; equal ones keep their registration order). */
export function registerAppMount(when: MountPlace, component: ComponentType, order = 0): void {
  const list = mounted[when];
  if (list.some((m) => m.component === component)) return;
  list.push({ component, order });
  list.sort((a, b) => a.order - b.order);
}

export function AppMounts({ when }: { when: MountPlace }) {
  return (
    <>
      {mounted[when].map(({ component: C }, i) => (
        <Suspense key={i} fallback={null}>
          <C />
        </Suspense>
      ))}
    </>
  );
}
