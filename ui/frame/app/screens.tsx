// The screen of each route. A screen that belongs to a feature still to come renders nothing of its
// own yet: the feature registers its screen here when it lands.
import type { ComponentType } from "react";
import type { NavRoute } from "./navRoutes.ts";

type ScreenRoute = NavRoute["route"];

const screens = new Map<ScreenRoute, ComponentType>();

/** A feature's screen for a route (the Focus screen, the board, the team, …). */
export function registerScreen(route: ScreenRoute, screen: ComponentType): void {
  screens.set(route, screen);
}

export function RouteScreen({ route }: { route: ScreenRoute }) {
  const Screen = screens.get(route);
  return Screen ? <Screen /> : null;
}

/** Registration point of components mounted once by the app (task tray, job summary, …). */
const mounted = { signedIn: new Set<ComponentType>(), always: new Set<ComponentType>() };

export function registerAppMount(when: "signedIn" | "always", component: ComponentType): void {
  mounted[when].add(component);
}

export function AppMounts({ when }: { when: "signedIn" | "always" }) {
  return (
    <>
      {[...mounted[when]].map((C, i) => (
        <C key={i} />
      ))}
    </>
  );
}
